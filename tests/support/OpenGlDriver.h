// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps Mesa's OpenGL driver, once loaded, in the process until it ends. Mesa unloads it when the
// X connection closes, before the leak checker of the sanitizer build looks, which then finds
// the driver's own lasting allocations with no library to name, where tests/lsan.supp cannot pass
// them over. Call it after an OpenGL context has been made.
void KeepOpenGlDriverLoaded();
