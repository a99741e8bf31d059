// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What screen readers and other assistive tools learn of the self-drawn controls: the picture
// button as a button (a toggle as a checkable one) with its name, key and press action; the
// list box as a list with one item per row, its selection, its focus item and its current item.
// Each control installs this once, when the first of them is made.
void InstallControlsAccessibility();
