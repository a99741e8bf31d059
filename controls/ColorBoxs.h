// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/StringList.h"
#include "desktop/Colors.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

// A self-drawn list with a coloured frame, a coloured inside area and a small scroll bar of its
// own. One text row per item; one current item marked by its text colour; single or multiple
// selection with Shift and Ctrl; selected items can be moved by dragging, and every single move
// is reported (OnItemMove) so that an owner can keep parallel data in step.
//
// The font colour is the palette's foreground colour (FontColor / SetFontColor); row height is
// the font's pixel size.
//
// Keys: Up, Down, Ctrl+A, Page Up and Page Down (which scroll a page and leave the selection),
// Delete where ItemDelete allows it. With FocusKeys on, Home and End and the page keys move the
// focus item and the selection instead, as Up and Down do, whether or not an item is selected.
// With a FocusColor, the keyboard focus is marked while the control has it: a solid frame two
// pixels wide inside the focus item's row, or inside the whole list area while there is no focus
// item, made darker or lighter than FocusColor where that is needed to stand out by 3:1 from the
// row's selection bar or the inside colour.
//
// Repaints: a change of style, colour, items or size repaints the whole control (the frame
// comes from a cached image); selection, scrolling and current-item changes repaint only the
// inside area and the scroll bar (DrawItems), and only the rows in view.
class TColorListBox : public QWidget {
  Q_OBJECT

  friend class TColorListBoxProbe;  // tests read the layout fields

 public:
  enum TStyle : std::uint8_t { sRound, sRectangle };
  enum TDragType : std::uint8_t { dtNon, dtFree, dtItem };

  // Events are raised only when assigned; the first argument is the sender.
  using TNotifyEvent = std::function<void(TColorListBox* Sender)>;
  // A handler that sets Key to 0 suppresses the control's own handling of the key.
  using TKeyEvent =
      std::function<void(TColorListBox* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
  using TMouseEvent = std::function<void(TColorListBox* Sender, Qt::MouseButton Button,
                                         Qt::KeyboardModifiers Shift, int X, int Y)>;
  using TMouseMoveEvent =
      std::function<void(TColorListBox* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

  explicit TColorListBox(QWidget* Owner = nullptr);
  ~TColorListBox() override;
  Q_DISABLE_COPY_MOVE(TColorListBox)

  // Properties. Setters store and repaint only when the value changes, except CurIndex, which
  // is always stored and accepts any value (one that names no item marks nothing).
  bool CurItem() const { return FCurItem; }
  void SetCurItem(bool Value);
  TColor CurItemColor() const { return FCurItemColor; }
  void SetCurItemColor(TColor Value);
  int CurIndex() const { return FCurIndex; }
  void SetCurIndex(int Value);
  TStyle Style() const { return FStyle; }
  void SetStyle(TStyle Value);
  TColor InsideColor() const { return FInsideColor; }
  void SetInsideColor(TColor Value);
  TColor FrameColor() const { return FFrameColor; }
  void SetFrameColor(TColor Value);
  TColor ButtonColor() const { return FButtonColor; }
  void SetButtonColor(TColor Value);
  TColor UpDownColor() const { return FUpDownColor; }
  void SetUpDownColor(TColor Value);
  // A number of the application's cursor table (0: the default cursor), shown over the scroll
  // bar from the next mouse move on.
  std::int16_t UpDownCursor() const { return FUpDownCursor; }
  void SetUpDownCursor(std::int16_t Value) { FUpDownCursor = Value; }
  TStringList& Items() { return FItems; }
  const TStringList& Items() const { return FItems; }
  void SetItems(const QStringList& Value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  TDragType ItemDrag() const { return FItemDrag; }
  void SetItemDrag(TDragType Value) { FItemDrag = Value; }
  bool ItemDelete() const { return FItemDelete; }
  void SetItemDelete(bool Value) { FItemDelete = Value; }
  TColor FontColor() const;
  void SetFontColor(TColor Value);
  // Rows for which this answers true are written in a dimmer colour (an entry whose file is not
  // there); none when it is not set.
  std::function<bool(int Index)> ItemDimmed;
  bool FocusKeys() const { return FFocusKeys; }
  void SetFocusKeys(bool Value) { FFocusKeys = Value; }
  // The colour of the focus mark; none: no mark is drawn.
  std::optional<TColor> FocusColor() const { return FFocusColor; }
  void SetFocusColor(std::optional<TColor> Value);
  // What assistive tools are told of the current item (its mark is a colour only).
  QString CurItemDescription = QStringLiteral("current item");

  // Raised when ItemIndex changes to an item.
  TNotifyEvent OnChange;
  // Raised after every click or key selection that hits an item.
  TNotifyEvent OnSelected;
  // Raised after each single-item move of a drag, once Items has changed; MovedFrom and MovedTo
  // tell the move.
  TNotifyEvent OnItemMove;
  TNotifyEvent OnDblClick;
  TKeyEvent OnKeyDown;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

  // The focus item: the item last clicked or reached by the keyboard; -1 for none. Change it
  // through SetItemIndex.
  int ItemIndex = -1;
  // One flag per position, kept only while MultiSelect is on. The flags belong to positions:
  // an owner that inserts, deletes or reorders items through Items moves or clears them itself.
  std::vector<bool> Selected;
  // The fixed end of a Shift range selection; -1 for none.
  int AnchorIndex = -1;
  // Set by the owner around a batch of item changes: item-list and CurIndex changes do not
  // repaint meanwhile. The owner then calls SetItemIndex and DrawItems once.
  bool Updating = false;
  int MovedFrom = 0;
  int MovedTo = 0;

  // The item whose row holds the client point, or -1 outside the list area or below the items.
  int ItemAtPos(int X, int Y) const;
  // Makes Value (-1 for none) the focus item and scrolls it into view; values below -1, past
  // the items or equal to the current one are ignored.
  void SetItemIndex(int Value);
  // Deletes the selected items (the focus item without MultiSelect), keeps CurIndex on its item
  // (-1 when it is deleted) and clears the focus item.
  void DeleteSelected();
  // Repaints the inside area, the visible rows and the scroll bar; the frame is left alone.
  void DrawItems();
  // Whether the item is selected: its flag with MultiSelect, else whether it is the focus item.
  bool ItemSelected(int Index) const;
  // The part of the item's row in view, in client coordinates; empty when it is out of view.
  QRect ItemRect(int Index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

  void Paint(QPainter& Canvas);
  void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void KeyDown(int& Key, Qt::KeyboardModifiers Shift);

 private:
  // Bounds with exclusive right and bottom edges when drawn, inclusive in hit tests.
  struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  };

  int RowHeight() const;
  bool IsSelected(int Index) const;
  void ClearSelection();
  void SelectItem(int Index, Qt::KeyboardModifiers Shift);
  void SetTopIndex(int Value);
  // ScrollRows' Direction, also kept in RepeatDir while a scroll button repeats: towards the
  // later items (the down button), towards the earlier ones (the up button), and RepeatDir's
  // value while no button is held.
  static constexpr std::uint8_t kScrollDown = 0;
  static constexpr std::uint8_t kScrollUp = 1;
  static constexpr std::uint8_t kScrollNone = 2;
  // ScrollRows' Rows for a page: as many rows as are in view.
  static constexpr std::uint8_t kScrollPage = 0;
  void ScrollRows(std::uint8_t Direction, std::uint8_t Rows);
  void ItemsChange();
  void DragItems(int Y);
  void MoveItem(int From, int To);
  void StartFreeDrag();
  // Tells assistive tools what changed.
  void NotifyAccessible(int Event, int Child = -1);

  // DrawItems in two halves: the layout (scroll bar shown or not, TopIndex clamped, scroll bar
  // geometry) happens at once, the drawing in the next paint of the area. False: nothing fits.
  bool LayoutItems();
  void DrawItemsOn(QPainter& Canvas);
  void DrawFocusMark(QPainter& Canvas);
  QRect ItemsArea() const;
  const QImage& FrameImage();

  // The scroll bar.
  void LayoutScrollBar();
  void DrawScrollBar(QPainter& Canvas);
  bool InUpBox(int X, int Y) const;
  bool InDownBox(int X, int Y) const;
  bool InTrackColumn(int X, int Y) const;
  void ScrollBarMouseDown(int X, int Y);
  void ScrollBarMouseMove(int X, int Y);
  void RepeatTimerTimer();
  void ShowCursorNumber(int Number);

  int PressedIndex = -1;
  bool ItemPressed = false;
  bool ItemDragging = false;
  bool SelectDone = true;
  bool ScrollBarVisible = false;
  std::uint8_t RepeatDir = kScrollNone;
  int VisibleRows = 0;
  int TrackTop = 0;
  int TrackBottom = 0;
  int TrackX = 0;
  TRect ThumbRect;
  bool ThumbDragging = false;
  int ThumbDragTop = 0;
  int ThumbDragY = 0;
  double ThumbScale = 0.0;
  std::uint8_t FrameMargin = 4;
  TRect ListRect;
  int TopIndex = 0;
  QTimer RepeatTimer;

  bool FCurItem = false;
  TColor FCurItemColor;
  int FCurIndex = 0;
  TStyle FStyle = sRound;
  TColor FInsideColor = Colors::clWhite;
  TColor FFrameColor = Colors::RGB(50, 119, 255);
  TColor FButtonColor = Colors::RGB(0, 0, 150);
  TColor FUpDownColor = Colors::RGB(200, 221, 255);
  std::int16_t FUpDownCursor = 0;
  TStringList FItems;
  bool FMultiSelect = false;
  TDragType FItemDrag = dtNon;
  bool FItemDelete = false;
  bool FFocusKeys = false;
  std::optional<TColor> FFocusColor;

  // Where a dtFree drag was armed (the first move after the press); the drag starts once the
  // pointer is 3 pixels away from it.
  std::optional<QPoint> FreeDragOrigin;
  // The focus item's position while a drag step moves items (MoveItem follows it).
  int NewIndex = -1;
  int ShownCursor = 0;

  // The frame composed off-screen, rebuilt only when size, style or frame colour change.
  QImage FrameCache;
  TStyle FrameCacheStyle = sRound;
  QRgb FrameCacheColor = 0;
};
