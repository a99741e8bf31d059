// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The program level: its start and end, and hand-overs between starts. Info and above unless
// QT_LOGGING_RULES says else ("velmora.app.info=false").
Q_DECLARE_LOGGING_CATEGORY(lcApp)
