// SPDX-License-Identifier: GPL-3.0-or-later
// The cut from one movie of the playlist to the next, on real libmpv and clips whose frames
// alternate between a light and a dark shade of one colour, so that every new frame shows on the
// screen: the last picture of each movie stays up for one frame period, across a change of size,
// of codec, out of a movie with sound and the wrap to the first entry, and the next movie comes in
// with its first frame. The movie made ready to follow is the one the list names next, also after
// the list changed while a movie played.
#include "media/MpvDevice.h"
#include "media/PictureSurface.h"
#include "media/PictureWatch.h"
#include "movie/Movie.h"
#include "movie/VideoPlayer.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistModel.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "support/Clips.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using PictureWatch::TColour;

constexpr double kFramePeriodMs = 40;  // the clips are 25 fps

const std::map<QString, TColour>& ClipColours() {
  static const std::map<QString, TColour> colours{
      {ClipPath(QStringLiteral("shade-red.mp4")), PictureWatch::kRed},              // H.264
      {ClipPath(QStringLiteral("shade-yellow-hd.mp4")), PictureWatch::kYellow},     // 1280x720
      {ClipPath(QStringLiteral("shade-blue.avi")), PictureWatch::kBlue},            // MPEG-4
      {ClipPath(QStringLiteral("shade-green.webm")), PictureWatch::kGreen},         // VP9 640x480
      {ClipPath(QStringLiteral("shade-yellow-sound.mp4")), PictureWatch::kYellow},  // with AAC
      {ClipPath(QStringLiteral("shade-blue-still.png")), PictureWatch::kBlue},      // a picture
      {ClipPath(QStringLiteral("shade-blue-still.jpg")), PictureWatch::kBlue},
  };
  return colours;
}

// The movie window on libmpv over a playlist of the clips, played from its first entry, with its
// pictures timed from the first paint on.
// Counts how often a picture surface is given another parent widget.
class TParentChanges final : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ParentChange && qobject_cast<TPictureSurface*>(watched)) ++count;
    return QObject::eventFilter(watched, event);
  }
};

struct Cuts {
  TempSettings settings;
  TMpvDevice* device = nullptr;
  std::unique_ptr<TMovieForm> form;
  std::unique_ptr<TPlaylistDlg> playlist;  // goes first, as at the end of the program
  std::unique_ptr<TPictureWatch> watch;

  // settle: more settings, written after the usual ones.
  explicit Cuts(const QStringList& files, int imageTime = 0,
                const std::function<void()>& settle = {}) {
    settings.WritePlaylist(files);
    WriteRegInt(Setting::kMovieSection, Setting::kLastNum, -1);
    if (imageTime > 0) WriteRegInt(Setting::kMovieSection, Setting::kImageTime, imageTime);
    if (settle) settle();
    auto owned = std::make_unique<TMpvDevice>();
    device = owned.get();
    form = std::make_unique<TMovieUnderTest>(QStringList{}, std::move(owned));
    playlist = std::make_unique<TPlaylistDlg>();
    form->SetPlaylist(playlist.get());
    watch = std::make_unique<TPictureWatch>(form->Panel1);
    form->show();
  }
  ~Cuts() { playlist.reset(); }

  TPlaylistModel& Model() const { return playlist->Model(); }
  PictureWatch::TCuts Seen() const {
    std::vector<TColour> colours;
    for (const QString& path : Model().Paths())
      colours.push_back(ClipColours().at(path));
    return PictureWatch::CutsOf(watch->Pictures(), colours);
  }
  bool SeenCuts(size_t count, int timeoutMs) const {
    return PictureWatch::RunUntil([&] { return Seen().cuts.size() >= count; }, timeoutMs);
  }
};

// How long a movie's last picture may stay up: one frame period and half a period more (a
// viewer sees a cut of 1.5 periods as a stumble only just), or, on a machine whose frames
// inside the movies already stray further (a loaded machine, a sanitizer build), as long as the
// longest of those.
double AllowedMs(const PictureWatch::TCuts& seen) {
  const double longest =
      seen.framesMs.empty() ? 0 : *std::max_element(seen.framesMs.begin(), seen.framesMs.end());
  return std::max(1.5 * kFramePeriodMs, longest);
}

QString Describe(const PictureWatch::TCuts& seen) {
  QString text = QStringLiteral("allowed %1 ms; cuts:").arg(AllowedMs(seen), 0, 'f', 1);
  for (const PictureWatch::TCut& cut : seen.cuts)
    text += QStringLiteral(" into %1 %2 ms%3")
                .arg(cut.into)
                .arg(cut.heldMs, 0, 'f', 1)
                .arg(cut.firstLight ? QString() : QStringLiteral(" (not its first frame)"));
  return text;
}

// Each cut holds the picture before it for about one frame period, and brings the next movie's
// first frame; no movie was missed.
void VerifyCuts(const PictureWatch::TCuts& seen) {
  QVERIFY2(seen.unexpected == 0, qPrintable(Describe(seen)));
  for (const PictureWatch::TCut& cut : seen.cuts) {
    QVERIFY2(cut.heldMs <= AllowedMs(seen), qPrintable(Describe(seen)));
    QVERIFY2(cut.firstLight, qPrintable(Describe(seen)));
  }
}

}  // namespace

class MovieCutsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // A next movie that was not made ready in time would be opened all the same, and the cut
    // still look clean: the warning that it was not fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("starting a new player")));
  }

  void lastPictureLastsOneFramePeriod() {
    // H.264 320x240, to H.264 1280x720, to MPEG-4 AVI 320x240, to VP9 640x480, to H.264 with
    // sound (whose picture follows the sound output's clock), and back to the first entry.
    const QStringList files{
        ClipPath(QStringLiteral("shade-red.mp4")), ClipPath(QStringLiteral("shade-yellow-hd.mp4")),
        ClipPath(QStringLiteral("shade-blue.avi")), ClipPath(QStringLiteral("shade-green.webm")),
        ClipPath(QStringLiteral("shade-yellow-sound.mp4"))};
    TParentChanges parentChanges;
    qApp->installEventFilter(&parentChanges);
    Cuts cuts(files);
    QVERIFY2(cuts.SeenCuts(5, 30000), qPrintable(Describe(cuts.Seen())));
    qApp->removeEventFilter(&parentChanges);
    // Each movie's picture is placed once at most: the surface it comes in stays in the window.
    QVERIFY2(parentChanges.count <= 6, qPrintable(QString::number(parentChanges.count)));
    const PictureWatch::TCuts seen = cuts.Seen();
    QCOMPARE(seen.cuts[0].into, size_t{1});
    QCOMPARE(seen.cuts[4].into, size_t{0});  // the wrap, out of the movie with sound
    VerifyCuts(seen);
  }

  void entryAfterABadOneIsMadeReady_data() {
    QTest::addColumn<QString>("bad");
    QTest::newRow("cannot be shown") << QStringLiteral("random.avi");
    QTest::newRow("missing") << QStringLiteral("missing.avi");
  }

  void entryAfterABadOneIsMadeReady() {
    // The entry after one that cannot be shown is made ready while the still picture is up, and
    // the entry after a missing one while the movie before it plays: it comes in from the second
    // player (its surface takes the place of the first one's), with its first frame.
    QFETCH(QString, bad);
    Cuts cuts({ClipPath(QStringLiteral("shade-red.mp4")), ClipPath(bad),
               ClipPath(QStringLiteral("shade-blue.avi"))});
    const QWidget* first = cuts.device->Surface();
    const std::vector<TColour> colours{PictureWatch::kRed, PictureWatch::kBlue};
    QVERIFY(PictureWatch::RunUntil(
        [&] { return !PictureWatch::CutsOf(cuts.watch->Pictures(), colours).cuts.empty(); },
        10000));
    QCOMPARE(cuts.Model().Current(), 2);
    QVERIFY(PictureWatch::CutsOf(cuts.watch->Pictures(), colours).cuts[0].firstLight);
    QVERIFY(cuts.device->Surface() != first);
  }

  void pictureIsShownForItsTime_data() {
    QTest::addColumn<QString>("picture");
    QTest::newRow("PNG") << QStringLiteral("shade-blue-still.png");
    QTest::newRow("JPEG") << QStringLiteral("shade-blue-still.jpg");
  }
  void pictureIsShownForItsTime() {
    // A picture between two movies: made ready as a movie is, it comes in at the first movie's
    // end and stays up for ImageTime, then the next movie comes in with its first frame.
    QFETCH(QString, picture);
    constexpr int kImageTime = 1;
    Cuts cuts({ClipPath(QStringLiteral("shade-red.mp4")), ClipPath(picture),
               ClipPath(QStringLiteral("shade-green.webm"))},
              kImageTime);
    QVERIFY2(cuts.SeenCuts(2, 15000), qPrintable(Describe(cuts.Seen())));
    const PictureWatch::TCuts seen = cuts.Seen();
    QVERIFY2(seen.unexpected == 0, qPrintable(Describe(seen)));
    QCOMPARE(seen.cuts[0].into, size_t{1});
    QVERIFY2(seen.cuts[0].heldMs <= AllowedMs(seen), qPrintable(Describe(seen)));
    QVERIFY2(seen.cuts[0].firstLight, qPrintable(Describe(seen)));
    // The picture was up for its time (it is one picture: the shown-for of its only frame).
    QCOMPARE(seen.cuts[1].into, size_t{2});
    QVERIFY2(seen.cuts[1].heldMs >= kImageTime * 1000 - kFramePeriodMs, qPrintable(Describe(seen)));
    QVERIFY2(seen.cuts[1].firstLight, qPrintable(Describe(seen)));
  }

  void preparedEntryFollowsTheList_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("drop") << QStringLiteral("drop");
    QTest::newRow("sort") << QStringLiteral("sort");
  }

  void preparedEntryFollowsTheList() {
    // The list changes while its first movie plays, after the one that followed it was made
    // ready: the movie made ready is the new next one, and the cut to it is as clean.
    QFETCH(QString, change);
    const QString red = ClipPath(QStringLiteral("shade-red.mp4"));
    const QString blue = ClipPath(QStringLiteral("shade-blue.avi"));
    const QString yellow = ClipPath(QStringLiteral("shade-yellow-hd.mp4"));
    const QString green = ClipPath(QStringLiteral("shade-green.webm"));
    Cuts cuts({red, blue, yellow});
    QVERIFY(PictureWatch::RunUntil([&] { return cuts.device->PreparedFile() == blue; }, 5000));
    QCOMPARE(cuts.Model().Current(), 0);
    if (change == QStringLiteral("drop")) {
      cuts.Model().Drop(1, {green});
    } else {
      // Each sort turns the direction round: one of two puts another entry after the first.
      cuts.Model().Sort(TSortKey::Name);
      if (cuts.Model().PeekNextEntry() == blue) cuts.Model().Sort(TSortKey::Name);
    }
    const QString next = cuts.Model().PeekNextEntry();
    QVERIFY(next != blue);
    QCOMPARE(cuts.Model().Paths().at(cuts.Model().Current()), red);  // still playing
    QVERIFY2(PictureWatch::RunUntil([&] { return cuts.device->PreparedFile() == next; }, 5000),
             qPrintable(cuts.device->PreparedFile()));
    QVERIFY2(cuts.SeenCuts(1, 10000), qPrintable(Describe(cuts.Seen())));
    const PictureWatch::TCuts seen = cuts.Seen();
    QCOMPARE(cuts.Model().Paths().at(static_cast<qsizetype>(seen.cuts[0].into)), next);
    VerifyCuts(seen);
  }

  void preparedAfterAResume() {
    // The first movie resumes from its kept place, a seek made as it opens, before it is known
    // where it plays from: the movie after it is made ready all the same, once the seek is done.
    qputenv("VELMORA_RESUME_LIMITS", "minLeft=500");
    const QString red = ClipPath(QStringLiteral("shade-red.mp4"));
    const QString blue = ClipPath(QStringLiteral("shade-blue.avi"));
    Cuts cuts({red, blue}, 0, [&] {
      WriteRegInt(Setting::kMovieSection, Setting::kLastNum, 0);
      WriteRegString(Setting::kMovieSection, Setting::kResume, QStringLiteral("1"));
      WriteRegString(Setting::kMovieSection, Setting::kResumeFile, red);
      WriteRegInt(Setting::kMovieSection, Setting::kResumePosition, 1000);
    });
    qunsetenv("VELMORA_RESUME_LIMITS");
    QVERIFY(PictureWatch::RunUntil([&] { return cuts.device->PreparedFile() == blue; }, 5000));
    // Made ready while the resumed movie still plays, not only once it has ended.
    QCOMPARE(cuts.form->Vp1->FileName, red);
    QCOMPARE(cuts.form->Vp1->GetMode(), int(TMediaPlayer::mpPlaying));
  }
};

QTEST_MAIN(MovieCutsTest)
#include "tst_MovieCuts.moc"
