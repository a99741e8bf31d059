// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Looks at the user's settings folder (XDG_CONFIG_HOME, else ~/.config) off this thread, for at
// most StorageLimits().readWait, before anything reads it. Qt and the libraries under it look
// there on the window's thread at start, without a bound (Qt's logging rules, fonts, keyboard
// maps): when it does not answer (a share whose server has gone), they are sent where nothing
// stands for this run, and one line says so. The program's own settings stay in that folder, and
// their store looks at them again on its own. Called before the application object is made.
void LookAtConfigHome();
