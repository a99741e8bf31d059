// SPDX-License-Identifier: GPL-3.0-or-later
// The button's construction, properties, toggle groups, painting and notifications; the mouse
// handling is in CoolButtonMouse.cpp.
#include "controls/CoolButton.h"

#include "controls/Accelerator.h"
#include "controls/ControlsAccessible.h"

#include <QAccessible>
#include <QKeySequence>
#include <QPainter>
#include <QShortcutEvent>

TCoolButton::TCoolButton(QWidget* parent)
    : QWidget(parent), GlyphRenderer(std::make_unique<TButtonGlyph>()) {
  setGeometry(0, 0, 25, 25);
  // Opaque: the parent is not repainted under the button (the face fills its own background).
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  // Hot tracking needs moves without a button held.
  setMouseTracking(true);
  GlyphRenderer->SetPalette(palette());
  GlyphRenderer->OnImageChange = [this] { GlyphImageChanged(); };
  SetNumGlyphs(4);
  InstallControlsAccessibility();
}

TCoolButton::~TCoolButton() {
  delete FocusMark.data();
}

void TCoolButton::SetAllowAllUp(bool value) {
  if (value == FAllowAllUp) return;
  FAllowAllUp = value;
  NotifyGroup();
}

void TCoolButton::SetGroupIndex(int value) {
  if (value == FGroupIndex) return;
  FGroupIndex = value;
  NotifyGroup();
}

void TCoolButton::SetDown(bool value) {
  if (FGroupIndex == 0) value = false;
  if (value == FDown) return;
  // Without AllowAllUp the down button of a group goes up only when a group mate goes down.
  if (FDown && !FAllowAllUp) return;
  FDown = value;
  if (QAccessible::isActive()) {
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
  }
  if (value) {
    if (FState == gsUp) update();
    FState = gsHot;
  } else {
    FState = gsUp;
    update();
  }
  if (value) NotifyGroup();
}

void TCoolButton::SetCaption(const QString& value) {
  if (value == FCaption) return;
  FCaption = value;
  UpdateAccelerator();
  update();
}

void TCoolButton::SetGlyph(const QImage& value) {
  GlyphRenderer->AssignGlyph(&value);
  update();
}

void TCoolButton::LoadGlyph(const QImage& value) {
  GlyphRenderer->LoadStrip(value);
}

void TCoolButton::SetLayout(TButtonLayout value) {
  if (value == FLayout) return;
  FLayout = value;
  update();
}

void TCoolButton::SetMargin(int value) {
  if (value == FMargin || value < -1) return;
  FMargin = value;
  update();
}

void TCoolButton::SetNumGlyphs(int value) {
  if (value > 4) value = 4;
  if (value == GlyphRenderer->NumGlyphs()) return;
  GlyphRenderer->SetNumGlyphs(value);
  update();
}

void TCoolButton::SetSpacing(int value) {
  if (value == FSpacing) return;
  FSpacing = value;
  update();
}

void TCoolButton::Click() {
  Q_EMIT OnClick(this);
}

void TCoolButton::Loaded() {
  GlyphRenderer->StateImage(isEnabled() ? gsUp : gsDisabled);
}

bool TCoolButton::DialogChar(QChar ch) {
  if (!IsAccel(ch, FCaption) || !isEnabled()) return false;
  Click();
  return true;
}

void TCoolButton::NotifyGroup() {
  if (FGroupIndex == 0 || parentWidget() == nullptr) return;
  // Every sibling has taken the news before the setter that called this returns.
  const QObjectList siblings = parentWidget()->children();
  for (QObject* child : siblings)
    if (auto* button = qobject_cast<TCoolButton*>(child)) button->GroupPressed(FGroupIndex, this);
}

void TCoolButton::GroupPressed(int group, TCoolButton* sender) {
  if (group != FGroupIndex || sender == this || sender == nullptr) return;
  if (sender->FDown && FDown) {
    FDown = false;
    FState = gsUp;
    update();
  }
  FAllowAllUp = sender->FAllowAllUp;
}

void TCoolButton::GlyphImageChanged() {
  update();
}

void TCoolButton::EnabledChanged() {
  GlyphRenderer->StateImage(isEnabled() ? gsUp : gsDisabled);
  RefreshHotState();
  update();
}

void TCoolButton::SysColorChange() {
  GlyphRenderer->SetPalette(palette());
  GlyphRenderer->DropStateImages();
  GlyphRenderer->StateImage(FState);
}

void TCoolButton::UpdateAccelerator() {
  if (AccelShortcut != 0) releaseShortcut(AccelShortcut);
  AccelShortcut = 0;
  // The accelerator is typed with Alt, as Qt's mnemonics are.
  const QKeySequence mnemonic = QKeySequence::mnemonic(FCaption);
  if (!mnemonic.isEmpty()) AccelShortcut = grabShortcut(mnemonic);
}

bool TCoolButton::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut) {
    const int id = static_cast<QShortcutEvent*>(event)->shortcutId();
    if (id == AccelShortcut && DialogChar(AcceleratorOf(FCaption))) return true;
    if (id != 0 && id == KeyShortcut) {
      Press();
      return true;
    }
  }
  return QWidget::event(event);
}

void TCoolButton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  switch (event->type()) {
    case QEvent::EnabledChange:
      EnabledChanged();
      break;
    case QEvent::FontChange:
      update();
      break;
    case QEvent::PaletteChange:
      SysColorChange();
      break;
    default:
      break;
  }
}

void TCoolButton::paintEvent(QPaintEvent*) {
  if (!isEnabled())
    FState = gsDisabled;
  else if (!FOverGlyph)
    FState = gsUp;
  else if (FState != gsPressed)
    FState = gsHot;

  QPainter canvas(this);
  // The button claims to be opaque, so it lays the parent's colour under the transparent parts of
  // the picture itself.
  const QWidget* under = parentWidget() != nullptr ? parentWidget() : this;
  canvas.fillRect(rect(), under->palette().color(under->backgroundRole()));
  canvas.setFont(font());
  canvas.setPen(palette().color(foregroundRole()));
  GlyphRenderer->DrawFace(canvas, rect(), FCaption, FLayout, FMargin, FSpacing, FState);
}
