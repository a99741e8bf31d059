// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Logging.h"

// Defines the category that logging rules select as velmora.platform.
Q_LOGGING_CATEGORY(lcPlatform, "velmora.platform")
