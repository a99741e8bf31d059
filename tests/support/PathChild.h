// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>

// The picture path is chosen once in a process, so a test that compares both runs itself again
// for each: the child sees VELMORA_GRAB_TO (the folder it saves what it saw in) and
// VELMORA_PICTURE (the path), and answers its findings through that folder and its exit code.
// Answers an empty text when the child ended normally with code 0, else what went wrong.
QString RunOnPicturePath(const char* path, const QString& grabFolder,
                         QProcessEnvironment more = QProcessEnvironment());
