// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// Messages from the playlist: its file could not be read, it was changed from outside.
Q_DECLARE_LOGGING_CATEGORY(lcPlaylist)
