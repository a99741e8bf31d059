// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <concepts>
#include <functional>
#include <initializer_list>
#include <limits>

// Every limit of the program lives in one struct per layer (TMediaLimits, TStorageLimits, ...),
// reached through that layer's accessor (MediaLimits(), StorageLimits(), ...): the limits in
// force, the defaults with those named in the environment variable VELMORA_LIMITS in their
// place, read at the accessor's first call. An object that keeps limits copies them when it is
// made; a function reads them when it runs. Tests shorten them through the accessor (ScopedLimits
// in tests/support), or through the environment for a program they start.

// One limit of a limits struct, by its name within its struct ("probe" of "media.probe").
struct TNamedLimit {
  template <class T>
  requires std::integral<T> TNamedLimit(const char* limitName, T* limit)
      : name(limitName),
        max(std::numeric_limits<T>::max()),
        set([limit](qint64 value) { *limit = static_cast<T>(value); }) {}
  TNamedLimit(const char* limitName, std::chrono::milliseconds* limit)
      : name(limitName),
        set([limit](qint64 value) { *limit = std::chrono::milliseconds(value); }) {}

  const char* name;
  qint64 max = std::numeric_limits<qint64>::max();
  std::function<void(qint64)> set;
};

// Sets the limits of one struct named in given: a comma-separated list of struct.name=value
// ("media.probe=500, storage.writeInterval=50"), times in milliseconds. Parts of other structs
// are passed over. Returns this struct's parts that are left out: not a known name with a whole
// number above 0.
QStringList SetNamedLimits(const QString& given, const char* limitsName,
                           std::initializer_list<TNamedLimit> names);

// The same with VELMORA_LIMITS for given; each part left out is said in a warning that names it.
void SetLimitsFromEnvironment(const char* limitsName, std::initializer_list<TNamedLimit> names);
