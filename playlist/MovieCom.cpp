// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/MovieCom.h"

#include "base/Random.h"

QString PlayedMarks;

void ResetPlayedMarks(int count) {
  PlayedMarks = count > 0 ? QString(count, QLatin1Char('0')) : QString();
}

namespace {

bool PickHolds(const TDrawnPick& ahead, int currentIndex, int count) {
  return ahead.valid && ahead.currentIndex == currentIndex && ahead.count == count &&
         ahead.marks == PlayedMarks;
}

// Marks that do not cover every entry (random play switched on before any reset), or with no
// entry left to play, are built again before a pick: the pick must never read past them.
bool MarksNeedReset(const QString& marks, int count) {
  const qsizetype firstUnplayed = marks.indexOf(QLatin1Char('0'));
  return marks.size() < count || firstUnplayed < 0 || firstUnplayed + 1 > count;
}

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

int NextEntryIndex(int currentIndex, int count, bool randomFlag, TDrawnPick* ahead) {
  if (!randomFlag) return InRange(currentIndex + 1, count);
  const bool drawnAhead = ahead && PickHolds(*ahead, currentIndex, count);
  if (ahead) ahead->valid = false;
  if (MarksNeedReset(PlayedMarks, count)) ResetPlayedMarks(count);
  const int candidate = drawnAhead ? ahead->pick : DrawUnplayed(PlayedMarks, count);
  PlayedMarks[candidate] = QLatin1Char('1');
  return InRange(candidate, count);
}

int PeekNextEntryIndex(int currentIndex, int count, bool randomFlag, TDrawnPick& ahead) {
  if (!randomFlag) return InRange(currentIndex + 1, count);
  if (!PickHolds(ahead, currentIndex, count)) {
    const QString marks =
        MarksNeedReset(PlayedMarks, count) ? QString(count, QLatin1Char('0')) : PlayedMarks;
    ahead = {true, currentIndex, count, PlayedMarks, DrawUnplayed(marks, count)};
  }
  return InRange(ahead.pick, count);
}

void MarkPlayed(int index, int count) {
  if (index < 0 || index >= count) return;
  if (PlayedMarks.size() < count) ResetPlayedMarks(count);
  PlayedMarks[index] = QLatin1Char('1');
}
