// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/PlaylistSort.h"

#include "base/Random.h"
#include "playlist/FileChecks.h"
#include "storage/FilePaths.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

namespace {

QByteArray KeyOf(TSortKey key, const QStringList& items, const QStringList& files, qsizetype i) {
  switch (key) {
    case TSortKey::Name:
      return items.at(i).toUtf8();
    case TSortKey::Path:
    case TSortKey::Shuffle:
      return FilePaths::ToNative(files.at(i));
    case TSortKey::Date:
      return QByteArray::number(DosDateTime(files.at(i)));
    case TSortKey::Size:
      return QByteArray::number(EntryFileSize(files.at(i)));
  }
  return {};
}

// Unsigned bytes, a prefix before the longer text.
bool BytesLess(const char* a, qsizetype aSize, const char* b, qsizetype bSize) {
  const int order = std::memcmp(a, b, static_cast<std::size_t>(std::min(aSize, bSize)));
  return order < 0 || (order == 0 && aSize < bSize);
}

// Below this many entries the file keys are built on the calling thread alone.
constexpr qsizetype kParallelFrom = 4096;

}  // namespace

std::vector<QByteArray> SortKeys(TSortKey key, const QStringList& items, const QStringList& files) {
  const qsizetype count = key == TSortKey::Name ? items.size() : files.size();
  std::vector<QByteArray> keys(static_cast<std::size_t>(count));
  const auto build = [&](qsizetype begin, qsizetype end) {
    for (qsizetype i = begin; i < end; ++i)
      keys[static_cast<std::size_t>(i)] = KeyOf(key, items, files, i);
  };
  // Date and size keys cost one stat() each, which is most of a sort's time; the calls are
  // independent, so they are spread over the processors.
  const bool fileKeys = key == TSortKey::Date || key == TSortKey::Size;
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  if (!fileKeys || threads == 1 || count < kParallelFrom) {
    build(0, count);
    return keys;
  }
  std::vector<std::thread> workers;
  const qsizetype share = (count + threads - 1) / threads;
  for (int t = 1; t < threads; ++t)
    workers.emplace_back(build, std::min(count, t * share), std::min(count, (t + 1) * share));
  build(0, std::min(count, share));
  for (std::thread& worker : workers)
    worker.join();
  return keys;
}

bool KeyLess(const QByteArray& a, const QByteArray& b) {
  return BytesLess(a.constData(), a.size(), b.constData(), b.size());
}

std::vector<int> SortOrder(const std::vector<QByteArray>& keys, bool ascending) {
  // The keys' bytes are reached directly, not through each QByteArray, which keeps the
  // comparisons of a large list about as cheap as sorting the keys themselves.
  struct TEntry {
    const char* data;
    qsizetype size;
    int index;
  };
  std::vector<TEntry> entries;
  entries.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    entries.push_back({keys[i].constData(), keys[i].size(), static_cast<int>(i)});
  const auto less = [](const TEntry& a, const TEntry& b) {
    return BytesLess(a.data, a.size, b.data, b.size);
  };
  // A stable sort gives what choosing the first of equal extremes and shifting gives: ties stay
  // in their original order whichever end comes first.
  if (ascending)
    std::stable_sort(entries.begin(), entries.end(), less);
  else
    std::stable_sort(entries.begin(), entries.end(),
                     [&less](const TEntry& a, const TEntry& b) { return less(b, a); });
  std::vector<int> order;
  order.reserve(entries.size());
  for (const TEntry& entry : entries)
    order.push_back(entry.index);
  return order;
}

QStringList Permuted(const QStringList& list, const std::vector<int>& order) {
  QStringList permuted;
  permuted.reserve(static_cast<qsizetype>(order.size()));
  for (const int from : order)
    permuted.append(list.at(from));
  return permuted;
}

std::vector<int> ShuffleOrder(int count) {
  return ShuffleOrder(count, Random::Generator());
}

std::vector<int> ShuffleOrder(int count, std::mt19937& generator) {
  std::vector<int> order;
  if (count <= 0) return order;
  order.reserve(static_cast<std::size_t>(count));

  // A Fenwick tree over the original positions, 1 where the entry is not yet placed, finds the
  // r-th remaining entry in O(log n).
  const int size = count;
  std::vector<int> tree(static_cast<std::size_t>(size) + 1, 0);
  for (int i = 1; i <= size; ++i) {
    tree[i] += 1;
    const int parent = i + (i & -i);
    if (parent <= size) tree[parent] += tree[i];
  }
  const int topStep = static_cast<int>(std::bit_floor(static_cast<unsigned>(size)));

  for (int v = 0; v < count; ++v) {
    // As Random::Below draws.
    const int r =
        v < count - 1 ? std::uniform_int_distribution<int>(0, count - v - 1)(generator) : 0;
    // Descend to the last position whose prefix count is at most r; the next one is the entry.
    int position = 0;
    int remaining = r;
    for (int step = topStep; step > 0; step >>= 1) {
      const int next = position + step;
      if (next <= size && tree[next] <= remaining) {
        position = next;
        remaining -= tree[next];
      }
    }
    const int chosen = position + 1;  // 1-based
    order.push_back(chosen - 1);
    for (int i = chosen; i <= size; i += i & -i)
      tree[i] -= 1;
  }
  return order;
}
