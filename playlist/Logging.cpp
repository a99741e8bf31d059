#include "playlist/Logging.h"

Q_LOGGING_CATEGORY(lcPlaylist, "velmora.playlist")
