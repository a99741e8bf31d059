// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/FolderWalk.h"

#include "playlist/NameOrder.h"
#include "storage/FilePaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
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

std::u16string_view View(const QString& text) {
  return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

QStringView AsQt(std::u16string_view text) {
  return {text.data(), static_cast<qsizetype>(text.size())};
}

// The text of a name as the file system gives it, appended to units. Most names are ASCII,
// whose units are their bytes; any other goes through the program's decoding.
void AppendText(std::string_view name, std::u16string& units) {
  if (std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; })) {
    units.append(name.begin(), name.end());
    return;
  }
  const QString text = FilePaths::FromNative(
      QByteArray::fromRawData(name.data(), static_cast<qsizetype>(name.size())));
  units.append(View(text));
}

// One folder's movie files and subfolders as they are read, their names kept one after another
// in buffers the walk keeps from folder to folder: a folder of thousands of files costs no
// allocation per name until its entries are made.
class TListing final {
 public:
  void Clear() {
    bytes_.clear();
    units_.clear();
    keys_.clear();
    files_.clear();
    folders_.clear();
  }
  void Add(std::string_view name, bool folder) {
    TName entry{};
    entry.bytes = Span(bytes_.size(), name.size());
    bytes_.append(name);
    const std::size_t unitStart = units_.size();
    AppendText(name, units_);
    entry.units = Span(unitStart, units_.size() - unitStart);
    const std::size_t keyStart = keys_.size();
    AppendNameKey(Units(entry), keys_);
    entry.key = Span(keyStart, keys_.size() - keyStart);
    (folder ? folders_ : files_).push_back(entry);
  }
  void Sort() {
    Sort(files_);
    Sort(folders_);
  }
  // The files' paths under the folder's prefix (its text and "/"), and their texts: the name
  // up to its last ".".
  void AppendFiles(std::u16string_view prefix, TEntryBlock& block) const {
    for (const TName& file : files_) {
      const std::u16string_view name = Units(file);
      QString path(static_cast<qsizetype>(prefix.size() + name.size()), Qt::Uninitialized);
      // QChar is a UTF-16 unit and nothing else.
      QChar* const out = path.data();
      std::memcpy(static_cast<void*>(out), prefix.data(), prefix.size() * sizeof(char16_t));
      std::memcpy(static_cast<void*>(out + prefix.size()), name.data(),
                  name.size() * sizeof(char16_t));
      block.paths.append(std::move(path));
      const std::size_t dot = name.rfind(u'.');
      block.texts.append(
          AsQt(dot != 0 && dot != std::u16string_view::npos ? name.substr(0, dot) : name)
              .toString());
    }
  }
  int FolderCount() const { return static_cast<int>(folders_.size()); }
  std::string_view FolderBytes(int index) const {
    return Bytes(folders_[static_cast<std::size_t>(index)]);
  }
  std::u16string_view FolderText(int index) const {
    return Units(folders_[static_cast<std::size_t>(index)]);
  }

 private:
  struct TSpan {
    std::uint32_t start;
    std::uint32_t length;
  };
  struct TName {
    TSpan bytes;
    TSpan units;
    TSpan key;
    // Eight bytes of the key, from where the folder's keys begin to differ, read as one
    // number: most comparisons end with it.
    std::uint64_t lead;
  };
  static TSpan Span(std::size_t start, std::size_t length) {
    return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length)};
  }
  std::string_view Bytes(const TName& name) const {
    return std::string_view(bytes_).substr(name.bytes.start, name.bytes.length);
  }
  std::u16string_view Units(const TName& name) const {
    return std::u16string_view(units_).substr(name.units.start, name.units.length);
  }
  std::string_view Key(const TName& name) const {
    return std::string_view(keys_).substr(name.key.start, name.key.length);
  }

  void Sort(std::vector<TName>& names) {
    if (names.size() < 2) return;
    // The names of a folder tend to share a beginning ("Episode "), which every comparison
    // would read through again.
    std::string_view first = Key(names.front());
    std::size_t common = first.size();
    for (const TName& name : names) {
      const std::string_view key = Key(name);
      std::size_t same = 0;
      const std::size_t most = std::min(common, key.size());
      while (same < most && key[same] == first[same])
        ++same;
      common = same;
    }
    for (TName& name : names) {
      const std::string_view key = Key(name);
      std::uint64_t lead = 0;
      // Bytes past the key's end count as 0: a key that ends there is a prefix of any other
      // that reads the same so far, and comes first, as the lead then says.
      for (std::size_t i = common; i < common + 8; ++i)
        lead = (lead << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0U);
      name.lead = lead;
    }
    std::sort(names.begin(), names.end(), [this](const TName& a, const TName& b) {
      if (a.lead != b.lead) return a.lead < b.lead;
      return KeyedNameLess(Key(a), Units(a), Key(b), Units(b));
    });
  }

  std::string bytes_;
  std::u16string units_;
  std::string keys_;
  std::vector<TName> files_;
  std::vector<TName> folders_;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

struct TFolder {
  QByteArray native;  // as the file system takes it
  QString text;       // as the playlist shows it
};

// Reads the folder's movie files and subfolders into listing; false when it cannot be read or
// has been walked already.
bool ReadFolder(const QByteArray& native, const std::vector<QByteArray>& extensions,
                std::set<std::pair<dev_t, ino_t>>& walked, TListing& listing) {
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;  // unreadable, removed meanwhile, or a path too long: skipped
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return false;
  }
  struct stat self {};
  if (::fstat(fd, &self) != 0 || !walked.insert({self.st_dev, self.st_ino}).second) return false;
  listing.Clear();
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
    if (type == DT_DIR)
      listing.Add({name, length}, true);
    else if (type == DT_REG && IsMovieName(name, length, extensions))
      listing.Add({name, length}, false);
  }
  listing.Sort();
  return true;
}

}  // namespace

void AppendMovieFilesIn(const QString& folder, TEntryBlock& block) {
  if (folder.isEmpty()) return;
  const std::vector<QByteArray> extensions = MovieExtensionBytes();
  std::set<std::pair<dev_t, ino_t>> walked;
  TListing listing;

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
    if (!ReadFolder(current.native, extensions, walked, listing)) continue;
    const QByteArray nativePrefix =
        current.native.endsWith('/') ? current.native : current.native + '/';
    const QString textPrefix =
        current.text.endsWith(QLatin1Char('/')) ? current.text : current.text + QLatin1Char('/');
    listing.AppendFiles(View(textPrefix), block);
    for (int i = listing.FolderCount() - 1; i >= 0; --i) {
      const std::string_view bytes = listing.FolderBytes(i);
      QByteArray native = nativePrefix;
      native.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
      QString text = textPrefix;
      text.append(AsQt(listing.FolderText(i)));
      pending.push_back({std::move(native), std::move(text)});
    }
  }
}

QStringList MovieFilesIn(const QString& folder) {
  TEntryBlock block;
  AppendMovieFilesIn(folder, block);
  return block.paths;
}
