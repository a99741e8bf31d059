// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>
#include <string_view>

// Names in the order a file manager lists them: letters regardless of case, runs of digits by
// their value ("clip2" before "clip10"); names equal that way in the order of their bytes.
bool NameLess(const QString& a, const QString& b);

// The same order for many names at once: each name's key is made once (AppendNameKey), and
// two names then compare by their keys' bytes alone (as memcmp does), where NameLess would read
// both names through each time.
void AppendNameKey(std::u16string_view name, std::string& key);
// a before b, given the key of each; the names decide when the keys are equal.
inline bool KeyedNameLess(std::string_view aKey, std::u16string_view a, std::string_view bKey,
                          std::u16string_view b) {
  const int order = aKey.compare(bKey);
  return order != 0 ? order < 0 : a < b;
}
