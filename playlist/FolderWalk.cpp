// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/FolderWalk.h"

#include "storage/FilePaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

bool IsDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A name's letter as a comparison without case sees it; ASCII, most names' letters, without
// the table.
char16_t Folded(QChar c) {
  const char16_t unit = c.unicode();
  if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
  return c.toCaseFolded().unicode();
}

// Negative, zero or positive as a comes before, with or after b in a file manager's order.
int NaturalCompare(const QString& a, const QString& b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Runs of digits by value: leading zeros aside, the longer run is the larger number.
      while (i < a.size() && a[i] == QLatin1Char('0'))
        ++i;
      while (j < b.size() && b[j] == QLatin1Char('0'))
        ++j;
      qsizetype endA = i;
      qsizetype endB = j;
      while (endA < a.size() && IsDigit(a[endA]))
        ++endA;
      while (endB < b.size() && IsDigit(b[endB]))
        ++endB;
      if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
      const int digits =
          QStringView(a).sliced(i, endA - i).compare(QStringView(b).sliced(j, endB - j));
      if (digits != 0) return digits;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) {
      const char16_t left = Folded(a[i]);
      const char16_t right = Folded(b[j]);
      if (left != right) return left < right ? -1 : 1;
    }
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

struct TFolder {
  QByteArray native;  // as the file system takes it
  QString text;       // as the playlist shows it
};

// A folder entry by its name, as the file system has it and as the user sees it.
struct TName {
  QByteArray native;
  QString text;
};

void SortByName(std::vector<TName>& names) {
  std::sort(names.begin(), names.end(),
            [](const TName& a, const TName& b) { return NameLess(a.text, b.text); });
}

}  // namespace

bool NameLess(const QString& a, const QString& b) {
  const int order = NaturalCompare(a, b);
  if (order != 0) return order < 0;
  return a < b;
}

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
  std::vector<TName> fileNames;
  std::vector<TName> folderNames;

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
    fileNames.clear();
    folderNames.clear();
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
      if (type != DT_REG && type != DT_DIR) continue;
      if (type == DT_REG && !IsMovieName(name, length, extensions)) continue;
      QByteArray native(name, static_cast<qsizetype>(length));
      QString text = FilePaths::FromNative(native);
      (type == DT_REG ? fileNames : folderNames).push_back({std::move(native), std::move(text)});
    }
    SortByName(fileNames);
    for (const TName& file : fileNames)
      files.append(textPrefix + file.text);
    SortByName(folderNames);
    for (auto it = folderNames.rbegin(); it != folderNames.rend(); ++it)
      pending.push_back({nativePrefix + it->native, textPrefix + it->text});
  }
  return files;
}
