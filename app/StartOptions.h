// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "movie/ChangeSource.h"

#include <QtGlobal>

class QScreen;
class TDisplayModes;
class TPlaylistModel;

// Turns on the modes a start's options ask for (HandOver::TMode bits), for this run only: nothing
// is saved, so later starts come up as the user last chose. Each change is logged with its
// source (this start's options, or a later start's hand-over). playlist: none, no random play.
void ApplyModes(TDisplayModes& display, TPlaylistModel* playlist, quint8 modes,
                TChangeSource source);

// The screen a "--screen" value names: a screen's name (as the window system gives it, "HDMI-1")
// or its number in the application's list, 0 for the first. Null when none matches.
QScreen* FindScreen(const QString& nameOrNumber);

// Where a picture of the given size starts on the screen with the given geometry: at the saved
// place when that lies on the screen with room to grab the picture, else in the screen's middle.
QPoint StartPlace(QPoint saved, QSize picture, const QRect& screen);
