// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Turns SIGTERM, SIGINT and SIGHUP (a logout) into a call on the GUI thread, so the program can
// shut down in its normal order and save everything. A second signal while the first is being
// handled is ignored.
void OnShutdownSignal(std::function<void()> handler);
