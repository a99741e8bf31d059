// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>

class QWidget;

// What screen readers and other assistive tools learn of the self-drawn controls: the picture
// button as a button (a toggle as a checkable one) with its name, key and press action; the
// list box as a list with one item per row, its selection, its focus item and its current item.
// Each control installs this once, when the first of them is made.
void InstallControlsAccessibility();

// Tells assistive tools what a plain widget is (a main window as a frame, a tool window as a
// dialog, a picture as a graphic); its name and description are its accessible name and
// description, or for a window its title. To be called before the widget is first named: setting
// a title or a name makes the widget's interface, which keeps the role it was made with.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);
