// SPDX-License-Identifier: GPL-3.0-or-later
// Mouse handling of the colour list box: selection by clicks, moving items by dragging, and
// handing presses and moves beside the items to the scroll bar.
#include "controls/ColorBoxs.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace {
QPoint Pos(const QMouseEvent* event) {
  return event->position().toPoint();
}
}  // namespace

void TColorListBox::mousePressEvent(QMouseEvent* event) {
  MouseDown(event->button(), event->modifiers(), Pos(event).x(), Pos(event).y());
}

void TColorListBox::mouseMoveEvent(QMouseEvent* event) {
  MouseMove(event->modifiers(), Pos(event).x(), Pos(event).y());
}

void TColorListBox::mouseReleaseEvent(QMouseEvent* event) {
  MouseUp(event->button(), event->modifiers(), Pos(event).x(), Pos(event).y());
}

void TColorListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is a press as well, after the owner has seen the
  // double click.
  if (event->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
  MouseDown(event->button(), event->modifiers(), Pos(event).x(), Pos(event).y());
}

void TColorListBox::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  if (focusPolicy() & Qt::TabFocus) setFocus(Qt::MouseFocusReason);
  if (Button != Qt::LeftButton) return;
  PressedIndex = ItemAtPos(X, Y);
  if (PressedIndex >= 0 && PressedIndex < FItems.Count()) {
    const bool modified = Shift & (Qt::ShiftModifier | Qt::ControlModifier);
    if (!FMultiSelect || !IsSelected(PressedIndex) || modified) {
      SelectItem(PressedIndex, Shift);
    } else {
      // A press on a selected item: a drag moves the whole selection, a plain release selects
      // this item alone. Which one it is shows only later.
      ItemIndex = PressedIndex;
      SelectDone = false;
    }
    ItemPressed = true;
    return;
  }
  if (!ScrollBarVisible) {
    SetItemIndex(-1);
    return;
  }
  ScrollBarMouseDown(X, Y);
}

void TColorListBox::MouseMove(Qt::KeyboardModifiers Shift, int X, int Y) {
  if (ItemPressed) {
    if (FItemDrag != dtNon) {
      ItemPressed = false;
      if (FItemDrag == dtItem)
        ItemDragging = true;
      else
        FreeDragOrigin = QPoint(X, Y);
    }
  } else if (FreeDragOrigin && FItemDrag == dtFree) {
    if ((QPoint(X, Y) - *FreeDragOrigin).manhattanLength() >= 3) {
      FreeDragOrigin.reset();
      StartFreeDrag();
    }
  } else {
    ScrollBarMouseMove(X, Y);
  }
  if (ItemDragging) DragItems(Y);
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TColorListBox::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  RepeatTimer.stop();
  ThumbDragging = false;
  RepeatDir = kScrollNone;
  ItemPressed = false;
  ItemDragging = false;
  FreeDragOrigin.reset();
  if (!SelectDone) {
    SelectItem(PressedIndex, Shift);
    SelectDone = true;
  }
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TColorListBox::StartFreeDrag() {
  // The owner recognises the list by the source of the drag and reads the selection itself.
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("application/x-velmora-colorlistbox"), QByteArray());
  drag->setMimeData(mime);
  drag->exec(Qt::MoveAction | Qt::CopyAction);
}

void TColorListBox::DragItems(int Y) {
  if (FItemDrag != dtItem) return;
  const int count = FItems.Count();
  int target;
  if (Y < ListRect.Top)
    target = std::max(0, PressedIndex - 1);
  else if (Y > ListRect.Bottom)
    target = std::min(count - 1, PressedIndex + 1);
  else
    target = std::min(count - 1, (Y - ListRect.Top) / RowHeight() + TopIndex);
  if (target < 0 || target >= count || target == PressedIndex) return;

  NewIndex = ItemIndex;
  bool moved = false;
  if (FMultiSelect) {
    // The walk meets the outermost selected item first, so either the whole selection moves
    // as a block or nothing moves.
    const int delta = target - PressedIndex;
    if (delta < 0) {
      for (int i = 0; i < count; ++i) {
        if (!IsSelected(i)) continue;
        if (i + delta < 0) {
          target = PressedIndex;
          break;
        }
        MoveItem(i, i + delta);
        moved = true;
      }
    } else {
      for (int i = count - 1; i >= 0; --i) {
        if (!IsSelected(i)) continue;
        if (i + delta >= count) {
          target = PressedIndex;
          break;
        }
        MoveItem(i, i + delta);
        moved = true;
      }
    }
  } else {
    if (ItemIndex < 0 || ItemIndex >= count) return;
    MoveItem(ItemIndex, target);
    moved = true;
  }
  const int oldIndex = ItemIndex;
  SetItemIndex(NewIndex);
  // Repaints are held back while dragging; when the focus item stayed where it was,
  // SetItemIndex did not repaint, and the moved rows must still be shown.
  if (moved && ItemIndex == oldIndex) DrawItems();
  PressedIndex = target;
  SelectDone = true;
}

void TColorListBox::MoveItem(int From, int To) {
  if (FMultiSelect) {
    const auto size = static_cast<int>(Selected.size());
    if (From < size) Selected[static_cast<std::size_t>(From)] = false;
    if (To < size) Selected[static_cast<std::size_t>(To)] = true;
    if (From == AnchorIndex) AnchorIndex = To;
  }
  if (From == ItemIndex) NewIndex = To;
  if (From == FCurIndex)
    SetCurIndex(To);
  else if (From < FCurIndex && FCurIndex <= To)
    SetCurIndex(FCurIndex - 1);
  else if (To <= FCurIndex && FCurIndex < From)
    SetCurIndex(FCurIndex + 1);
  FItems.Move(From, To);
  MovedFrom = From;
  MovedTo = To;
  if (OnItemMove) OnItemMove(this);
}
