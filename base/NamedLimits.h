// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <initializer_list>

// One time limit of a limits struct, by the name the environment gives it.
struct TNamedLimit {
  const char* name;
  std::chrono::milliseconds* limit;
};

// Sets the limits named in `given`, a comma-separated list of name=milliseconds
// ("probe=500,open=1500"). Returns the parts left out: not a known name with a whole number
// above 0.
QStringList SetNamedLimits(const QString& given, std::initializer_list<TNamedLimit> names);
