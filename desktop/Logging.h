// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// Messages from the desktop glue: facilities of the display server or the session that failed.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
