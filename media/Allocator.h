// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Large blocks (a decoded picture, a frame of the picture surface, a demuxer's buffer) are taken
// from the system and given back to it when freed, whatever was freed before.
//
// glibc's malloc otherwise raises its mmap threshold to the largest block freed so far (up to
// 32 MB), and from then on serves blocks up to that size from the heap arenas of the threads that
// ask for them. The decoders' threads come and go with every movie and spread such blocks over
// many arenas (up to eight a core), and an arena keeps what is freed in it: with movies of many
// codecs and picture sizes the player then holds a hundred megabytes and more of freed memory,
// more as the mix goes on, while what it really uses stays at a few megabytes. Called before the
// first movie opens.
void KeepLargeBlocksOutOfTheHeap();
