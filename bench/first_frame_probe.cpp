// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up up to its first frame on screen: the same steps as velmora-movie with a
// movie on its command line, ending once the first frame is shown, with the usual shutdown.
// Usage: first_frame_probe <movie> [<report file>]; the report file gets the CLOCK_MONOTONIC
// millisecond at which the first frame was shown.
#include "app/Application.h"
#include "app/ProgramParts.h"
#include "bench/BenchSupport.h"
#include "bench/ProbeStart.h"
#include "media/MpvRenderer.h"
#include "movie/Movie.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <memory>

namespace {

// Ends the event loop right after the first frame has been shown.
class FirstFrameWatch : public QObject {
 public:
  explicit FirstFrameWatch(TMpvSurface* surface) {
    connect(surface, &TMpvSurface::FrameShown, this, [this] {
      if (shownAtMs_ != 0) return;
      shownAtMs_ = Bench::MonotonicMs();
      // Queued: a painting in progress reaches the screen before the loop ends.
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
  }
  double ShownAtMs() const { return shownAtMs_; }

 private:
  double shownAtMs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  TProbeStart start = StartProbe(app, argv[1]);
  TMovieForm* movie = start.movie;
  if (!start.surface) return 3;
  FirstFrameWatch watch(start.surface);
  // A movie that cannot play closes the window: the probe ends without a frame.
  QObject::connect(movie, &TMovieForm::Closed, &app, &QCoreApplication::quit);

  movie->show();
  app.exec();

  start.parts.reset();
  FinishApplication(0);
  if (watch.ShownAtMs() == 0) return 1;
  if (argc >= 3) {
    QFile report(QString::fromLocal8Bit(argv[2]));
    if (report.open(QIODevice::WriteOnly))
      report.write(QByteArray::number(watch.ShownAtMs(), 'f', 3));
  }
  return 0;
}
