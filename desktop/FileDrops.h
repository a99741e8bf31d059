// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QDropEvent;

// Files dragged onto a window are taken as a copy, or as a link where the source offers no copy;
// never as a move, which a file manager may answer by deleting the files. Accepts or ignores a
// drag enter, drag move or drop event of files (URLs) accordingly, and answers whether it was
// accepted.
bool AcceptFileDrag(QDropEvent* event);
