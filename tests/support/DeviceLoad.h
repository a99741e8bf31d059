// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class TMediaDevice;

// Opens the file on the device and waits for the outcome, turning the event loop meanwhile (the
// program never waits: it starts the load and takes the device's report). True when it is open;
// false: nothing is open any more, and the device's LoadFailure says why.
bool LoadAndWait(TMediaDevice& device, const QString& path);
