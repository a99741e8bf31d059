#include "movie/Logging.h"

Q_LOGGING_CATEGORY(lcMovie, "velmora.movie", QtInfoMsg)
