#pragma once

class QApplication;

// The application object as the program starts it: its names, its icon, and running on until the
// movie window says it has closed (the playlist window may stay hidden all the while).
void SetUpApplication(QApplication& app);

// The last steps after the windows are gone: everything written reaches the disk, and the shared
// cursors are released.
void FinishApplication();
