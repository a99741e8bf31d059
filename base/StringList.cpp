// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/StringList.h"

#include <algorithm>

// Edits a list of strings and ends each edit in Changed, which calls OnChange at once or, while an
// update is open, sets a flag that the outermost EndUpdate turns into a single call. Apart from
// DeleteIndices, the edits pass positions on unchecked, so callers must keep them in range.
void TStringList::SetString(int index, const QString& text) {
  FStrings[index] = text;
  Changed();
}

int TStringList::Add(const QString& text) {
  FStrings.append(text);
  Changed();
  return Count() - 1;
}

void TStringList::Insert(int index, const QString& text) {
  FStrings.insert(index, text);
  Changed();
}

void TStringList::InsertBlock(int index, const QStringList& texts) {
  if (texts.isEmpty()) return;
  if (index == Count()) {
    FStrings.append(texts);
  } else {
    // Build the result once: inserting one by one would shift the tail once per string.
    QStringList joined;
    joined.reserve(FStrings.size() + texts.size());
    joined.append(FStrings.mid(0, index));
    joined.append(texts);
    joined.append(FStrings.mid(index));
    FStrings = std::move(joined);
  }
  Changed();
}

void TStringList::Delete(int index) {
  FStrings.removeAt(index);
  Changed();
}

void TStringList::DeleteIndices(QList<int> indices) {
  std::sort(indices.begin(), indices.end());
  const auto end = std::unique(indices.begin(), indices.end());
  // Negative positions sort to the front and are skipped here; if none of the rest lies inside the
  // list, nothing changes and no notification is sent.
  auto next = std::lower_bound(indices.begin(), end, 0);
  if (next == end || *next >= Count()) return;
  // Compact in place: every kept string moves at most once.
  qsizetype write = *next;
  // Deleting 1 and 3 from A B C D E moves C to 1 and E to 2, and write ends at 3, the new size.
  for (qsizetype read = *next; read < FStrings.size(); ++read) {
    if (next != end && *next == read) {
      ++next;
      continue;
    }
    // Strings before the first gap are already in place, and the check avoids moving a string onto
    // itself.
    if (write != read) FStrings[write] = std::move(FStrings[read]);
    ++write;
  }
  FStrings.resize(write);
  Changed();
}

void TStringList::Move(int from, int to) {
  if (from == to) return;
  FStrings.move(from, to);
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  FStrings.swapItemsAt(index1, index2);
  Changed();
}

void TStringList::Clear() {
  if (FStrings.isEmpty()) return;
  FStrings.clear();
  Changed();
}

void TStringList::Assign(const QStringList& texts) {
  FStrings = texts;
  Changed();
}

void TStringList::EndUpdate() {
  // An EndUpdate without an open update is ignored, so the count cannot go below zero.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount > 0 || !FChangedInUpdate) return;
  // Cleared before the call, so that an update opened inside the handler starts with no change
  // pending.
  FChangedInUpdate = false;
  if (OnChange) OnChange(this);
}

void TStringList::Changed() {
  if (FUpdateCount > 0) {
    FChangedInUpdate = true;
    return;
  }
  if (OnChange) OnChange(this);
}
