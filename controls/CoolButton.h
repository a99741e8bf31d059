// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controls/ButtonGlyph.h"

#include "desktop/Colors.h"

#include <QKeySequence>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

// A picture button: its face is one of four frames of a horizontal strip (up, disabled, pressed,
// hot), with an optional caption beside, above or below the picture. A button with a GroupIndex
// toggles (Down); the buttons of one group on the same parent release each other, and
// AllowAllUp, shared by the whole group, lets the last one be released too. The face never shows
// Down.
//
// Keys: the caption's accelerator (with Alt), and a key of its own (ShortcutKey) while its
// window is active. It takes no focus unless its owner gives it a focus policy; then Space and
// Enter press it while it has the focus, and the focus is marked by a dotted line in FocusColor
// just below the button, on its parent (the face keeps its size and look).
class TCoolButton : public QWidget {
  Q_OBJECT

 public:
  explicit TCoolButton(QWidget* parent = nullptr);
  ~TCoolButton() override;

  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int value);
  bool Down() const { return FDown; }
  void SetDown(bool value);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& value);
  // The strip itself.
  const QImage& Glyph() const { return GlyphRenderer->StripBitmap(); }
  // Assigns a new strip: the frame count follows its shape (see TButtonGlyph::AssignGlyph).
  void SetGlyph(const QImage& value);
  // Replaces the strip's contents in place, as a form's stored picture is loaded: the frame
  // count stays as it is.
  void LoadGlyph(const QImage& value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout value);
  int Margin() const { return FMargin; }
  // Values below -1 are ignored; -1 centres picture and caption together.
  void SetMargin(int value);
  int NumGlyphs() const { return GlyphRenderer->NumGlyphs(); }
  // Values above 4 become 4.
  void SetNumGlyphs(int value);
  int Spacing() const { return FSpacing; }
  // -1 spaces picture and caption automatically.
  void SetSpacing(int value);

  TButtonGlyph& Renderer() const { return *GlyphRenderer; }
  TGlyphState State() const { return FState; }
  bool OverGlyph() const { return FOverGlyph; }
  bool Pressing() const { return FPressing; }

  // Raises OnClick.
  void Click();
  // What a click with the mouse does: a toggle changes its Down first; then OnClick. Nothing for
  // a disabled button.
  void Press();
  // A key of the button's own that presses it while its window is active; none when empty.
  QKeySequence ShortcutKey() const { return FShortcutKey; }
  void SetShortcutKey(const QKeySequence& value);
  // The colour of the focus mark; none: no mark is drawn.
  std::optional<TColor> FocusColor() const { return FFocusColor; }
  void SetFocusColor(std::optional<TColor> value);
  // Where the focus mark is drawn, in the parent's coordinates: the row below the button.
  QRect FocusMarkRect() const;
  // After the owner has set the stored properties: builds the face for the enabled state.
  void Loaded();
  // The accelerator character: clicks an enabled button whose caption has it; answers whether
  // the character was taken.
  bool DialogChar(QChar ch);
  // A button of the group went down, or changed its group or AllowAllUp.
  void GroupPressed(int group, TCoolButton* sender);

 Q_SIGNALS:
  void OnClick(QObject* Sender);
  // Raised on a double click while the button is down.
  void OnDblClick(QObject* Sender);
  void OnMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                   int Y);
  void OnMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
  void OnMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                 int Y);

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowFocusMark();
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void MouseMove(Qt::KeyboardModifiers shift, QPoint screenPos, int x, int y);
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void MouseLeft();
  // Whether (x, y) counts as on the button for a press in progress: the row just below the
  // bottom edge does, the column just right of the right edge does not.
  bool InsideForRelease(int x, int y) const;
  bool IsUnder(QPoint screenPos) const;
  void RefreshHotState();
  void NotifyGroup();
  void GlyphImageChanged();
  void EnabledChanged();
  void SysColorChange();
  void UpdateAccelerator();

  int FGroupIndex = 0;
  std::unique_ptr<TButtonGlyph> GlyphRenderer;
  bool FDown = false;
  bool FPressing = false;
  bool FAllowAllUp = false;
  TButtonLayout FLayout = blGlyphLeft;
  int FSpacing = 4;
  int FMargin = -1;
  bool FOverGlyph = false;
  TGlyphState FState = gsUp;
  QString FCaption;
  int AccelShortcut = 0;
  QKeySequence FShortcutKey;
  int KeyShortcut = 0;
  std::optional<TColor> FFocusColor;
  // Lives on the parent, beside the button; made when first needed.
  QPointer<QWidget> FocusMark;
};
