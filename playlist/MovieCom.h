// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Random play without repeats. The played marks hold one mark per playlist position, "1" for an
// entry already played in the current cycle, "0" for one not yet played; the playlist model keeps
// them. Empty until the first reset; every operation that changes the number or the order of the
// entries as a whole resets them. An entry dragged to another place takes its mark with it.

// Sets marks to count characters "0"; to the empty text for a count of 0 or less.
void ResetPlayedMarks(QString& marks, int count);

// A random pick drawn ahead of time, with what it was drawn for. The playlist keeps one, so that
// the movie prepared to follow the playing one is the movie that then plays.
struct TDrawnPick {
  bool valid = false;
  int currentIndex = 0;
  int count = 0;
  QString marks;
  int pick = 0;
};

// The entry to play after currentIndex among count entries (count > 0): the next one in list
// order (the first after the last, and 0 for an index outside the list), or, with random play,
// an entry not yet played in this cycle, starting a new cycle when all have played; the pick is
// marked played. With random play, a pick drawn ahead for the same index, count and marks is
// taken instead of a new draw.
int NextEntryIndex(int currentIndex, int count, bool randomFlag, QString& marks,
                   TDrawnPick* ahead = nullptr);

// The entry NextEntryIndex will give for the same arguments, found ahead of time and changing
// neither the marks nor anything else the playlist shows. A random pick is drawn here and kept in
// ahead; it holds as long as the index, the count and the marks are still the same, so every pick
// is still drawn fairly from the unplayed entries.
int PeekNextEntryIndex(int currentIndex, int count, bool randomFlag, const QString& marks,
                       TDrawnPick& ahead);

// Marks the entry as played in this cycle, building the marks first when they do not reach it.
void MarkPlayed(QString& marks, int index, int count);

// Where the entry at index stands once the entry at from has been moved to to.
int MovedIndex(int index, int from, int to);

// The entry at from has been moved to to (a drag): its mark goes with it, so the cycle still plays
// every entry once, and so does a pick drawn ahead, with the current index it was drawn for.
void MovePlayedMark(QString& marks, TDrawnPick& ahead, int from, int to);
