// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Who asked for a change of what plays or how it is shown: the log line of the change names it,
// and a display mode is saved only when someone chose it (a key, the menu, a desktop's control).
enum class TChangeSource {
  Key,
  Menu,
  Mouse,  // a double click on the picture
  Mpris,
  HandOver,  // a later start of the program
  Option,    // this start's command line
};

// The source as the log names it: "key", "menu", "mouse", "MPRIS", "hand-over", "option".
QString ChangeSourceName(TChangeSource source);

// Whether a display mode changed by this source is saved for later starts: modes given by a start
// (its options, or handed over) hold for the run only.
bool SavesMode(TChangeSource source);
