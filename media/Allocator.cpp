// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/Allocator.h"

#include <malloc.h>

namespace {

// glibc's own starting threshold: a block of this size or more is mapped on its own.
constexpr int kMmapThresholdBytes = 128 * 1024;

}  // namespace

void KeepLargeBlocksOutOfTheHeap() {
  // Setting the threshold at all also stops malloc from moving it (and the trim threshold, which
  // goes with it) as blocks are freed.
  mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
}
