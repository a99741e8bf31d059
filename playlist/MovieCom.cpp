#include "playlist/MovieCom.h"

#include "platform/Random.h"

QString PlayedMarks;

void ResetPlayedMarks(int count) {
  PlayedMarks = count > 0 ? QString(count, QLatin1Char('0')) : QString();
}

namespace {

// A random pick drawn ahead by PeekNextEntryIndex, with what it was drawn for.
struct Reservation {
  bool valid = false;
  int currentIndex = 0;
  int count = 0;
  QString marks;
  int pick = 0;
};
Reservation reserved;

bool ReservationHolds(int currentIndex, int count) {
  return reserved.valid && reserved.currentIndex == currentIndex && reserved.count == count &&
         reserved.marks == PlayedMarks;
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

int NextEntryIndex(int currentIndex, int count, bool randomFlag) {
  if (!randomFlag) return InRange(currentIndex + 1, count);
  const bool drawnAhead = ReservationHolds(currentIndex, count);
  reserved.valid = false;
  if (MarksNeedReset(PlayedMarks, count)) ResetPlayedMarks(count);
  const int candidate = drawnAhead ? reserved.pick : DrawUnplayed(PlayedMarks, count);
  PlayedMarks[candidate] = QLatin1Char('1');
  return InRange(candidate, count);
}

int PeekNextEntryIndex(int currentIndex, int count, bool randomFlag) {
  if (!randomFlag) return InRange(currentIndex + 1, count);
  if (!ReservationHolds(currentIndex, count)) {
    const QString marks =
        MarksNeedReset(PlayedMarks, count) ? QString(count, QLatin1Char('0')) : PlayedMarks;
    reserved = {true, currentIndex, count, PlayedMarks, DrawUnplayed(marks, count)};
  }
  return InRange(reserved.pick, count);
}

void MarkPlayed(int index, int count) {
  if (index < 0 || index >= count) return;
  if (PlayedMarks.size() < count) ResetPlayedMarks(count);
  PlayedMarks[index] = QLatin1Char('1');
}
