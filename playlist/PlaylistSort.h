// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringList>

#include <random>
#include <vector>

// The orders of the playlist's sort and shuffle commands, as permutations the window applies to
// its entries (paths, display texts, selection flags and the positions that follow entries).

enum class TSortKey { Name, Path, Date, Size, Shuffle };

// The sort keys, one per entry (items = display texts, files = full paths, same length):
// Name the display text and Path the full path as UTF-8 bytes; Date the decimal text of
// DosDateTime ("-1" for none) and Size that of EntryFileSize; Shuffle the path (not used for the
// order).
std::vector<QByteArray> SortKeys(TSortKey key, const QStringList& items, const QStringList& files);

// Byte-wise unsigned comparison, a prefix before the longer text: case-sensitive, and numbers
// compare as text ("1000" before "999", "-1" before any digit).
bool KeyLess(const QByteArray& a, const QByteArray& b);

// The new order: result[v] = old index of the entry that ends at position v. Smallest key
// first when ascending, largest first otherwise; equal keys keep their relative order in both
// directions.
std::vector<int> SortOrder(const std::vector<QByteArray>& keys, bool ascending);

// The list in the new order (order as SortOrder gives it).
QStringList Permuted(const QStringList& list, const std::vector<int>& order);

// The shuffle's new order, drawing Random::Below(n - v) for v = 0 .. n-2 in that order: draw r
// places the r-th of the entries not yet placed, counted in their original order.
std::vector<int> ShuffleOrder(int count);
// The same, drawing from the generator given in place of the application's.
std::vector<int> ShuffleOrder(int count, std::mt19937& generator);
