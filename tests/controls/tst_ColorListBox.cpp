// SPDX-License-Identifier: GPL-3.0-or-later
// The colour list box's selection by mouse and keys, moving items by dragging, and deletion,
// driven by real mouse and key events on a shown list.
#include "ColorListBoxFixture.h"

#include <QTest>

namespace {

// Steps, separated by spaces: "3" click item 3 (in view), "s3" Shift-click, "c3" Ctrl-click, "x"
// click below the items, "Dn" / "Up" arrow keys (with "s" before for Shift), "^A" Ctrl+A.
void Run(ListBoxFixture& f, const QString& steps) {
  // Skipping empty parts makes an empty string a valid script that does nothing, which the
  // "nothing selected" deletion case uses.
  for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (step == QStringLiteral("^A")) {
      QTest::keyClick(f.box, Qt::Key_A, Qt::ControlModifier);
    } else if (step.endsWith(QStringLiteral("Dn")) || step.endsWith(QStringLiteral("Up"))) {
      // Arrow steps must be recognised before the click branch: "sDn" also starts with "s", and
      // there "Dn" would convert to 0 and Shift-click item 0.
      const auto key = step.endsWith(QStringLiteral("Dn")) ? Qt::Key_Down : Qt::Key_Up;
      QTest::keyClick(f.box, key,
                      step.startsWith(QLatin1Char('s')) ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (step.startsWith(QLatin1Char('r'))) {
      // A step such as "r5" right-clicks item 5.
      QTest::mouseClick(f.box, Qt::RightButton, {}, f.ItemPoint(step.mid(1).toInt()));
    } else if (step == QStringLiteral("x")) {
      // Row count would be the first empty row; one more leaves a blank row between the click and
      // the last item.
      QTest::mouseClick(f.box, Qt::LeftButton, {}, f.RowPoint(f.box->Items().Count() + 1));
    } else {
      Qt::KeyboardModifiers mods;
      QString row = step;
      if (step.startsWith(QLatin1Char('s'))) mods = Qt::ShiftModifier;
      if (step.startsWith(QLatin1Char('c'))) mods = Qt::ControlModifier;
      // Only a step with a modifier carries a letter to strip: "c5" becomes "5", while "5" is used
      // whole.
      if (mods) row = step.mid(1);
      // The point is worked out from the current top row at each step, so a script still hits the
      // right item after the list has scrolled, provided the item is in view.
      QTest::mouseClick(f.box, Qt::LeftButton, mods, f.ItemPoint(row.toInt()));
    }
  }
}

// An empty text gives an empty list, not a list with one empty entry, so it equals a log without
// events.
QStringList Log(const char* text) {
  return QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Turns item numbers into the "i0", "i1" texts the fixture fills the list with, so an expected
// order can be written as numbers.
QStringList Order(const QList<int>& numbers) {
  QStringList result;
  for (int n : numbers)
    result << QStringLiteral("i%1").arg(n);
  return result;
}

}  // namespace

// Each test builds its own ListBoxFixture, so selection, scroll position and log never carry over
// from one case to the next.
class ColorListBoxTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void selection_data() {
    QTest::addColumn<bool>("multi");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("itemIndex");
    // The fixed end of a Shift range; itemIndex is the end that moves.
    QTest::addColumn<int>("anchor");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("click") << true << 8 << "3" << QList<int>{3} << 3 << 3 << Log("change,selected");
    QTest::newRow("click moves") << true << 8 << "3 5" << QList<int>{5} << 5 << 5
                                 << Log("change,selected,change,selected");
    QTest::newRow("shift-click down") << true << 8 << "2 s5" << QList<int>{2, 3, 4, 5} << 5 << 2
                                      << Log("change,selected,change,selected");
    QTest::newRow("shift-click up") << true << 8 << "5 s2" << QList<int>{2, 3, 4, 5} << 2 << 5
                                    << Log("change,selected,change,selected");
    // The second Shift-click measures again from anchor 2, so 4 and 5 drop out of the earlier
    // range 2 to 5.
    QTest::newRow("shift range replaces") << true << 8 << "2 s5 s3" << QList<int>{2, 3} << 3 << 2
                                          << Log("change,selected,change,selected,change,selected");
    QTest::newRow("ctrl-click adds") << true << 8 << "2 c5" << QList<int>{2, 5} << 5 << 2
                                     << Log("change,selected,change,selected");
    // With nothing left selected, both the index and the anchor go to -1. The second click reports
    // "selected" without "change".
    QTest::newRow("ctrl-click the only one")
        << true << 8 << "3 c3" << QList<int>{} << -1 << -1 << Log("change,selected,selected");
    // Deselecting 6 hands index and anchor to the first item still selected, here 2, again without
    // a "change".
    QTest::newRow("ctrl-click one of several")
        << true << 8 << "2 c4 c6 c6" << QList<int>{2, 4} << 2 << 2
        << Log("change,selected,change,selected,change,selected,selected");
    // The anchor itself goes, so the first of the remaining 4 and 6 takes over both roles.
    QTest::newRow("ctrl-click the anchor")
        << true << 8 << "2 c4 c6 c2" << QList<int>{4, 6} << 4 << 4
        << Log("change,selected,change,selected,change,selected,selected");
    // The last click reports only "selected", although the index goes from 5 to 3 and the range
    // shrinks to one item.
    QTest::newRow("press selected, release") << true << 8 << "2 s5 3" << QList<int>{3} << 3 << 3
                                             << Log("change,selected,change,selected,selected");
    // The selection and the index are cleared without an event, but the anchor stays at 2.
    QTest::newRow("click below the items")
        << true << 5 << "2 x" << QList<int>{} << -1 << 2 << Log("change,selected");
    QTest::newRow("right-click selects nothing")
        << true << 8 << "2 r5" << QList<int>{2} << 2 << 2 << Log("change,selected");
    // In single mode the Ctrl key makes no difference, and the choice shows only in ItemIndex: the
    // Selected flags stay unset.
    QTest::newRow("single: ctrl-click moves") << false << 8 << "2 c5" << QList<int>{} << 5 << -1
                                              << Log("change,selected,change,selected");
    QTest::newRow("down from none")
        << true << 8 << "Dn" << QList<int>{0} << 0 << 0 << Log("change,selected");
    // The index cannot go past 4, so the key reports "selected" but no "change".
    QTest::newRow("down at the end")
        << true << 5 << "4 Dn" << QList<int>{4} << 4 << 4 << Log("change,selected,selected");
    QTest::newRow("up at the top")
        << true << 5 << "0 Up" << QList<int>{0} << 0 << 0 << Log("change,selected,selected");
    QTest::newRow("shift+down extends") << true << 8 << "2 sDn sDn" << QList<int>{2, 3, 4} << 4 << 2
                                        << Log("change,selected,change,selected,change,selected");
    // The range has grown to 2 to 4 with the index on 4. Up without Shift goes to 3, selects it
    // alone and makes it the new anchor.
    QTest::newRow("up drops the range") << true << 8 << "2 sDn sDn Up" << QList<int>{3} << 3 << 3
                                        << Log("change,selected,change,selected,change,selected,"
                                               "change,selected");
    // Selecting everything puts the anchor on the first item and the index on the last.
    QTest::newRow("ctrl+a") << true << 5 << "1 ^A" << QList<int>{0, 1, 2, 3, 4} << 4 << 0
                            << Log("change,selected,change,selected");
    // Index and anchor move as in multi mode, but no flags are set.
    QTest::newRow("single: ctrl+a")
        << false << 5 << "1 ^A" << QList<int>{} << 4 << 0 << Log("change,selected,change,selected");
    QTest::newRow("empty list") << true << 0 << "Dn Up x ^A" << QList<int>{} << -1 << 0
                                << QStringList();
  }

  void selection() {
    QFETCH(bool, multi);
    QFETCH(int, count);
    QFETCH(QString, steps);
    ListBoxFixture f(count);
    f.box->SetMultiSelect(multi);
    Run(f, steps);
    // QTEST compares with the data column of the given name, which is why the expected columns are
    // not fetched above.
    QTEST(f.SelectedPositions(), "selected");
    QTEST(f.box->ItemIndex, "itemIndex");
    QTEST(f.box->AnchorIndex, "anchor");
    QTEST(f.log, "log");
  }

  // The deselecting Ctrl-click moves the focus quietly: the view does not follow it.
  void quietFocusDoesNotScroll() {
    ListBoxFixture f(40);
    f.box->SetMultiSelect(true);
    Run(f, QStringLiteral("1"));
    // Twelve Shift+Down steps from item 1 select 1 to 13 and scroll the view.
    for (int i = 0; i < 12; ++i)
      QTest::keyClick(f.box, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(f.box->ItemIndex, 13);
    const int top = f.Probe().TopIndex();
    // Item 1 must be out of view here; otherwise the unchanged top row at the end would prove
    // nothing.
    QVERIFY(top > 1);
    // Row 13 - top shows item 13. Deselecting it sends the index back to 1, the first item still
    // selected.
    QTest::mouseClick(f.box, Qt::LeftButton, Qt::ControlModifier, f.RowPoint(13 - top));
    QCOMPARE(f.box->ItemIndex, 1);
    QCOMPARE(f.Probe().TopIndex(), top);
  }

  void drag_data() {
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("select");
    // The current mark is separate from the selection and from ItemIndex; it must follow its item
    // when others move past it.
    QTest::addColumn<int>("cur");
    QTest::addColumn<int>("press");
    // Items the pointer moves over, one event each; -1: above the list area.
    QTest::addColumn<QList<int>>("rows");
    // Original item numbers, listed by final position.
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("curAfter");
    QTest::addColumn<int>("pressedAfter");

    const QList<int> same{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Moving up starts with the topmost selected item: 2>1, then 5>4. All moves of one step share
    // a single "change". The current item 1 is pushed down to position 2.
    QTest::newRow("2 and 5 up") << true << "2 c5" << 1 << 2 << QList<int>{1}
                                << QList<int>{0, 2, 1, 3, 5, 4, 6, 7, 8, 9} << QList<int>{1, 4}
                                << Log("move 2>1,move 5>4,change") << 2 << 1;
    // Moving down starts with the lowest selected item, 5>6 before 2>3, the mirror of the upward
    // order.
    QTest::newRow("2 and 5 down") << true << "2 c5" << 5 << 5 << QList<int>{6}
                                  << QList<int>{0, 1, 3, 2, 4, 6, 5, 7, 8, 9} << QList<int>{3, 6}
                                  << Log("move 5>6,move 2>3,change") << 6 << 6;
    // The first step leaves item 3 at position 3; in the second, 4>3 pushes it to position 4, so
    // the current mark ends there.
    QTest::newRow("2 and 5 up twice")
        << true << "2 c5" << 3 << 2 << QList<int>{1, 0} << QList<int>{2, 0, 1, 5, 3, 4, 6, 7, 8, 9}
        << QList<int>{0, 3} << Log("move 2>1,move 5>4,change,move 1>0,move 4>3,change") << 4 << 0;
    // Item 0 has no room above it, so the whole selection stays, including item 3, and the pressed
    // index stays with it.
    QTest::newRow("block at the top") << true << "0 c3" << 7 << 3 << QList<int>{2, 1} << same
                                      << QList<int>{0, 3} << QStringList() << 7 << 3;
    QTest::newRow("block at the bottom") << true << "9 c6" << 7 << 6 << QList<int>{7, 8} << same
                                         << QList<int>{6, 9} << QStringList() << 7 << 6;
    // A single item jumps straight to the row under the pointer, with one move 2>5 instead of
    // three. Item 4 closes up to position 3 and takes the current mark along.
    QTest::newRow("single item, three down")
        << false << "2" << 4 << 2 << QList<int>{5} << QList<int>{0, 1, 3, 4, 5, 2, 6, 7, 8, 9}
        << QList<int>{} << Log("selected,move 2>5,change") << 3 << 5;
    // Each pointer event above the list moves the item by one position. The third finds it already
    // at the top and reports nothing.
    QTest::newRow("above the list, one per move")
        << false << "2" << 0 << 2 << QList<int>{-1, -1, -1}
        << QList<int>{2, 0, 1, 3, 4, 5, 6, 7, 8, 9} << QList<int>{}
        << Log("selected,move 2>1,change,move 1>0,change") << 1 << 0;
  }

  void drag() {
    QFETCH(bool, multi);
    QFETCH(QString, select);
    QFETCH(int, cur);
    QFETCH(int, press);
    QFETCH(QList<int>, rows);
    ListBoxFixture f(10);
    f.box->SetMultiSelect(multi);
    f.box->SetCurIndex(cur);
    Run(f, select);
    // Drops the events of the preparing clicks, so the expected log starts with the press.
    f.log.clear();
    // Remembers the item's text, because its position may change during the drag.
    const QString current = f.box->Items()[cur];

    QTest::mousePress(f.box, Qt::LeftButton, {}, f.ItemPoint(press));
    int above = 0;
    for (int row : rows) {
      // Above the list: the pointer leaves the area by one pixel more each time.
      QPoint at = f.ItemPoint(row);
      if (row < 0) at.setY(f.Probe().ListTop() - 3 - above++);
      QTest::mouseMove(f.box, at);
    }
    // Read before the release, while the drag is still going on: the pressed index has to follow
    // the moved item.
    QTEST(f.Probe().PressedIndex(), "pressedAfter");
    // The release is away from the last row visited and must not move anything further.
    QTest::mouseRelease(f.box, Qt::LeftButton, {}, QPoint(20, 0));

    QFETCH(QList<int>, order);
    QCOMPARE(f.Items(), Order(order));
    QTEST(f.SelectedPositions(), "selected");
    QTEST(f.log, "log");
    QTEST(f.box->CurIndex(), "curAfter");
    // The current mark stays on its item.
    QCOMPARE(f.box->Items()[f.box->CurIndex()], current);
  }

  // The owner sees the double click first; the second press then selects as a press does.
  void doubleClick() {
    ListBoxFixture f(10);
    f.box->OnDblClick = [&f](TColorListBox* sender) {
      f.log << QStringLiteral("dblclick %1").arg(sender->ItemIndex);
    };
    // As the window system delivers one: press, release, double click, release.
    QTest::mouseClick(f.box, Qt::LeftButton, {}, f.ItemPoint(4));
    QTest::mouseDClick(f.box, Qt::LeftButton, {}, f.ItemPoint(4));
    QTest::mouseRelease(f.box, Qt::LeftButton, {}, f.ItemPoint(4));
    // The second press finds item 4 already chosen, so it adds "selected" without another
    // "change".
    QCOMPARE(f.log, Log("change,selected,dblclick 4,selected"));
    QCOMPARE(f.parent.focusWidget(), f.box);
  }

  void dragNeedsItemDrag() {
    ListBoxFixture f(10);
    // The fixture switches item dragging on, so it has to be switched off here.
    f.box->SetItemDrag(TColorListBox::dtNon);
    QTest::mousePress(f.box, Qt::LeftButton, {}, f.RowPoint(2));
    QTest::mouseMove(f.box, f.RowPoint(5));
    QTest::mouseRelease(f.box, Qt::LeftButton, {}, f.RowPoint(5));
    QCOMPARE(f.Items(), Order({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QCOMPARE(f.log, Log("change,selected"));
  }

  void deleteSelected_data() {
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("select");
    QTest::addColumn<int>("cur");
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<int>("curAfter");

    // Two deleted items lay above position 7, so the mark moves to 5 and stays on item 7.
    QTest::newRow("current below moves down")
        << true << "2 c5" << 7 << QList<int>{0, 1, 3, 4, 6, 7, 8, 9} << 5;
    QTest::newRow("current deleted")
        << true << "2 c5" << 5 << QList<int>{0, 1, 3, 4, 6, 7, 8, 9} << -1;
    QTest::newRow("current above stays")
        << true << "2 s4" << 1 << QList<int>{0, 1, 5, 6, 7, 8, 9} << 1;
    // A position beyond the list is reduced the same way, 12 - 2 = 10, and is not limited to the
    // eight items left.
    QTest::newRow("current past the end")
        << true << "8 s9" << 12 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << 10;
    // Position 7 is kept although an item above it went, so the mark is now on item 8.
    QTest::newRow("single: current not adjusted")
        << false << "3" << 7 << QList<int>{0, 1, 2, 4, 5, 6, 7, 8, 9} << 7;
    QTest::newRow("nothing selected")
        << true << "" << 7 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << 7;
  }

  void deleteSelected() {
    QFETCH(bool, multi);
    QFETCH(QString, select);
    QFETCH(int, cur);
    ListBoxFixture f(10);
    f.box->SetMultiSelect(multi);
    f.box->SetCurIndex(cur);
    Run(f, select);
    f.box->DeleteSelected();
    QFETCH(QList<int>, left);
    QCOMPARE(f.Items(), Order(left));
    QTEST(f.box->CurIndex(), "curAfter");
    // Holds in every case, even when there was nothing to delete.
    QCOMPARE(f.box->ItemIndex, -1);
    QVERIFY(f.SelectedPositions().isEmpty());
    // In multi mode there must be exactly one flag per remaining item, since flags are looked up
    // by position.
    if (multi) QCOMPARE(f.box->Selected.size(), static_cast<std::size_t>(f.Items().size()));
  }

  void deleteKey() {
    ListBoxFixture f(10);
    f.box->SetMultiSelect(true);
    QStringList keys;
    // The handler only records the key and leaves it unchanged, so the control may still act on
    // it.
    f.box->OnKeyDown = [&keys](TColorListBox*, int& key, Qt::KeyboardModifiers) {
      keys << QString::number(key, 16);
    };
    Run(f, QStringLiteral("2 c5"));
    QTest::keyClick(f.box, Qt::Key_Delete);
    QCOMPARE(f.Items().size(), 10);  // ItemDelete is off: the owner handles the key
    f.box->SetItemDelete(true);
    QTest::keyClick(f.box, Qt::Key_Delete);
    QCOMPARE(f.Items(), Order({0, 1, 3, 4, 6, 7, 8, 9}));
    const QString del = QString::number(Qt::Key_Delete, 16);
    // The handler sees the key both times, also when the control does the deleting. The extra
    // parentheses keep the macro from splitting the braces at the comma.
    QCOMPARE(keys, (QStringList{del, del}));
  }

  // A key handler that clears the key keeps the control from acting on it.
  void keyHandlerSuppresses() {
    ListBoxFixture f(10);
    f.box->OnKeyDown = [](TColorListBox*, int& key, Qt::KeyboardModifiers) {
      // The key is passed by reference; setting it to 0 tells the control that it has been dealt
      // with.
      if (key == Qt::Key_Down) key = 0;
    };
    QTest::keyClick(f.box, Qt::Key_Down);
    QCOMPARE(f.box->ItemIndex, -1);
    // Up is left alone by the handler and still works, going from no item to item 0.
    QTest::keyClick(f.box, Qt::Key_Up);
    QCOMPARE(f.box->ItemIndex, 0);
  }

  void itemsChanges() {
    ListBoxFixture f(10);
    f.box->SetMultiSelect(true);
    Run(f, QStringLiteral("3 s5"));
    // Flags belong to positions: appending keeps them, new positions are unselected.
    f.box->Items().Add(QStringLiteral("new"));
    QCOMPARE(f.box->Selected.size(), std::size_t{11});
    QCOMPARE(f.SelectedPositions(), (QList<int>{3, 4, 5}));
    f.log.clear();
    // Emptying the list resets index, view and flags together, and none of this is reported as an
    // event.
    f.box->Items().Clear();
    QCOMPARE(f.box->ItemIndex, -1);
    QCOMPARE(f.Probe().TopIndex(), 0);
    QVERIFY(f.box->Selected.empty());
    QVERIFY(f.log.isEmpty());
  }

  void setItemIndex() {
    ListBoxFixture f(30);
    f.box->SetMultiSelect(true);
    f.box->SetItemIndex(20);
    // Setting the index from code reports "change" but not "selected".
    QCOMPARE(f.log, Log("change"));
    // Scrolled so that the item is the last whole row.
    QCOMPARE(f.Probe().TopIndex(), 20 - f.Probe().VisibleRows() + 1);
    // None of these three calls does anything: 20 is already the index, 30 is one past the last
    // item, and -2 is below -1, the value for no item.
    f.box->SetItemIndex(20);
    f.box->SetItemIndex(30);
    f.box->SetItemIndex(-2);
    QCOMPARE(f.log, Log("change"));
    f.box->SetItemIndex(4);
    // Item 4 lay above the view, so it becomes the top row.
    QCOMPARE(f.Probe().TopIndex(), 4);
    // Setting an index adds its flag and leaves that of 20 alone.
    QCOMPARE(f.SelectedPositions(), (QList<int>{4, 20}));
    f.box->SetItemIndex(-1);
    // The two changes are those for 20 and 4; going to -1 clears all flags silently.
    QCOMPARE(f.log, Log("change,change"));
    QVERIFY(f.SelectedPositions().isEmpty());
  }

  void multiSelectSwitch() {
    ListBoxFixture f(10);
    Run(f, QStringLiteral("4"));
    f.box->SetMultiSelect(true);
    // Switching to multi mode turns the single choice into the selection and the anchor, so the
    // Shift-click below has a start for its range.
    QCOMPARE(f.SelectedPositions(), QList<int>{4});
    QCOMPARE(f.box->AnchorIndex, 4);
    Run(f, QStringLiteral("s6"));
    f.box->SetMultiSelect(false);
    Run(f, QStringLiteral("1"));
    f.box->SetMultiSelect(true);
    // The range 4 to 6 from before does not come back: only the item chosen in single mode counts.
    QCOMPARE(f.SelectedPositions(), QList<int>{1});
  }
};

// The tests show widgets and send them input, so they need a full QApplication.
QTEST_MAIN(ColorListBoxTest)
#include "tst_ColorListBox.moc"
