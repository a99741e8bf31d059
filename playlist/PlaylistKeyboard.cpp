// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist window from the keyboard and for assistive tools: Tab goes through the list and
// every button, each button has a key of its own (in its tooltip), and the focus is marked in the
// lavender of the buttons' lit lettering.
#include "playlist/Playlist.h"

#include "controls/ColorBoxs.h"
#include "controls/CoolButton.h"
#include "desktop/Colors.h"

#include <QKeySequence>

namespace {

// The lettering of a button under the pointer.
constexpr TColor kFocusColor = Colors::RGB(132, 132, 198);

struct TButtonUse {
  TCoolButton* TPlaylistDlg::*button;
  const char* name;  // the label on its picture
  const char* description;
  QKeyCombination key;
};

// In the order Tab goes, after the list: row by row, left to right. Alt with a letter of the
// label, as buttons' keys go; the list's own keys (arrows, Home, End, Page Up, Page Down, Enter,
// Delete, Ctrl+A, F1) keep their meaning.
const TButtonUse kButtons[] = {
    {&TPlaylistDlg::MuteBtn, "Mute", "Sound off or on", Qt::ALT | Qt::Key_U},
    {&TPlaylistDlg::RandomBtn, "Random play", "Random play on or off", Qt::ALT | Qt::Key_N},
    {&TPlaylistDlg::FileBtn, "File", "Sort by file name", Qt::ALT | Qt::Key_F},
    {&TPlaylistDlg::PathBtn, "Path", "Sort by path", Qt::ALT | Qt::Key_P},
    {&TPlaylistDlg::DateBtn, "Date", "Sort by date", Qt::ALT | Qt::Key_D},
    {&TPlaylistDlg::SizeBtn, "Size", "Sort by size", Qt::ALT | Qt::Key_S},
    {&TPlaylistDlg::ShuffleBtn, "Shuffle", "Shuffle the playlist", Qt::ALT | Qt::Key_H},
    {&TPlaylistDlg::AddBtn, "Add file(s)", "Add files at the end", Qt::ALT | Qt::Key_A},
    {&TPlaylistDlg::DelBtn, "Remove file(s)", "Remove the selected entries", Qt::ALT | Qt::Key_R},
};

}  // namespace

void TPlaylistDlg::SetUpKeyboard() {
  ListBox->setAccessibleName(QStringLiteral("Playlist"));
  ListBox->CurItemDescription = QStringLiteral("current entry");
  ListBox->SetFocusKeys(true);
  ListBox->SetFocusColor(kFocusColor);

  QWidget* previous = ListBox;
  for (const TButtonUse& use : kButtons) {
    TCoolButton* button = this->*use.button;
    const QKeySequence key(use.key);
    // Tab reaches it; a click leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    button->SetShortcutKey(key);
    button->SetFocusColor(kFocusColor);
    button->setAccessibleName(QString::fromLatin1(use.name));
    button->setAccessibleDescription(QString::fromLatin1(use.description));
    button->setToolTip(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(use.description),
                                                     key.toString(QKeySequence::NativeText)));
    setTabOrder(previous, button);
    previous = button;
  }
  ListBox->setFocus();
}
