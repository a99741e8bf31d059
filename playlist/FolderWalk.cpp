// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/FolderWalk.h"

#include "platform/FilePaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// The extensions as bytes: a UTF-8 name ends in one of them exactly when its decoded text does.
std::vector<QByteArray> MovieExtensionBytes() {
  std::vector<QByteArray> bytes;
  for (const QString& extension : kMovieExtensions)
    bytes.push_back(extension.toUtf8());
  return bytes;
}

bool IsMovieName(const char* name, std::size_t length, const std::vector<QByteArray>& extensions) {
  const void* dot = ::memrchr(name, '.', length);
  if (dot == nullptr) return false;
  const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(dot) - name);
  const std::size_t extensionLength = length - start;
  for (const QByteArray& extension : extensions) {
    if (static_cast<std::size_t>(extension.size()) == extensionLength &&
        std::memcmp(extension.constData(), name + start, extensionLength) == 0)
      return true;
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

}  // namespace

QStringList MovieFilesIn(const QString& folder) {
  QStringList files;
  if (folder.isEmpty()) return files;
  const std::vector<QByteArray> extensions = MovieExtensionBytes();
  std::set<std::pair<dev_t, ino_t>> walked;

  // Depth first without recursion, so that no depth of folders can exhaust the stack: a
  // folder's subfolders go on the stack in reverse, the first of them is walked next.
  std::vector<TFolder> pending;
  QString root = folder;
  while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
    root.chop(1);
  pending.push_back({FilePaths::ToNative(root), root});
  std::vector<TFolder> subfolders;

  while (!pending.empty()) {
    const TFolder current = std::move(pending.back());
    pending.pop_back();

    const int fd = ::open(current.native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;  // unreadable, removed meanwhile, or a path too long: skipped
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
      ::close(fd);
      continue;
    }
    struct stat self {};
    if (::fstat(fd, &self) != 0 || !walked.insert({self.st_dev, self.st_ino}).second) continue;

    const QByteArray nativePrefix =
        current.native.endsWith('/') ? current.native : current.native + '/';
    const QString textPrefix =
        current.text.endsWith(QLatin1Char('/')) ? current.text : current.text + QLatin1Char('/');
    subfolders.clear();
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
      if (type == DT_REG) {
        if (IsMovieName(name, length, extensions))
          files.append(textPrefix +
                       FilePaths::FromNative(QByteArray(name, static_cast<qsizetype>(length))));
      } else if (type == DT_DIR) {
        const QByteArray native = nativePrefix + QByteArray(name, length);
        subfolders.push_back(
            {native, textPrefix + FilePaths::FromNative(native.mid(nativePrefix.size()))});
      }
    }
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
      pending.push_back(std::move(*it));
  }
  return files;
}
