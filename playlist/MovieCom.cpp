// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/MovieCom.h"

#include "base/Random.h"

#include <algorithm>

// Picks the next entry, in list order or at random without repeats within a cycle. The caller
// holds the state: the marks and, optionally, a pick drawn ahead. Peeking stores a pick with the
// index, count and marks it was drawn for, and NextEntryIndex takes it only while all three still
// match.
void ResetPlayedMarks(QString& marks, int count) {
  marks = count > 0 ? QString(count, QLatin1Char('0')) : QString();
}

namespace {

bool PickHolds(const TDrawnPick& ahead, int currentIndex, int count, const QString& marks) {
  return ahead.valid && ahead.currentIndex == currentIndex && ahead.count == count &&
         ahead.marks == marks;
}

// Marks that do not cover every entry (random play switched on before any reset), or with no
// entry left to play, are built again before a pick: the pick must never read past them.
bool MarksNeedReset(const QString& marks, int count) {
  const qsizetype firstUnplayed = marks.indexOf(QLatin1Char('0'));
  // The last test catches marks longer than the list: for "110" and a count of 2 the first "0" is
  // at 2, out of reach.
  return marks.size() < count || firstUnplayed < 0 || firstUnplayed + 1 > count;
}

// Ends only if a "0" lies within the first count marks, so callers check MarksNeedReset first.
int DrawUnplayed(const QString& marks, int count) {
  int candidate = 0;
  do {
    candidate = Random::Below(count);
  } while (marks[candidate] == QLatin1Char('1'));
  return candidate;
}

int InRange(int candidate, int count) {
  return candidate >= 0 && candidate < count ? candidate : 0;
}

}  // namespace

int NextEntryIndex(int currentIndex, int count, bool randomFlag, QString& marks,
                   TDrawnPick* ahead) {
  if (!randomFlag) return InRange(currentIndex + 1, count);
  // Compared before the reset below, which would change the marks the pick was stored with.
  const bool drawnAhead = ahead && PickHolds(*ahead, currentIndex, count, marks);
  if (ahead) ahead->valid = false;
  if (MarksNeedReset(marks, count)) ResetPlayedMarks(marks, count);
  const int candidate = drawnAhead ? ahead->pick : DrawUnplayed(marks, count);
  marks[candidate] = QLatin1Char('1');
  return InRange(candidate, count);
}

int PeekNextEntryIndex(int currentIndex, int count, bool randomFlag, const QString& marks,
                       TDrawnPick& ahead) {
  if (!randomFlag) return InRange(currentIndex + 1, count);
  if (!PickHolds(ahead, currentIndex, count, marks)) {
    const QString fresh = MarksNeedReset(marks, count) ? QString(count, QLatin1Char('0')) : marks;
    // Stores the marks as passed, not the fresh ones, so that NextEntryIndex finds them equal.
    ahead = {true, currentIndex, count, marks, DrawUnplayed(fresh, count)};
  }
  return InRange(ahead.pick, count);
}

void MarkPlayed(QString& marks, int index, int count) {
  if (index < 0 || index >= count) return;
  if (marks.size() < count) ResetPlayedMarks(marks, count);
  marks[index] = QLatin1Char('1');
}

int MovedIndex(int index, int from, int to) {
  if (index == from) return to;
  if (from < index && index <= to) return index - 1;
  if (to <= index && index < from) return index + 1;
  return index;
}

namespace {

void MoveMark(QString& marks, int from, int to) {
  // Marks not built yet, or not reaching both places, are built again before the next pick.
  if (from >= marks.size() || to >= marks.size()) return;
  // Only the marks between the two places shift.
  if (from < to)
    std::rotate(marks.begin() + from, marks.begin() + from + 1, marks.begin() + to + 1);
  else
    std::rotate(marks.begin() + to, marks.begin() + from, marks.begin() + from + 1);
}

}  // namespace

void MovePlayedMark(QString& marks, TDrawnPick& ahead, int from, int to) {
  MoveMark(marks, from, to);
  if (!ahead.valid) return;
  MoveMark(ahead.marks, from, to);
  ahead.currentIndex = MovedIndex(ahead.currentIndex, from, to);
  ahead.pick = MovedIndex(ahead.pick, from, to);
}
