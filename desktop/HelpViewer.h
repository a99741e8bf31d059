// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's help: one HTML document shipped inside the program, shown in a help window of
// our own, opened at the topic of a help context number.
namespace Help {

// Context numbers of the windows' help topics, for ShowContext.
inline constexpr int kMovieWindowTopic = 4;
inline constexpr int kPlaylistWindowTopic = 5;

void SetHelpFile(const QString& name);
const QString& HelpFile();
// Shows the help window at the topic for the context (the anchor "context-<n>").
void ShowContext(int context);
// The help window's current address (tests).
QString CurrentSource();

}  // namespace Help
