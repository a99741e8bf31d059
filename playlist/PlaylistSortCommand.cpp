// SPDX-License-Identifier: GPL-3.0-or-later
// The sort and shuffle buttons of the playlist window.
#include "playlist/Playlist.h"

#include "controls/CoolButton.h"

void TPlaylistDlg::SortBtnClick(QObject* sender) {
  TSortKey key = TSortKey::Shuffle;
  if (sender == FileBtn)
    key = TSortKey::Name;
  else if (sender == PathBtn)
    key = TSortKey::Path;
  else if (sender == DateBtn)
    key = TSortKey::Date;
  else if (sender == SizeBtn)
    key = TSortKey::Size;
  else if (sender != ShuffleBtn)
    return;
  TakeSelection();
  model_.Sort(key);
}
