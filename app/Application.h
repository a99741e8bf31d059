#pragma once

#include <QString>

class QApplication;
class TMovieForm;
class TSingleInstance;

// The application object as the program starts it: its names, its icon, and running on until the
// movie window says it has closed (the playlist window may stay hidden all the while). The start
// is logged, with the version.
void SetUpApplication(QApplication& app);

// Hand-overs from later starts reach the movie window: a movie plays at once, as if dropped on
// the picture; a start without one brings the window to the front.
void ServeHandOvers(TSingleInstance& instance, TMovieForm& movie);

// The last steps after the windows are gone: everything written reaches the disk, and the shared
// cursors are released. The end is logged with the program's exit status.
void FinishApplication(int status);
