// SPDX-License-Identifier: GPL-3.0-or-later
// A playlist in which no entry can be played, on real libmpv with real broken clips: one round
// of quick skips, each entry logged once with its reason; then the list is left alone for 5 s,
// then 10 s, with the still picture saying why; a good file dropped on the list plays at once.
#include "PlaylistFixture.h"
#include "movie/Movie.h"
#include "movie/StillPicture.h"
#include "support/Clips.h"
#include "support/MovieUnderTest.h"

#include <QMutex>
#include <QTest>

namespace {

QMutex logMutex;
QStringList logged;

void Capture(QtMsgType, const QMessageLogContext& context, const QString& message) {
  if (QByteArray(context.category ? context.category : "") != "velmora.movie") return;
  const QMutexLocker lock(&logMutex);
  logged << message;
}

QStringList Logged(const QString& part) {
  const QMutexLocker lock(&logMutex);
  return logged.filter(part);
}

}  // namespace

class BadPlaylistTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void roundsWaitThenADropPlays() {
    PlaylistFixture fixture;
    const QStringList bad{
        ClipPath(QStringLiteral("random.avi")), ClipPath(QStringLiteral("empty.avi")),
        ClipPath(QStringLiteral("tone.mp3")), ClipPath(QStringLiteral("tone-cover.mp3"))};
    fixture.OpenWindow(bad, -1);
    TMovieUnderTest form({});
    form.SetPlaylist(fixture.dlg.get());
    const QtMessageHandler previous = qInstallMessageHandler(Capture);
    form.show();

    // The first round: every entry once, one a tick, then the wait.
    const QString firstWait = QStringLiteral(
        "no movie of the playlist could be played (4 entries tried); trying again in 5 s");
    QTRY_VERIFY_WITH_TIMEOUT(!Logged(firstWait).isEmpty(), 10000);
    QStringList failures = Logged(QStringLiteral("cannot play"));
    QCOMPARE(failures.size(), 4);
    for (const QString& path : bad)
      QCOMPARE(failures.filter(path).size(), 1);
    QVERIFY(failures.filter(QStringLiteral("tone.mp3: no video stream")).size() == 1);
    QVERIFY(form.Image1->isVisibleTo(&form));
    QCOMPARE(form.StillMessage(), QStringLiteral("No movie of the playlist could be played.\n"
                                                 "4 entries tried; trying again shortly..."));

    // Nothing is opened during the wait; then the second round, and a wait twice as long.
    QTest::qWait(4000);
    QCOMPARE(Logged(QStringLiteral("cannot play")).size(), 4);
    QTRY_VERIFY_WITH_TIMEOUT(!Logged(QStringLiteral("trying again in 10 s")).isEmpty(), 5000);
    QCOMPARE(Logged(QStringLiteral("cannot play")).size(), 8);

    // A good file dropped on the list ends the wait: it plays after the quick skips that lead to
    // it, long before the wait would be over.
    const QString good = ClipPath(QStringLiteral("red.avi"));
    fixture.dlg->WMDropFiles({QUrl::fromLocalFile(good)}, fixture.OverEntry(-1));
    QTRY_VERIFY_WITH_TIMEOUT(!Logged(QStringLiteral("playing ") + good).isEmpty(), 3000);
    QVERIFY(form.StillMessage().isEmpty());
    QVERIFY(!form.Image1->isVisibleTo(&form));
    qInstallMessageHandler(previous);
  }
};

QTEST_MAIN(BadPlaylistTest)
#include "tst_BadPlaylist.moc"
