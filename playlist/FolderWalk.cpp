// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/FolderWalk.h"

#include "playlist/EntryMaker.h"
#include "playlist/FolderListing.h"
#include "storage/FilePaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The extensions as bytes: a UTF-8 name ends in one of them exactly when its decoded text does.
std::vector<QByteArray> MovieExtensionBytes() {
  std::vector<QByteArray> bytes;
  for (const QString& extension : kMovieExtensions + kPictureExtensions)
    bytes.push_back(extension.toUtf8());
  return bytes;
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The extensions are ASCII: only ASCII letters of the name fold, so no byte of a longer UTF-8
// character can match one.
bool IsMovieName(const char* name, std::size_t length, const std::vector<QByteArray>& extensions) {
  const void* dot = ::memrchr(name, '.', length);
  if (dot == nullptr) return false;
  const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(dot) - name);
  const std::size_t extensionLength = length - start;
  for (const QByteArray& extension : extensions) {
    if (static_cast<std::size_t>(extension.size()) != extensionLength) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < extensionLength; ++i)
      same = AsciiLower(name[start + i]) == extension[static_cast<qsizetype>(i)];
    if (same) return true;
  }
  return false;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

struct TFolder {
  QByteArray native;  // as the file system takes it
  QString text;       // as the playlist shows it
};

// Reads the folder's movie files into files and its subfolders into folders, in name order;
// false when it cannot be read or has been walked already.
bool ReadFolder(const QByteArray& native, const std::vector<QByteArray>& extensions,
                std::set<std::pair<dev_t, ino_t>>& walked, TFileBatch& files,
                TFolderListing& folders) {
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;  // unreadable, removed meanwhile, or a path too long: skipped
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return false;
  }
  struct stat self {};
  if (::fstat(fd, &self) != 0 || !walked.insert({self.st_dev, self.st_ino}).second) return false;
  folders.Clear();
  while (const dirent* entry = ::readdir(dir.get())) {
    const char* name = entry->d_name;
    if (name[0] == '.') continue;  // hidden, and "." and ".."
    const std::size_t length = std::strlen(name);
    unsigned char type = entry->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      // Follow links; an entry that vanished or dangles is neither file nor folder.
      struct stat info {};
      if (::fstatat(fd, name, &info, 0) != 0) continue;
      type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      folders.Add({name, length});
    } else if (type == DT_REG && IsMovieName(name, length, extensions)) {
      files.names.append(name, length);
      files.ends.push_back(files.names.size());
    }
  }
  folders.Sort();
  return true;
}

}  // namespace

void AppendMovieFilesIn(const QString& folder, TEntryBlock& block) {
  if (folder.isEmpty()) return;
  const std::vector<QByteArray> extensions = MovieExtensionBytes();
  std::set<std::pair<dev_t, ino_t>> walked;
  TFolderListing folders;
  // Started with the first folder that holds movie files; ends before the walk does. Without a
  // thread to be had, the walk makes the entries itself.
  std::optional<TEntryMaker> maker;
  bool alone = false;
  TFolderListing listing;

  // Depth first without recursion, so that no depth of folders can exhaust the stack: a
  // folder's subfolders go on the stack in reverse, the first of them is walked next.
  std::vector<TFolder> pending;
  QString root = folder;
  while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
    root.chop(1);
  pending.push_back({FilePaths::ToNative(root), root});
  while (!pending.empty()) {
    const TFolder current = std::move(pending.back());
    pending.pop_back();
    TFileBatch files;
    if (!ReadFolder(current.native, extensions, walked, files, folders)) continue;
    const QByteArray nativePrefix =
        current.native.endsWith('/') ? current.native : current.native + '/';
    const QString textPrefix =
        current.text.endsWith(QLatin1Char('/')) ? current.text : current.text + QLatin1Char('/');
    if (!files.ends.empty()) {
      files.prefix = textPrefix;
      if (!maker && !alone) {
        try {
          maker.emplace(block);
        } catch (const std::system_error&) {
          alone = true;
        }
      }
      if (maker)
        maker->Add(std::move(files));
      else
        MakeEntries(files, listing, block);
    }
    for (int i = folders.Count() - 1; i >= 0; --i) {
      const std::string_view bytes = folders.Bytes(i);
      QByteArray native = nativePrefix;
      native.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
      QString text = textPrefix;
      text.append(
          QStringView(folders.Text(i).data(), static_cast<qsizetype>(folders.Text(i).size())));
      pending.push_back({std::move(native), std::move(text)});
    }
  }
}

QStringList MovieFilesIn(const QString& folder) {
  TEntryBlock block;
  AppendMovieFilesIn(folder, block);
  return block.paths;
}
