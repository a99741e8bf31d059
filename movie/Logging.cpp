// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/Logging.h"

// Defines the movie log category, with debug messages off by default.
Q_LOGGING_CATEGORY(lcMovie, "velmora.movie", QtInfoMsg)
