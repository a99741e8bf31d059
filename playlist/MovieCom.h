#pragma once

#include <QString>

// Random play without repeats: one mark per playlist position, "1" for an entry already played in
// the current cycle, "0" for one not yet played. Empty until the first reset; every operation
// that changes the number or the order of the entries as a whole resets it.
extern QString PlayedMarks;

// count characters "0"; the empty text for a count of 0 or less.
void ResetPlayedMarks(int count);

// The entry to play after currentIndex among count entries (count > 0): the next one in list
// order (the first after the last, and 0 for an index outside the list), or, with random play,
// an entry not yet played in this cycle, starting a new cycle when all have played.
int NextEntryIndex(int currentIndex, int count, bool randomFlag);

// The entry NextEntryIndex will give for the same arguments, found ahead of time and changing
// nothing the playlist sees. A random pick is drawn here and kept: the next NextEntryIndex takes
// it as long as the index, the count and the marks are still the same, so the entry prepared
// ahead is the one that plays, and every pick is still drawn fairly from the unplayed entries.
int PeekNextEntryIndex(int currentIndex, int count, bool randomFlag);

// Marks the entry as played in this cycle, building the marks first when they do not reach it.
void MarkPlayed(int index, int count);
