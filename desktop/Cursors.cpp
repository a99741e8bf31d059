// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/Cursors.h"

#include <map>

namespace Cursors {

namespace {
// One map from number to cursor, built on first use and shared by the functions below. Registering
// a number again replaces its cursor; looking one up never adds an entry.
std::map<int, QCursor>& Table() {
  static std::map<int, QCursor> table;
  return table;
}
}  // namespace

void Register(int number, const QCursor& cursor) {
  Table()[number] = cursor;
}

QCursor At(int number) {
  const auto found = Table().find(number);
  return found == Table().end() ? QCursor(Qt::ArrowCursor) : found->second;
}

void Clear() {
  Table().clear();
}

}  // namespace Cursors
