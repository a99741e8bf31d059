// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libasound writes its errors straight on stderr, past the log's priorities and limits: an ALSA
// output that finds no card writes ten lines at each try. Its messages are taken into the log
// instead, as debug lines of velmora.media.libasound (hidden unless QT_LOGGING_RULES asks for
// them), held to a line budget. Nothing to do where libasound is not loaded (the program never
// loads it itself). Once, before any player opens an output; libasound calls from any thread.
void RouteLibasoundMessages();
