// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/Logging.h"

// Defines the category the header declares, filtered under the name velmora.desktop.
Q_LOGGING_CATEGORY(lcDesktop, "velmora.desktop")
