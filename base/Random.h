// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <random>

// The application's one pseudo-random generator, seeded from the clock at start-up and shared by
// random play and shuffling.
namespace Random {

void Seed();
// A uniform integer from 0 to count - 1 (count > 0), without modulo bias.
int Below(int count);
std::mt19937& Generator();

}  // namespace Random
