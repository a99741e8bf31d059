// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The add dialog: the files chosen, none when it was cancelled. It opens in the folder given,
// which the caller has looked at off this thread, and looks at no other of its own choosing:
// it is Qt's own dialog, not the desktop's, and Qt's memory of the folders it visited
// (QtProject.conf, read and written on this thread without a bound) is kept out of it.
QStringList ChooseFilesToAdd(QWidget* parent, const QString& title, const QString& folder,
                             const QStringList& filters);
