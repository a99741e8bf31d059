// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// Messages from the media engine: libmpv's own errors, players that stopped answering.
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
// libasound's own messages (RouteLibasoundMessages): debug lines, hidden unless asked for.
Q_DECLARE_LOGGING_CATEGORY(lcLibasound)
