// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/Logging.h"

// lcMedia keeps Qt's default levels; lcLibasound starts at info, without debug lines.
Q_LOGGING_CATEGORY(lcMedia, "velmora.media")
Q_LOGGING_CATEGORY(lcLibasound, "velmora.media.libasound", QtInfoMsg)
