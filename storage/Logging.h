// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// Messages from storage: the program's own files that could not be read or written.
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
