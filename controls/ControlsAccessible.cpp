// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ControlsAccessible.h"

#include "controls/ColorBoxs.h"
#include "controls/CoolButton.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QVariant>

namespace {

// "Save && E&xit" becomes "Save \x01 E&xit", then "Save \x01 Exit", then "Save & Exit". The
// doubled ones must be hidden first, as the removal below would take both of their characters.
QString WithoutAccelerator(QString caption) {
  // "&&" is a plain '&'; a single '&' only marks the accelerator.
  caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  caption.remove(QLatin1Char('&'));
  caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return caption;
}

// Keeps no copy of the button's properties: every answer is read from the button when asked, so a
// changed caption, key or group needs no refresh here.
class TCoolButtonAccessible final : public QAccessibleWidget {
 public:
  explicit TCoolButtonAccessible(TCoolButton* button)
      : QAccessibleWidget(button, QAccessible::Button) {}

  // The static cast holds because the constructor accepts only a TCoolButton.
  TCoolButton* Button() const { return static_cast<TCoolButton*>(widget()); }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: {
        const QString name = Button()->accessibleName();
        // An accessible name set by the owner is passed on as it stands, '&' included; only the
        // caption is stripped.
        return name.isEmpty() ? WithoutAccelerator(Button()->Caption()) : name;
      }
      case QAccessible::Accelerator:
        return Button()->ShortcutKey().toString(QKeySequence::NativeText);
      default:
        return QAccessibleWidget::text(t);
    }
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // Group 0 marks a plain push button. SetDown forces Down to false for it, so a checked state
    // would mean nothing there.
    if (Button()->GroupIndex() != 0) {
      s.checkable = true;
      s.checked = Button()->Down();
    }
    // Follows the mouse only: Press() does not set Pressing, so a press by key or by doAction
    // never shows here.
    s.pressed = Button()->Pressing();
    return s;
  }

  QStringList actionNames() const override {
    QStringList names{pressAction()};
    if (Button()->GroupIndex() != 0) names << toggleAction();
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    // Both actions take the same path as a mouse click: Press() ignores a disabled button, flips
    // Down if there is a group, then raises OnClick. With AllowAllUp off, a button that is down
    // stays down but still raises OnClick.
    if (action == pressAction() || action == toggleAction())
      Button()->Press();
    else
      QAccessibleWidget::doAction(action);
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == pressAction() && !Button()->ShortcutKey().isEmpty())
      return {Button()->ShortcutKey().toString(QKeySequence::NativeText)};
    return QAccessibleWidget::keyBindingsForAction(action);
  }
};

// One row of the list box. Rows have no object of their own: each answers for its position.
class TListRowAccessible final : public QAccessibleInterface {
 public:
  TListRowAccessible(TColorListBox* list, int row) : list_(list), row_(row) {}

  // The interface stands for a position, not an item, and can outlive both list and row. With 4
  // items row 4 is invalid; it becomes valid again once a fifth is added. Methods that read the
  // row check this first.
  bool isValid() const override {
    return !list_.isNull() && row_ >= 0 && row_ < list_->Items().Count();
  }
  // With no QObject behind it, Qt cannot find or free this interface through an object; it is
  // reached by the id that the list's child() registers.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(list_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    switch (t) {
      case QAccessible::Name:
        return list_->Items()[row_];
      case QAccessible::Description:
        // The list keeps one description, that of its current item, so other rows answer with an
        // empty string.
        return list_->CurItem() && row_ == list_->CurIndex() ? list_->CurItemDescription
                                                             : QString();
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    const QRect row = list_->ItemRect(row_);
    // An empty rectangle is returned as such instead of being mapped to a screen position; state()
    // reports the same case as offscreen.
    return row.isEmpty() ? QRect() : QRect(list_->mapToGlobal(row.topLeft()), row.size());
  }

  QAccessible::Role role() const override { return QAccessible::ListItem; }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.focusable = list_->focusPolicy() != Qt::NoFocus;
    // With multiple selection each row has its own flag; otherwise ItemIndex alone is the
    // selection.
    s.selected = list_->MultiSelect() ? list_->ItemSelected(row_) : row_ == list_->ItemIndex;
    s.focused = list_->hasFocus() && row_ == list_->ItemIndex;
    // Active goes by CurIndex while focused goes by ItemIndex, so the two flags can sit on
    // different rows.
    s.active = list_->CurItem() && row_ == list_->CurIndex();
    if (list_->ItemRect(row_).isEmpty()) s.offscreen = true;
    if (!list_->isEnabled()) s.disabled = true;
    return s;
  }

 private:
  QPointer<TColorListBox> list_;
  int row_;
};

class TColorListBoxAccessible final : public QAccessibleWidget {
 public:
  explicit TColorListBoxAccessible(TColorListBox* list)
      : QAccessibleWidget(list, QAccessible::List) {}
  // The rows belong to no QObject, so they are freed here, by id, which also takes them out of
  // Qt's registry.
  ~TColorListBoxAccessible() override {
    for (QAccessible::Id id : std::as_const(rows_))
      QAccessible::deleteAccessibleInterface(id);
  }
  // A copy would hold the same ids and delete the rows a second time.
  TColorListBoxAccessible(const TColorListBoxAccessible&) = delete;
  TColorListBoxAccessible& operator=(const TColorListBoxAccessible&) = delete;

  TColorListBox* List() const { return static_cast<TColorListBox*>(widget()); }

  int childCount() const override { return List()->Items().Count(); }

  // Makes a row's interface on first request and hands out the same one afterwards, so its id
  // stays stable for assistive tools. The range check comes before the cache lookup: when a list
  // shrinks from 10 items to 6, row 8 stays cached but is refused until the list grows back.
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (const auto found = rows_.constFind(index); found != rows_.constEnd())
      return QAccessible::accessibleInterface(*found);
    auto* row = new TListRowAccessible(List(), index);
    rows_.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    // Searches the cache by value, so the time grows with the rows made so far. An interface that
    // is not a row here gives -1, and so does a cached row past the present end.
    const int index = rows_.key(id, -1);
    return index < childCount() ? index : -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint at = List()->mapFromGlobal(QPoint(x, y));
    // Qt passes screen coordinates, hence the mapping. A position without a row needs no test of
    // its own, since child() turns an index out of range into null.
    return child(List()->ItemAtPos(at.x(), at.y()));
  }

  QAccessibleInterface* focusChild() const override {
    return List()->hasFocus() ? child(List()->ItemIndex) : nullptr;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (List()->MultiSelect()) {
      s.multiSelectable = true;
      s.extSelectable = true;
    }
    return s;
  }

  // The current item's text, as the list's value.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      const int current = List()->CurIndex();
      // An index outside the items gives an empty value instead of reading past the list.
      return List()->CurItem() && current >= 0 && current < childCount() ? List()->Items()[current]
                                                                         : QString();
    }
    return QAccessibleWidget::text(t);
  }

 private:
  // The registered row interfaces by position; the cache owns them until this goes.
  mutable QHash<int, QAccessible::Id> rows_;
};

// Where SetAccessibleRole keeps a widget's role: it goes with the widget.
constexpr char kRoleProperty[] = "velmoraAccessibleRole";

// Qt calls this with the object's class name and then with those of its base classes. Null means
// "not ours" and lets Qt go on to its other factories, so ordinary widgets keep their usual
// interfaces.
QAccessibleInterface* ControlsFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("TCoolButton"))
    if (auto* button = qobject_cast<TCoolButton*>(object)) return new TCoolButtonAccessible(button);
  if (className == QLatin1String("TColorListBox"))
    if (auto* list = qobject_cast<TColorListBox*>(object)) return new TColorListBoxAccessible(list);
  if (auto* widget = qobject_cast<QWidget*>(object)) {
    const QVariant role = widget->property(kRoleProperty);
    // A widget never given a role has no such property and yields an invalid variant; a stored
    // role of 0 still counts as set.
    if (role.isValid())
      return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
  }
  return nullptr;
}

}  // namespace

void InstallControlsAccessibility() {
  // The initialiser of a local static runs on the first call only, so each control's constructor
  // can call this freely.
  static const bool installed = [] {
    QAccessible::installFactory(ControlsFactory);
    return true;
  }();
  (void)installed;
}

void SetAccessibleRole(QWidget* widget, QAccessible::Role role) {
  // Installed here too, because the property is read only by the factory and a program may set a
  // role before it makes any control.
  InstallControlsAccessibility();
  widget->setProperty(kRoleProperty, static_cast<int>(role));
}
