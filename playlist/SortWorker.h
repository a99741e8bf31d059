// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playlist/PlaylistSort.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

// Works out the new order of a long playlist's sort or shuffle on a thread of its own, so that the
// window does not wait for it (a million entries take most of a second). The lists are copies
// (shared, so cheap); the order and the lists put in it come back in Done on the owner's thread,
// for the owner to take in one step if its list is still the one sorted. Putting the entries in
// their new places is done here too: reached in a new order, a million strings cost the window
// a fifth of a second. One order at a time: one asked for while another is being
// worked out replaces it, and the one replaced never comes back.
//
// The thread is the worker's, one at most, for the worker's life. The date and size keys look at
// the files: a look that hangs on a dead share keeps the thread past the worker's end, when it is
// left to end alone after the bound instead of being waited for.
// A sort's outcome: order[v] = the old index of the entry that goes to v, and the lists in that
// order.
struct TSorted {
  std::vector<int> order;
  QStringList items;
  QStringList files;
};

class TSortWorker final : public QObject {
  Q_OBJECT
 public:
  // bound: how long the worker's end waits for an order under way.
  explicit TSortWorker(std::chrono::milliseconds bound);
  ~TSortWorker() override;
  TSortWorker(const TSortWorker&) = delete;
  TSortWorker& operator=(const TSortWorker&) = delete;

  // Starts working out the order of the entries (items: display texts, files: full paths), by
  // key in the direction given; a shuffle draws from generator, a copy taken here.
  void Start(TSortKey key, const QStringList& items, const QStringList& files, bool ascending,
             const std::mt19937& generator);
  // An order is being worked out, or is on its way.
  bool Busy() const { return busy_; }

 Q_SIGNALS:
  // The order asked for last, of the entries given (files).
  void Done(const QStringList& files, const TSorted& sorted);

 private:
  struct TShared;
  void Deliver(std::uint64_t job, const QStringList& files, const TSorted& sorted);

  std::chrono::milliseconds bound_;
  std::shared_ptr<TShared> shared_;
  std::uint64_t job_ = 0;
  bool busy_ = false;
};
