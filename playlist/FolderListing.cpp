// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/FolderListing.h"

#include "playlist/NameOrder.h"
#include "storage/FilePaths.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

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
  units.append(QStringView(text).utf16(), static_cast<std::size_t>(text.size()));
}

}  // namespace

void TFolderListing::Clear() {
  bytes_.clear();
  units_.clear();
  keys_.clear();
  names_.clear();
}

void TFolderListing::Add(std::string_view name) {
  const auto span = [](std::size_t start, std::size_t end) {
    return TSpan{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)};
  };
  TName entry{};
  const std::size_t byteStart = bytes_.size();
  bytes_.append(name);
  entry.bytes = span(byteStart, bytes_.size());
  const std::size_t unitStart = units_.size();
  AppendText(name, units_);
  entry.units = span(unitStart, units_.size());
  const std::size_t keyStart = keys_.size();
  AppendNameKey(Units(entry), keys_);
  entry.key = span(keyStart, keys_.size());
  names_.push_back(entry);
}

void TFolderListing::Sort() {
  if (names_.size() < 2) return;
  // The names of a folder tend to share a beginning ("Episode "), which every comparison would
  // read through again.
  const std::string_view first = Key(names_.front());
  std::size_t common = first.size();
  for (const TName& name : names_) {
    const std::string_view key = Key(name);
    std::size_t same = 0;
    const std::size_t most = std::min(common, key.size());
    while (same < most && key[same] == first[same])
      ++same;
    common = same;
  }
  for (TName& name : names_) {
    const std::string_view key = Key(name);
    std::uint64_t lead = 0;
    // Bytes past the key's end count as 0: a key that ends there is a prefix of any other that
    // reads the same so far, and comes first, as the lead then says.
    for (std::size_t i = common; i < common + 8; ++i)
      lead = (lead << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0U);
    name.lead = lead;
  }
  std::sort(names_.begin(), names_.end(), [this](const TName& a, const TName& b) {
    if (a.lead != b.lead) return a.lead < b.lead;
    return KeyedNameLess(Key(a), Units(a), Key(b), Units(b));
  });
}

std::string_view TFolderListing::Bytes(int index) const {
  return Bytes(names_[static_cast<std::size_t>(index)]);
}

std::u16string_view TFolderListing::Text(int index) const {
  return Units(names_[static_cast<std::size_t>(index)]);
}

void TFolderListing::AppendEntries(std::u16string_view prefix, TEntryBlock& block) const {
  for (const TName& entry : names_) {
    const std::u16string_view name = Units(entry);
    QString path(static_cast<qsizetype>(prefix.size() + name.size()), Qt::Uninitialized);
    // QChar is a UTF-16 unit and nothing else.
    QChar* const out = path.data();
    std::memcpy(static_cast<void*>(out), prefix.data(), prefix.size() * sizeof(char16_t));
    std::memcpy(static_cast<void*>(out + prefix.size()), name.data(),
                name.size() * sizeof(char16_t));
    block.paths.append(std::move(path));
    // A name whose only "." is its first character keeps it (DisplayText).
    const std::size_t dot = name.rfind(u'.');
    const bool cut = dot != 0 && dot != std::u16string_view::npos;
    block.texts.append(AsQt(cut ? name.substr(0, dot) : name).toString());
  }
}

std::string_view TFolderListing::Bytes(const TName& name) const {
  return std::string_view(bytes_).substr(name.bytes.start, name.bytes.length);
}

std::u16string_view TFolderListing::Units(const TName& name) const {
  return std::u16string_view(units_).substr(name.units.start, name.units.length);
}

std::string_view TFolderListing::Key(const TName& name) const {
  return std::string_view(keys_).substr(name.key.start, name.key.length);
}
