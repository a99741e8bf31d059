// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Logging.h"

// Holds the one definition behind lcApp; debug messages are off by default.
Q_LOGGING_CATEGORY(lcApp, "velmora.app", QtInfoMsg)
