// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/NameOrder.h"

#include <QChar>

namespace {

// Marks a run of digits in a key: the unit of the digit "0", so that a run compares with any
// other character as its digits would (no letter folds into a digit). The run's length follows,
// then its digits without leading zeros: a longer run is a larger number.
constexpr char16_t kDigitRun = u'0';

bool IsDigit(char16_t unit) {
  return unit >= u'0' && unit <= u'9';
}

// A letter as a comparison without case sees it; ASCII, most names' letters, without the table.
char16_t Folded(char16_t unit) {
  if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
  return QChar(unit).toCaseFolded().unicode();
}

// A unit as UTF-8 writes a code point, so that bytes compare as the units do: one byte for
// ASCII, the most names hold, at most three.
char* Put(char* out, char16_t unit) {
  if (unit < 0x80) {
    *out = static_cast<char>(unit);
    return out + 1;
  }
  if (unit < 0x800) {
    out[0] = static_cast<char>(0xC0 | (unit >> 6));
    out[1] = static_cast<char>(0x80 | (unit & 0x3F));
    return out + 2;
  }
  out[0] = static_cast<char>(0xE0 | (unit >> 12));
  out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (unit & 0x3F));
  return out + 3;
}

}  // namespace

void AppendNameKey(std::u16string_view name, std::string& key) {
  // Written in place: at most three bytes for each unit of the name (a one-digit run takes
  // three, one of three bytes' worth of text as many).
  const std::size_t start = key.size();
  key.resize(start + 3 * name.size());
  char* const begin = key.data() + start;
  char* out = begin;
  std::size_t i = 0;
  while (i < name.size()) {
    if (!IsDigit(name[i])) {
      out = Put(out, Folded(name[i]));
      ++i;
      continue;
    }
    while (i < name.size() && name[i] == u'0')
      ++i;
    std::size_t end = i;
    while (end < name.size() && IsDigit(name[end]))
      ++end;
    // A name is at most a few hundred units long, so its length fits in one.
    out = Put(out, kDigitRun);
    out = Put(out, static_cast<char16_t>(end - i));
    for (; i < end; ++i)
      out = Put(out, name[i]);
  }
  key.resize(start + static_cast<std::size_t>(out - begin));
}

bool NameLess(const QString& a, const QString& b) {
  const std::u16string_view aName(QStringView(a).utf16(), static_cast<std::size_t>(a.size()));
  const std::u16string_view bName(QStringView(b).utf16(), static_cast<std::size_t>(b.size()));
  std::string aKey;
  std::string bKey;
  AppendNameKey(aName, aKey);
  AppendNameKey(bName, bKey);
  return KeyedNameLess(aKey, aName, bKey, bName);
}
