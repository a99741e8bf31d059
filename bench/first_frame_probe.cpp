// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up up to its first frame on screen: the same steps as velmora-movie with a
// movie on its command line, ending once the first frame is painted, with the usual shutdown.
// Usage: first_frame_probe <movie> [<report file>]; the report file gets the CLOCK_MONOTONIC
// millisecond at which the first frame was painted.
#include "app/Application.h"
#include "bench/BenchSupport.h"
#include "media/PictureSurface.h"
#include "movie/Movie.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>

#include <memory>

namespace {

// Ends the event loop right after the first frame has been painted (and so sent to the screen).
class FirstFrameWatch : public QObject {
 public:
  explicit FirstFrameWatch(TPictureSurface* surface) {
    connect(surface, &TPictureSurface::FrameShown, this, [this] { framed_ = true; });
    surface->installEventFilter(this);
  }
  double PaintedAtMs() const { return paintedAtMs_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && framed_ && paintedAtMs_ == 0) {
      paintedAtMs_ = Bench::MonotonicMs();
      // Queued: the painting in progress reaches the screen before the loop ends.
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool framed_ = false;
  double paintedAtMs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  SetUpApplication(app);

  auto movie = std::make_unique<TMovieForm>(QStringList{QString::fromLocal8Bit(argv[1])});
  auto* surface = movie->Panel1->findChild<TPictureSurface*>();
  if (!surface) return 3;
  FirstFrameWatch watch(surface);
  // A movie that cannot play closes the window: the probe ends without a frame.
  QObject::connect(movie.get(), &TMovieForm::Closed, &app, &QCoreApplication::quit);

  movie->show();
  app.exec();

  movie.reset();
  FinishApplication(0);
  if (watch.PaintedAtMs() == 0) return 1;
  if (argc >= 3) {
    QFile report(QString::fromLocal8Bit(argv[2]));
    if (report.open(QIODevice::WriteOnly))
      report.write(QByteArray::number(watch.PaintedAtMs(), 'f', 3));
  }
  return 0;
}
