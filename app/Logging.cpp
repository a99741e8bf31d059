#include "app/Logging.h"

Q_LOGGING_CATEGORY(lcApp, "velmora.app", QtInfoMsg)
