// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

struct TCommandLine;
class QScreen;
class TMovieForm;

// The modes the command line turns on are saved before the windows read their settings, so each
// window starts in them through its own start-up, and later starts keep them, as if the user had
// chosen them in the window.
void SaveStartModes(const TCommandLine& command);

// The screen a "--screen" value names: a screen's name (as the window system gives it, "HDMI-1")
// or its number in the application's list, 0 for the first. Null when none matches.
QScreen* FindScreen(const QString& nameOrNumber);

// Where a picture of the given size starts on the screen with the given geometry: at the saved
// place when that lies on the screen with room to grab the picture, else in the screen's middle.
QPoint StartPlace(QPoint saved, QSize picture, const QRect& screen);

// Moves the movie window, before it is first shown, onto the screen "--screen" names (the saved
// place, or the screen's middle); an unknown screen is logged and the window starts where it was.
void PlaceOnStartScreen(TMovieForm& movie, const QString& nameOrNumber);
