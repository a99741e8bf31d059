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

}  // namespace

void AppendNameKey(std::u16string_view name, std::u16string& key) {
  std::size_t i = 0;
  while (i < name.size()) {
    if (!IsDigit(name[i])) {
      key.push_back(Folded(name[i]));
      ++i;
      continue;
    }
    while (i < name.size() && name[i] == u'0')
      ++i;
    std::size_t end = i;
    while (end < name.size() && IsDigit(name[end]))
      ++end;
    // A name is at most a few hundred units long, so its length fits in one.
    key.push_back(kDigitRun);
    key.push_back(static_cast<char16_t>(end - i));
    key.append(name.substr(i, end - i));
    i = end;
  }
}

bool NameLess(const QString& a, const QString& b) {
  const std::u16string_view aName(QStringView(a).utf16(), static_cast<std::size_t>(a.size()));
  const std::u16string_view bName(QStringView(b).utf16(), static_cast<std::size_t>(b.size()));
  std::u16string aKey;
  std::u16string bKey;
  AppendNameKey(aName, aKey);
  AppendNameKey(bName, bKey);
  return KeyedNameLess(aKey, aName, bKey, bName);
}
