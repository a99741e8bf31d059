// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Random.h"

#include <chrono>

namespace Random {

// Draws every number from one generator in a function-local static; until Seed runs, it gives the
// same default sequence in every run.
std::mt19937& Generator() {
  static std::mt19937 generator;
  return generator;
}

void Seed() {
  Generator().seed(static_cast<std::mt19937::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count()));
}

int Below(int count) {
  // Both bounds are inclusive: a count of 6 gives 0 to 5.
  return std::uniform_int_distribution<int>(0, count - 1)(Generator());
}

}  // namespace Random
