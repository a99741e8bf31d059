#include "movie/MovieCom.h"

#include "platform/Random.h"

QString PlayedMarks;

void ResetPlayedMarks(int count) {
  PlayedMarks = count > 0 ? QString(count, QLatin1Char('0')) : QString();
}

int NextEntryIndex(int currentIndex, int count, bool randomFlag) {
  int candidate = 0;
  if (!randomFlag) {
    candidate = currentIndex + 1;
  } else {
    // Marks that do not cover every entry (random play switched on before any reset) are built
    // first: the pick below must never read past them.
    const qsizetype firstUnplayed = PlayedMarks.indexOf(QLatin1Char('0'));
    if (PlayedMarks.size() < count || firstUnplayed < 0 || firstUnplayed + 1 > count)
      ResetPlayedMarks(count);
    do {
      candidate = Random::Below(count);
    } while (PlayedMarks[candidate] == QLatin1Char('1'));
    PlayedMarks[candidate] = QLatin1Char('1');
  }
  return candidate >= 0 && candidate < count ? candidate : 0;
}

void MarkPlayed(int index, int count) {
  if (index < 0 || index >= count) return;
  if (PlayedMarks.size() < count) ResetPlayedMarks(count);
  PlayedMarks[index] = QLatin1Char('1');
}
