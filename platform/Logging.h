// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// Messages from the platform layer: files that could not be written, facilities that failed.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
