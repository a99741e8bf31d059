// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>

// True when the path names a regular file (after links), answered within the timeout. A path on
// a mount that does not answer in time counts as no file, so a dead network share cannot freeze
// the caller; the probe that hangs is left to finish on its own.
bool IsRegularFileWithin(const QString& path, std::chrono::milliseconds timeout);
