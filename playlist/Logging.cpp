// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/Logging.h"

// Defines the logging category that the playlist's messages are filtered by.
Q_LOGGING_CATEGORY(lcPlaylist, "velmora.playlist")
