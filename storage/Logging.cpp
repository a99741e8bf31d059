// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/Logging.h"

// Defines the log category behind lcStorage, which the header only declares.
Q_LOGGING_CATEGORY(lcStorage, "velmora.storage")
