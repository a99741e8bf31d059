// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ColorBoxs.h"

#include "controls/ControlsAccessible.h"

#include <QAccessible>
#include <QFontInfo>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>

// Holds the list's state and handles its keys, wheel and focus changes. A key goes from
// keyPressEvent through KeyDown to SelectItem, which updates the selection flags, lets
// SetItemIndex move the focus item and scroll to it, and then raises OnSelected. Changes to FItems
// come back through its OnChange handler into ItemsChange, which fits the flags to the new count
// while MultiSelect is on. Hit tests, scrolling and row rectangles share TopIndex, VisibleRows and
// ListRect.
TColorListBox::TColorListBox(QWidget* Owner) : QWidget(Owner) {
  // The font colour of a new control: the system's window text colour, resolved when drawn.
  FCurItemColor = Colors::clWindowText;
  resize(130, 110);
  // Never narrower than 60 pixels: the scroll bar and the frame need that much.
  setMinimumWidth(60);
  setFocusPolicy(Qt::StrongFocus);
  // Moves without a button pressed set the cursor over the scroll bar.
  setMouseTracking(true);
  FItems.OnChange = [this](TStringList*) { ItemsChange(); };
  RepeatTimer.setInterval(100);
  connect(&RepeatTimer, &QTimer::timeout, this, &TColorListBox::RepeatTimerTimer);
  InstallControlsAccessibility();
}

TColorListBox::~TColorListBox() {
  // The handler captures this, so it is removed before the members are torn down and nothing can
  // call back into a half-destroyed control.
  FItems.OnChange = nullptr;
}

void TColorListBox::SetCurItem(bool Value) {
  if (FCurItem == Value) return;
  FCurItem = Value;
  DrawItems();
}

void TColorListBox::SetCurItemColor(TColor Value) {
  if (FCurItemColor == Value) return;
  FCurItemColor = Value;
  DrawItems();
}

void TColorListBox::SetCurIndex(int Value) {
  const bool changed = Value != FCurIndex;
  FCurIndex = Value;
  if (!ItemDragging && !Updating) DrawItems();
  // Sent even while a drag or a batch holds back the repaint. An index outside the items, or a
  // mark that is switched off, reports an empty text.
  if (changed && QAccessible::isActive()) {
    // The list's value is the current item's text.
    const bool shown = FCurItem && Value >= 0 && Value < FItems.Count();
    QAccessibleValueChangeEvent event(this, shown ? FItems[Value] : QString());
    QAccessible::updateAccessibility(&event);
  }
}

void TColorListBox::SetStyle(TStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  FrameMargin = Value == sRound ? 4 : 2;
  update();
}

void TColorListBox::SetInsideColor(TColor Value) {
  if (FInsideColor == Value) return;
  FInsideColor = Value;
  update();
}

void TColorListBox::SetFrameColor(TColor Value) {
  if (FFrameColor == Value) return;
  FFrameColor = Value;
  update();
}

void TColorListBox::SetButtonColor(TColor Value) {
  if (FButtonColor == Value) return;
  FButtonColor = Value;
  update();
}

void TColorListBox::SetUpDownColor(TColor Value) {
  if (FUpDownColor == Value) return;
  FUpDownColor = Value;
  update();
}

void TColorListBox::SetItems(const QStringList& Value) {
  FItems.Assign(Value);
  // Runs even while Updating holds back the repaint in ItemsChange.
  update();
}

void TColorListBox::SetMultiSelect(bool Value) {
  if (FMultiSelect == Value) return;
  FMultiSelect = Value;
  // Switching off leaves the flags as they are; ItemSelected then looks at ItemIndex alone.
  if (!Value) return;
  // Flags are not kept while multi-selection is off, so old ones would name other items now.
  Selected.assign(static_cast<std::size_t>(FItems.Count()), false);
  AnchorIndex = -1;
  // The focus item, if there is one, becomes the whole selection and the start of the next Shift
  // range.
  if (ItemIndex >= 0 && ItemIndex < FItems.Count()) {
    Selected[static_cast<std::size_t>(ItemIndex)] = true;
    AnchorIndex = ItemIndex;
  }
}

void TColorListBox::SetFocusColor(std::optional<TColor> Value) {
  if (FFocusColor == Value) return;
  FFocusColor = Value;
  DrawItems();
}

TColor TColorListBox::FontColor() const {
  return Colors::FromQColor(palette().color(foregroundRole()));
}

void TColorListBox::SetFontColor(TColor Value) {
  QPalette colors = palette();
  colors.setColor(foregroundRole(), Colors::ToQColor(Value));
  // No update call is needed: a changed palette arrives in changeEvent, which repaints.
  setPalette(colors);
}

int TColorListBox::RowHeight() const {
  // A font of no height gives no rows; one pixel keeps the arithmetic defined.
  return std::max(1, QFontInfo(font()).pixelSize());
}

bool TColorListBox::ItemSelected(int Index) const {
  return FMultiSelect ? IsSelected(Index) : Index >= 0 && Index == ItemIndex;
}

QRect TColorListBox::ItemRect(int Index) const {
  if (Index < TopIndex || Index >= FItems.Count() || VisibleRows == 0) return {};
  // With TopIndex 3 and rows of 12 pixels, item 5 starts 24 pixels below the top of the list. The
  // intersection trims a row cut off by the bottom edge and leaves nothing of one wholly below it.
  const int y = ListRect.Top + (Index - TopIndex) * RowHeight();
  return ListRect.ToQRect().intersected(
      QRect(ListRect.Left, y, ListRect.Right - ListRect.Left, RowHeight()));
}

void TColorListBox::NotifyAccessible(int Event, int Child) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(this, static_cast<QAccessible::Event>(Event));
  event.setChild(Child);
  QAccessible::updateAccessibility(&event);
}

bool TColorListBox::IsSelected(int Index) const {
  // Checked against the flags' own length, which follows the item count only while MultiSelect is
  // on.
  return Index >= 0 && static_cast<std::size_t>(Index) < Selected.size() &&
         Selected[static_cast<std::size_t>(Index)];
}

void TColorListBox::ClearSelection() {
  // Selected is public and can differ in length from the items, so the smaller count bounds the
  // fill.
  const auto count = std::min(Selected.size(), static_cast<std::size_t>(FItems.Count()));
  std::fill_n(Selected.begin(), count, false);
}

int TColorListBox::ItemAtPos(int X, int Y) const {
  if (X < ListRect.Left || X > ListRect.Right || Y < ListRect.Top || Y > ListRect.Bottom) return -1;
  // A point 25 pixels below the top, with rows of 12 and TopIndex 3, is in row 2 of the view and
  // so hits item 5.
  const int row = (Y - ListRect.Top) / RowHeight() + TopIndex;
  return row >= 0 && row < FItems.Count() ? row : -1;
}

void TColorListBox::SetItemIndex(int Value) {
  if (Value == ItemIndex || Value < -1 || Value >= FItems.Count()) return;
  ItemIndex = Value;
  if (FMultiSelect) {
    if (Value >= 0) {
      // Only adds a flag. Removing the others is left to SelectItem, which does it before calling
      // here.
      if (static_cast<std::size_t>(Value) < Selected.size())
        Selected[static_cast<std::size_t>(Value)] = true;
      if (AnchorIndex == -1) AnchorIndex = Value;
    } else {
      ClearSelection();
    }
  }
  if (Value >= 0) {
    if (Value < TopIndex) TopIndex = Value;
    // Scrolls just far enough: with 10 rows in view from item 0, item 12 sets TopIndex to 3 and
    // becomes the last row.
    if (VisibleRows > 0 && Value >= TopIndex + VisibleRows) TopIndex = Value - VisibleRows + 1;
    if (OnChange) OnChange(this);
  }
  DrawItems();
  if (Value >= 0 && hasFocus()) NotifyAccessible(QAccessible::Focus, Value);
}

void TColorListBox::SelectItem(int Index, Qt::KeyboardModifiers Shift) {
  if (Index < 0 || Index >= FItems.Count()) return;
  if (FMultiSelect) {
    const auto at = static_cast<std::size_t>(Index);
    // The anchor stays put, so repeated Shift selections all start from it: anchor 5 and Index 2
    // select 2 to 5, and a following Index 8 selects 5 to 8.
    if (Shift.testFlag(Qt::ShiftModifier) && AnchorIndex >= 0) {
      ClearSelection();
      // The anchor is not adjusted when items are removed and may lie past the end.
      const int last = std::min(std::max(AnchorIndex, Index), FItems.Count() - 1);
      for (int i = std::min(AnchorIndex, Index); i <= last; ++i)
        Selected[static_cast<std::size_t>(i)] = true;
    } else if (Shift.testFlag(Qt::ControlModifier) && AnchorIndex >= 0) {
      Selected[at] = !Selected[at];
      if (!Selected[at]) {
        // If 2, 5 and 7 are selected with the anchor at 7, Ctrl on 7 removes it and moves both
        // anchor and focus to 2.
        if (Index == AnchorIndex) AnchorIndex = -1;
        const auto first = std::find(Selected.begin(), Selected.end(), true);
        if (first != Selected.end()) {
          const int k = static_cast<int>(first - Selected.begin());
          if (AnchorIndex == -1) AnchorIndex = k;
          // The focus moves to the lowest selected item quietly: no OnChange, no scrolling.
          ItemIndex = k;
          Index = k;
        } else {
          // Nothing is selected any more, so the call to SetItemIndex below drops the focus item
          // too.
          Index = -1;
        }
      }
    } else {
      ClearSelection();
      Selected[at] = true;
      AnchorIndex = Index;
    }
  }
  SetItemIndex(Index);
  // Needed because SetItemIndex returns without drawing when the focus item is unchanged, although
  // the flags may have changed.
  DrawItems();
  NotifyAccessible(QAccessible::SelectionWithin);
  if (OnSelected) OnSelected(this);
}

void TColorListBox::SetTopIndex(int Value) {
  // The lower bound is applied last: 20 items with 8 in view stop at 12, while 5 items give -3,
  // which becomes 0.
  const int v = std::max(std::min(Value, FItems.Count() - VisibleRows), 0);
  if (v == TopIndex) return;
  TopIndex = v;
  DrawItems();
}

void TColorListBox::ScrollRows(std::uint8_t Direction, std::uint8_t Rows) {
  if (Rows == kScrollPage) Rows = static_cast<std::uint8_t>(VisibleRows & 0xFF);
  // Any other direction, such as kScrollNone, moves nothing.
  if (Direction == kScrollDown)
    SetTopIndex(TopIndex + Rows);
  else if (Direction == kScrollUp)
    SetTopIndex(TopIndex - Rows);
}

void TColorListBox::ItemsChange() {
  const int count = FItems.Count();
  if (count == 0) {
    SetItemIndex(-1);
    TopIndex = 0;
  }
  // Existing flags keep their positions, and positions added at the end start unselected.
  if (FMultiSelect) Selected.resize(static_cast<std::size_t>(count), false);
  if (!ItemDragging && !Updating) update();
  NotifyAccessible(QAccessible::ObjectReorder);
}

void TColorListBox::DeleteSelected() {
  const int count = FItems.Count();
  if (FMultiSelect) {
    // One pass instead of one deletion per item, so that thinning a long list stays linear.
    // CurIndex ends where deleting from the last item down would leave it: -1 when its own
    // item goes, otherwise lower by the number of deleted items before it.
    QList<int> doomed;
    int before = 0;
    bool currentGone = false;
    const int last = std::min(count, static_cast<int>(Selected.size()));
    for (int i = 0; i < last; ++i) {
      if (!Selected[static_cast<std::size_t>(i)]) continue;
      // A flag left here would select whichever item moves up into this position.
      Selected[static_cast<std::size_t>(i)] = false;
      doomed.append(i);
      if (i == FCurIndex) currentGone = true;
      if (i < FCurIndex) ++before;
    }
    // With CurIndex 5 and items 1, 3 and 7 selected, two go before it and it becomes 3.
    if (currentGone)
      SetCurIndex(-1);
    else if (before > 0)
      SetCurIndex(FCurIndex - before);
    // The loop has collected the indices in ascending order without duplicates.
    if (!doomed.isEmpty()) FItems.DeleteIndices(std::move(doomed));
  } else if (ItemIndex >= 0 && ItemIndex < count) {
    FItems.Delete(ItemIndex);
  }
  SetItemIndex(-1);
}

void TColorListBox::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
  // The handler gets the key by reference before it is tested, so a key it replaces is handled as
  // the new one.
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  const auto keys = Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // Ctrl is dropped for moves from an existing focus item, so Ctrl+Down selects the next item
  // instead of toggling it.
  const auto rangeOnly = Shift & Qt::ShiftModifier;
  switch (Key) {
    case Qt::Key_A:
      if (keys == Qt::ControlModifier) {
        // A range from the first item to the last selects everything with MultiSelect; without it
        // only the last item is selected. Either way the focus goes to the end.
        AnchorIndex = 0;
        SelectItem(FItems.Count() - 1, Qt::ShiftModifier);
      }
      break;
    case Qt::Key_Down:
      // Without a focus item the move starts at the first row in view. On an empty list the index
      // is out of range and SelectItem ignores it.
      if (ItemIndex == -1)
        SelectItem(TopIndex, Shift);
      else
        SelectItem(std::min(FItems.Count() - 1, ItemIndex + 1), rangeOnly);
      break;
    case Qt::Key_Up:
      if (ItemIndex == -1)
        SelectItem(TopIndex, Shift);
      else
        SelectItem(std::max(0, ItemIndex - 1), rangeOnly);
      break;
    case Qt::Key_PageDown:
      if (!FFocusKeys)
        ScrollRows(kScrollDown, kScrollPage);
      else if (ItemIndex == -1)  // the last row in view
        SelectItem(std::min(FItems.Count() - 1, TopIndex + std::max(1, VisibleRows) - 1), Shift);
      else
        SelectItem(std::min(FItems.Count() - 1, ItemIndex + std::max(1, VisibleRows)), rangeOnly);
      break;
    case Qt::Key_PageUp:
      // The step is at least one row, so the key still moves the focus when no rows have been laid
      // out.
      if (!FFocusKeys)
        ScrollRows(kScrollUp, kScrollPage);
      else if (ItemIndex == -1)  // the first row in view
        SelectItem(TopIndex, Shift);
      else
        SelectItem(std::max(0, ItemIndex - std::max(1, VisibleRows)), rangeOnly);
      break;
    case Qt::Key_Home:
      if (FFocusKeys) SelectItem(0, ItemIndex == -1 ? Shift : rangeOnly);
      break;
    case Qt::Key_End:
      if (FFocusKeys) SelectItem(FItems.Count() - 1, ItemIndex == -1 ? Shift : rangeOnly);
      break;
    case Qt::Key_Delete:
      if (FItemDelete) DeleteSelected();
      break;
    default:
      break;
  }
}

void TColorListBox::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  // The event stays accepted whether or not KeyDown uses the key, so it does not go on to the
  // parent widget.
  KeyDown(key, event->modifiers());
}

void TColorListBox::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // A tilt wheel or a sideways swipe moves nothing here.
  if (delta == 0 && event->angleDelta().x() != 0) {
    // An ignored wheel event is passed on to the parent, which may scroll sideways.
    event->ignore();
    return;
  }
  event->accept();
  // Touchpads open and close a scroll gesture with events that carry no movement at all.
  if (delta == 0 && event->phase() != Qt::NoScrollPhase) return;
  // Only the sign counts: deltas of 15 and 120 both scroll one row.
  if (delta > 0)
    ScrollRows(kScrollUp, 1);
  else
    ScrollRows(kScrollDown, 1);
}

void TColorListBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Focus shows only through its mark, so without a mark colour there is nothing to redraw.
  if (FFocusColor) DrawItems();
}

void TColorListBox::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (FFocusColor) DrawItems();
}

void TColorListBox::changeEvent(QEvent* event) {
  // The font sets the row height and the palette the text colour, so the whole control is
  // repainted.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(event);
}
