// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// What the movie window plays: each movie that starts, each file that cannot be shown and why,
// and a playlist that could not play at all. Info and above unless QT_LOGGING_RULES says else.
Q_DECLARE_LOGGING_CATEGORY(lcMovie)
