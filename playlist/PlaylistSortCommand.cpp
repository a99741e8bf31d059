// SPDX-License-Identifier: GPL-3.0-or-later
// The sort and shuffle command of the playlist window.
#include "playlist/Playlist.h"

#include "controls/ColorBoxs.h"
#include "controls/CoolButton.h"
#include "playlist/PlaylistSort.h"

#include <vector>

void TPlaylistDlg::SortBtnClick(QObject* sender) {
  ListBox->Updating = true;
  int focus = ListBox->ItemIndex;

  std::vector<int> order;
  const QStringList& items = ListBox->Items().List();
  if (sender == ShuffleBtn) {
    order = ShuffleOrder(static_cast<int>(FileList.size()));
  } else if (sender == FileBtn || sender == PathBtn || sender == DateBtn || sender == SizeBtn) {
    const TSortKey key = sender == FileBtn   ? TSortKey::Name
                         : sender == PathBtn ? TSortKey::Path
                         : sender == DateBtn ? TSortKey::Date
                                             : TSortKey::Size;
    order = SortOrder(SortKeys(key, items, FileList), SortAscending);
  }

  if (!order.empty()) {
    // Every entry goes to its new place with its state: path, text, selection flag, and the
    // anchor, current and focus marks.
    const int n = static_cast<int>(order.size());
    std::vector<int> newIndex(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v)
      newIndex[static_cast<size_t>(order[static_cast<size_t>(v)])] = v;
    const auto moved = [&](int index) {
      return index >= 0 && index < n ? newIndex[static_cast<size_t>(index)] : index;
    };
    QStringList files;
    QStringList texts;
    files.reserve(n);
    texts.reserve(n);
    std::vector<bool> selected(static_cast<size_t>(n), false);
    for (int v = 0; v < n; ++v) {
      const int from = order[static_cast<size_t>(v)];
      files << FileList[from];
      texts << items[from];
      if (static_cast<size_t>(from) < ListBox->Selected.size())
        selected[static_cast<size_t>(v)] = ListBox->Selected[static_cast<size_t>(from)];
    }
    FileList.swap(files);
    ListBox->Items().Assign(texts);
    ListBox->Selected.swap(selected);
    ListBox->AnchorIndex = moved(ListBox->AnchorIndex);
    ListBox->SetCurIndex(moved(ListBox->CurIndex()));
    focus = moved(focus);
  }

  ListBox->Updating = false;
  ListBox->SetItemIndex(focus);
  ListBox->DrawItems();
  SortAscending = !SortAscending;
  EntriesChanged(TMarks::Reset);
}
