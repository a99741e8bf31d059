// SPDX-License-Identifier: GPL-3.0-or-later
// Sort and shuffle orders of the playlist: the keys of each button on real files, the byte-wise
// text comparison, and agreement with the plain selection sort and shifting shuffle that define
// the orders, on random lists full of equal keys.
#include "base/Random.h"
#include "playlist/PlaylistSort.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numeric>
#include <random>

// Checks three functions that work on plain data: SortKeys turns list texts and file paths into
// byte strings, SortOrder turns such keys into an order, and ShuffleOrder draws an order. An order
// is a list of old indices: the number at place i says which entry moves there. Expected results
// come partly from hand-written rows and partly from two slow reference routines run on the same
// input. The shuffle tests share the global random generator, so each seeds it before drawing. The
// two declarations let Qt Test carry these vectors in data rows.
Q_DECLARE_METATYPE(std::vector<QByteArray>)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// The defining selection sort: position v takes the first strictly smallest (or largest) of
// the entries not yet placed, which are shifted, not swapped.
std::vector<int> ReferenceSortOrder(std::vector<QByteArray> keys, bool ascending) {
  std::vector<int> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  const int n = static_cast<int>(keys.size());
  // The signed n keeps this loop from running on an empty list. The last place needs no search, as
  // one entry is left for it.
  for (int v = 0; v + 1 < n; ++v) {
    int c = v;
    for (int b = v + 1; b < n; ++b) {
      // memcmp compares bytes as unsigned values over the common length; when that part is equal,
      // the shorter key counts as smaller.
      const int cmp = std::memcmp(keys[c].constData(), keys[b].constData(),
                                  static_cast<size_t>(std::min(keys[c].size(), keys[b].size())));
      const bool greater = cmp > 0 || (cmp == 0 && keys[c].size() > keys[b].size());
      const bool less = cmp < 0 || (cmp == 0 && keys[c].size() < keys[b].size());
      // The test is strict, so an equal key further on never replaces c. Ties therefore keep their
      // list order in both directions.
      if (ascending ? greater : less) c = b;
    }
    // The rotation moves entry c to v and pushes the ones between back by one. A swap would break
    // ties: b1 b2 a would become a b2 b1 instead of a b1 b2.
    std::rotate(keys.begin() + v, keys.begin() + c, keys.begin() + c + 1);
    // Must mirror the rotation of the keys, or order[i] would no longer name the entry that
    // keys[i] came from.
    std::rotate(order.begin() + v, order.begin() + c, order.begin() + c + 1);
  }
  return order;
}

// The defining shuffle: position v takes the entry at v + R(n - v), shifting the ones between.
std::vector<int> ReferenceShuffleOrder(int n) {
  std::vector<int> order(static_cast<size_t>(std::max(n, 0)));
  std::iota(order.begin(), order.end(), 0);
  for (int v = 0; v + 1 < n; ++v) {
    // One draw is taken for each place but the last, with a shrinking range: four entries draw
    // from 4, 3 and 2. The number and the ranges of the draws are part of what is compared.
    const int c = v + Random::Below(n - v);
    // With 0 1 2 3, v = 0 and c = 2 the result is 2 0 1 3.
    std::rotate(order.begin() + v, order.begin() + c, order.begin() + c + 1);
  }
  return order;
}

std::vector<QByteArray> Keys(std::initializer_list<const char*> texts) {
  std::vector<QByteArray> keys;
  for (const char* text : texts)
    keys.emplace_back(text);
  return keys;
}

// Makes a file of exactly the given size and modification time, in seconds since 1970 UTC; false
// if a step fails.
bool MakeFile(const QString& path, int size, qint64 modified) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'x')) != size) return false;
  // Closing writes out buffered data, which would otherwise reach the file after utimes and change
  // its time again.
  file.close();
  const timeval times[2] = {{static_cast<time_t>(modified), 0}, {static_cast<time_t>(modified), 0}};
  return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

}  // namespace

class PlaylistSortTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The date keys are built from local time, so the zone is fixed before the first test. POSIX
  // counts the offset westwards: JST-9 is nine hours ahead of UTC.
  void initTestCase() {
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
  }

  void sortKeys() {
    QTemporaryDir dir;
    const QString big = dir.path() + QStringLiteral("/Zebra.avi");
    const QString small = dir.path() + QStringLiteral("/été.avi");
    const QString hidden = dir.path() + QStringLiteral("/.h.avi");
    const QString missing = dir.path() + QStringLiteral("/missing.avi");
    QVERIFY(MakeFile(big, 1000, 981140706));   // 2001-02-03 04:05:06 local
    // One second before 1980, where the packed DOS date begins, so this existing file is expected
    // to get the same "-1" as a missing one.
    QVERIFY(MakeFile(small, 999, 315500399));  // 1979-12-31 23:59:59 local
    QVERIFY(MakeFile(hidden, 5, 1709177400));  // 2024-02-29 12:30:00 local
    // The last path is the folder itself, which is expected to get the size and date keys of a
    // missing file.
    const QStringList files = {big, small, hidden, missing, dir.path()};
    const QStringList items = {QStringLiteral("Zebra"), QStringLiteral("été"), QStringLiteral(".h"),
                               QStringLiteral("missing"), QString()};
    const QByteArray folder = QFile::encodeName(dir.path());

    QCOMPARE(SortKeys(TSortKey::Name, items, files),
             Keys({"Zebra", "\xC3\xA9t\xC3\xA9", ".h", "missing", ""}));
    const std::vector<QByteArray> paths = {folder + "/Zebra.avi", folder + "/\xC3\xA9t\xC3\xA9.avi",
                                           folder + "/.h.avi", folder + "/missing.avi", folder};
    QCOMPARE(SortKeys(TSortKey::Path, items, files), paths);
    QCOMPARE(SortKeys(TSortKey::Shuffle, items, files), paths);
    // The dot file holds 5 bytes, yet its size key is expected to be "0", while its date key below
    // is a real one.
    QCOMPARE(SortKeys(TSortKey::Size, items, files), Keys({"1000", "999", "0", "0", "0"}));
    // DOS date and time packed in one number: 2001-02-03 gives (21 * 512 + 2 * 32 + 3) * 65536,
    // and 04:05:06 adds 4 * 2048 + 5 * 32 + 3, in all 709042339.
    QCOMPARE(SortKeys(TSortKey::Date, items, files),
             Keys({"709042339", "-1", "1482515392", "-1", "-1"}));

    // Texts, not numbers: 1000 before 999 ascending, "-1" before any digit.
    QCOMPARE(SortOrder(SortKeys(TSortKey::Size, items, files), true),
             std::vector<int>({2, 3, 4, 0, 1}));
    // The 2024 file comes before the 2001 one because the text "1482515392" starts with a smaller
    // digit than "709042339".
    QCOMPARE(SortOrder(SortKeys(TSortKey::Date, items, files), true),
             std::vector<int>({1, 3, 4, 2, 0}));
    QCOMPARE(SortOrder(SortKeys(TSortKey::Name, items, files), false),
             std::vector<int>({1, 3, 0, 2, 4}));
  }

  void manyFileKeys() {
    // Large lists build their file keys in parts: every entry gets its own file's key.
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 7; ++i) {
      files.append(dir.path() + QStringLiteral("/%1.avi").arg(i));
      QVERIFY(MakeFile(files.last(), i * 100, 981140706 + i * 3600));
    }
    files.append(dir.path() + QStringLiteral("/missing.avi"));
    QStringList many;
    // Steps of 5 through 8 paths visit each before repeating, and neighbours differ, so a key put
    // one place off is noticed.
    for (int i = 0; i < 10007; ++i)
      many.append(files.at((qsizetype{i} * 5) % files.size()));
    const std::vector<QByteArray> sizes = SortKeys(TSortKey::Size, many, many);
    const std::vector<QByteArray> dates = SortKeys(TSortKey::Date, many, many);
    QCOMPARE(sizes.size(), size_t(10007));
    QCOMPARE(dates.size(), size_t(10007));
    for (int i = 0; i < 10007; ++i) {
      const int file = static_cast<int>((qsizetype{i} * 5) % files.size());
      const QByteArray size = file < 7 ? QByteArray::number(file * 100) : QByteArray("0");
      // One hour more in the file time adds 2048 to the packed key, as the hour starts at bit 11.
      // The seven files stay within one day, so no carry into the date occurs.
      const QByteArray date =
          file < 7 ? QByteArray::number(709042339 + file * 2048) : QByteArray("-1");
      if (sizes[size_t(i)] != size || dates[size_t(i)] != date)
        QFAIL(qPrintable(QStringLiteral("entry %1: %2 %3")
                             .arg(i)
                             .arg(QString::fromLatin1(sizes[size_t(i)]),
                                  QString::fromLatin1(dates[size_t(i)]))));
    }
  }

  void sortOrder_data() {
    QTest::addColumn<std::vector<QByteArray>>("keys");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<std::vector<int>>("order");
    QTest::newRow("empty") << std::vector<QByteArray>() << true << std::vector<int>();
    QTest::newRow("one") << Keys({"a"}) << false << std::vector<int>({0});
    QTest::newRow("sizes as text") << Keys({"999", "1000"}) << true << std::vector<int>({1, 0});
    QTest::newRow("sizes as text, descending")
        << Keys({"1000", "999"}) << false << std::vector<int>({1, 0});
    QTest::newRow("capitals first") << Keys({"apple", "Zebra"}) << true << std::vector<int>({1, 0});
    QTest::newRow("-1 before digits")
        << Keys({"5", "0", "-1", "12"}) << true << std::vector<int>({2, 1, 3, 0});
    QTest::newRow("prefix first") << Keys({"ab", "a", "", "abc"}) << true
                                  << std::vector<int>({2, 1, 0, 3});
    // With signed bytes 0xC3 would be negative and come first, giving 0, 1, 2.
    QTest::newRow("bytes are unsigned")
        << Keys({"\xC3\xA9", "z", "\x7F"}) << true << std::vector<int>({1, 2, 0});
    QTest::newRow("equal keys keep their order")
        << Keys({"k", "k", "k"}) << true << std::vector<int>({0, 1, 2});
    QTest::newRow("equal keys keep their order, descending")
        << Keys({"k", "k", "k"}) << false << std::vector<int>({0, 1, 2});
    // Reversing the ascending order would not do: it gives 3, 5, 2, 0, 4, 1, with the ties turned
    // round.
    QTest::newRow("ties among others, descending")
        << Keys({"b", "a", "b", "c", "a", "b"}) << false << std::vector<int>({3, 0, 2, 5, 1, 4});
    QTest::newRow("ties among others, ascending")
        << Keys({"b", "a", "b", "c", "a", "b"}) << true << std::vector<int>({1, 4, 0, 2, 5, 3});
  }
  void sortOrder() {
    QFETCH(std::vector<QByteArray>, keys);
    QFETCH(bool, ascending);
    QFETCH(std::vector<int>, order);
    QCOMPARE(SortOrder(keys, ascending), order);
    // The reference is held to the same hand-written rows, which backs its use as the measure for
    // random lists.
    QCOMPARE(ReferenceSortOrder(keys, ascending), order);
  }

  void sortOrderMatchesSelectionSort() {
    std::mt19937 generator(20240229);
    const QByteArray alphabet("aAb\xC3\xA9-1");
    for (int round = 0; round < 2000; ++round) {
      const int count = std::uniform_int_distribution<int>(0, 40)(generator);
      std::vector<QByteArray> keys;
      for (int i = 0; i < count; ++i) {
        QByteArray key;
        // Keys of at most two bytes, about a third of them empty, make ties frequent. The two
        // bytes of é are drawn separately, so keys need not be valid UTF-8.
        const int length = std::uniform_int_distribution<int>(0, 2)(generator);
        for (int j = 0; j < length; ++j)
          key += alphabet.at(std::uniform_int_distribution<int>(0, 5)(generator));
        keys.push_back(key);
      }
      for (const bool ascending : {true, false}) {
        const std::vector<int> order = SortOrder(keys, ascending);
        if (order != ReferenceSortOrder(keys, ascending)) {
          QString shown;
          for (const QByteArray& key : keys)
            shown += QString::fromLatin1(key.toHex()) + u' ';
          QFAIL(qPrintable(QStringLiteral("keys %1 ascending %2").arg(shown).arg(ascending)));
        }
      }
    }
  }

  void shuffleMatchesShiftingShuffle_data() {
    QTest::addColumn<int>("count");
    for (const int count : {0, 1, 2, 3, 7, 64, 1000, 4097})
      QTest::newRow(qPrintable(QString::number(count))) << count;
  }
  void shuffleMatchesShiftingShuffle() {
    QFETCH(int, count);
    for (const unsigned seed : {1u, 77u, 4242u}) {
      Random::Generator().seed(seed);
      const std::vector<int> order = ShuffleOrder(count);
      // Drawn straight after the shuffle, before the reseeding, to record where the generator
      // stands. The wide range makes a chance match unlikely.
      const int nextDraw = Random::Below(1 << 30);
      Random::Generator().seed(seed);
      QCOMPARE(order, ReferenceShuffleOrder(count));
      // The same number of draws was taken: the generator is where the reference left it.
      QCOMPARE(Random::Below(1 << 30), nextDraw);

      // Sorted, the order must be 0 to count - 1, so no entry is lost or doubled; this holds
      // without relying on the reference.
      std::vector<int> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      std::vector<int> identity(static_cast<size_t>(count));
      std::iota(identity.begin(), identity.end(), 0);
      QCOMPARE(sorted, identity);
    }
  }

  void shuffleMovesEntries() {
    // With 1000 entries an unchanged order means the draws were not used.
    Random::Generator().seed(5);
    const std::vector<int> order = ShuffleOrder(1000);
    int unmoved = 0;
    for (int i = 0; i < 1000; ++i)
      unmoved += order[static_cast<size_t>(i)] == i;
    // A fair shuffle leaves one entry in place on average, whatever the length, so 20 is a
    // generous bound; an untouched list would count 1000.
    QVERIFY2(unmoved < 20, qPrintable(QString::number(unmoved)));
  }
};

// Runs without a GUI application object, so this test needs no display.
QTEST_GUILESS_MAIN(PlaylistSortTest)
#include "tst_PlaylistSort.moc"
