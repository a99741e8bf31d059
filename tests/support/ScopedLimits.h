// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A layer's limits in force (MediaLimits(), StorageLimits(), ...) changed for one test, and put
// back as they were when it ends, however it ends (a failed check returns early). Made before the
// objects that copy the limits.
template <class TLimits>
class ScopedLimits final {
 public:
  explicit ScopedLimits(TLimits& inForce) : inForce_(inForce), before_(inForce) {}
  ScopedLimits(TLimits& inForce, const TLimits& shorter) : ScopedLimits(inForce) {
    inForce_ = shorter;
  }
  ~ScopedLimits() { inForce_ = before_; }
  ScopedLimits(const ScopedLimits&) = delete;
  ScopedLimits& operator=(const ScopedLimits&) = delete;

  TLimits* operator->() const { return &inForce_; }

 private:
  TLimits& inForce_;
  const TLimits before_;
};
