// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// How long playerctl may take to answer.
constexpr int kPlayerctlAnswerMs = 5000;

// playerctl's answer for the player on the session bus, trimmed; empty when it failed or did not
// answer in time.
QString Playerctl(const QStringList& arguments);
