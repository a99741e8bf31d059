// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The program level: hand-overs between starts and what the movie window plays. Quiet below
// warnings unless QT_LOGGING_RULES asks for more ("velmora.app.info=true").
Q_DECLARE_LOGGING_CATEGORY(lcApp)
