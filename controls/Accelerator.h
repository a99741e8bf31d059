// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>

// The accelerator of a caption: the character after a single '&' ("&&" stands for a plain '&').
// A null character when the caption has none.
QChar AcceleratorOf(const QString& caption);

// Whether ch is the caption's accelerator, compared without regard to case.
bool IsAccel(QChar ch, const QString& caption);
