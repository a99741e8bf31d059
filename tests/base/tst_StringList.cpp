// SPDX-License-Identifier: GPL-3.0-or-later
// The string list under the list box: one notification per batch, and block insertion and
// mass deletion that keep the order right.
#include "base/StringList.h"

#include <QTest>

namespace {
// Exercises TStringList without any control, by counting OnChange calls and comparing the whole
// content after an edit. The data-driven tests seed their list from Numbers, whose bounds are both
// inclusive, so an entry's text equals its starting position and an expected order shows directly
// which entries moved or went. Where changes are counted, the counter is attached after the
// seeding, so Assign does not enter the count.
QStringList Numbers(int from, int to) {
  QStringList result;
  for (int i = from; i <= to; ++i)
    result << QString::number(i);
  return result;
}
}  // namespace

class StringListTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void notifications() {
    TStringList list;
    int changes = 0;
    list.OnChange = [&changes](TStringList*) { ++changes; };
    list.Add(QStringLiteral("a"));
    list.Insert(0, QStringLiteral("b"));
    QCOMPARE(changes, 2);

    list.BeginUpdate();
    for (int i = 0; i < 1000; ++i)
      list.Add(QString::number(i));
    list.BeginUpdate();  // nested: only the outermost end notifies
    list.Delete(0);
    list.EndUpdate();
    QCOMPARE(changes, 2);
    list.EndUpdate();
    QCOMPARE(changes, 3);
    // 1002 entries went in (a, b and a thousand numbers) and Delete(0) took out b.
    QCOMPARE(list.Count(), 1001);

    // A batch that changed nothing, and changes that change nothing, stay silent.
    list.BeginUpdate();
    list.EndUpdate();
    list.Move(3, 3);
    // Both positions lie outside 0 to 1000, so nothing is removed.
    list.DeleteIndices({-1, 5000});
    list.InsertBlock(0, {});
    QCOMPARE(changes, 3);
    list.EndUpdate();  // unbalanced: ignored
    // The extra EndUpdate must not upset the nesting count: a plain edit after it still notifies
    // exactly once.
    list.Add(QStringLiteral("z"));
    QCOMPARE(changes, 4);
  }

  void insertBlock_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<QStringList>("expected");
    const QStringList block{QStringLiteral("x"), QStringLiteral("y")};
    QTest::newRow("front") << 0 << (block + Numbers(0, 3));
    QTest::newRow("middle") << 2 << (Numbers(0, 1) + block + Numbers(2, 3));
    // Position 4 equals the count, which is a valid place and appends.
    QTest::newRow("end") << 4 << (Numbers(0, 3) + block);
  }

  void insertBlock() {
    QFETCH(int, at);
    TStringList list;
    list.Assign(Numbers(0, 3));
    int changes = 0;
    list.OnChange = [&changes](TStringList*) { ++changes; };
    list.InsertBlock(at, {QStringLiteral("x"), QStringLiteral("y")});
    QTEST(list.List(), "expected");
    QCOMPARE(changes, 1);
  }

  void deleteIndices_data() {
    QTest::addColumn<QList<int>>("indices");
    QTest::addColumn<QStringList>("expected");
    // Indices mean positions before the deletion. Removing 7, 0 and 3 one after another would
    // shift the list and take "4" instead of "3"; the repeated 7 and 3 count once.
    QTest::newRow("unsorted with duplicates")
        << QList<int>{7, 0, 3, 7, 3}
        << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"),
                       QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("8"),
                       QStringLiteral("9")};
    // 9 is the last valid position and 10 the first one past the end, so only "9" goes.
    QTest::newRow("outside ignored") << QList<int>{-3, 9, 10, 42} << Numbers(0, 8);
    QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << QStringList();
  }

  void deleteIndices() {
    QFETCH(QList<int>, indices);
    TStringList list;
    list.Assign(Numbers(0, 9));
    int changes = 0;
    list.OnChange = [&changes](TStringList*) { ++changes; };
    list.DeleteIndices(indices);
    QTEST(list.List(), "expected");
    QCOMPARE(changes, 1);
  }

  // Every other entry of a long list: the survivors keep their order.
  void deleteManyKeepsOrder() {
    TStringList list;
    list.Assign(Numbers(0, 99999));
    QList<int> odd;
    // Fills the indices in descending order, 99999 down to 1, so entry i of the survivors is 2 *
    // i.
    for (int i = 99999; i >= 0; i -= 2)
      odd << i;
    list.DeleteIndices(odd);
    QCOMPARE(list.Count(), 50000);
    for (int i = 0; i < 50000; ++i)
      QCOMPARE(list[i], QString::number(2 * i));
  }

  void move_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("expected");
    // The target is the final position: taking out "1" leaves 0, 2, 3, and putting it back at 3
    // makes it last.
    QTest::newRow("down") << 1 << 3
                          << QStringList{QStringLiteral("0"), QStringLiteral("2"),
                                         QStringLiteral("3"), QStringLiteral("1")};
    QTest::newRow("up") << 3 << 0
                        << QStringList{QStringLiteral("3"), QStringLiteral("0"),
                                       QStringLiteral("1"), QStringLiteral("2")};
  }

  void move() {
    QFETCH(int, from);
    QFETCH(int, to);
    TStringList list;
    list.Assign(Numbers(0, 3));
    list.Move(from, to);
    QTEST(list.List(), "expected");
  }
};

// The list needs no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(StringListTest)
#include "tst_StringList.moc"
