// SPDX-License-Identifier: GPL-3.0-or-later
// The program playing one movie to its end as velmora-movie with the movie on its command line
// does, full screen or in the normal window, counting what happened to its frames.
// Usage: frames_probe <movie> full|window <report file>. The report is one line: frames the
// surface counted as shown, paints of the surface, frames libmpv's
// decoder dropped, frames its video output dropped.
#include "app/Application.h"
#include "app/ProgramParts.h"
#include "bench/ProbeStart.h"
#include "media/MpvRenderer.h"
#include "movie/DisplayModes.h"
#include "movie/Movie.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Paints of the surface: work of the window's own thread for each frame, where it paints them.
class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* surface) { surface->installEventFilter(this); }
  quint64 Paints() const { return paints_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints_;
    return QObject::eventFilter(watched, event);
  }

 private:
  quint64 paints_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const bool fullScreen = QByteArray(argv[2]) == "full";
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  TProbeStart start = StartProbe(app, argv[1]);
  TMovieForm* movie = start.movie;
  TMpvSurface* surface = start.surface;
  if (!surface) return 3;
  movie->Modes().SetFullScreen(fullScreen, TChangeSource::Option);
  PaintCount paints(surface);
  // The counts belong to the movie playing: they are read while it plays, the last ones kept.
  TFrameDrops drops;
  QTimer dropsTimer;
  QObject::connect(&dropsTimer, &QTimer::timeout, [&] {
    const TFrameDrops now = surface->Drops();
    drops.decoder = std::max(drops.decoder, now.decoder);
    drops.output = std::max(drops.output, now.output);
  });
  dropsTimer.start(250);
  quint64 shown = 0;
  QObject::connect(movie, &TMovieForm::Closed, &app, [&] {
    shown = surface->FramesShown();
    app.quit();
  });

  movie->show();
  app.exec();
  const quint64 painted = paints.Paints();
  start.parts.reset();
  FinishApplication(0);
  QFile report(QString::fromLocal8Bit(argv[3]));
  if (!report.open(QIODevice::WriteOnly)) return 4;
  report.write(QByteArray::number(shown) + ' ' + QByteArray::number(painted) + ' ' +
               QByteArray::number(drops.decoder) + ' ' + QByteArray::number(drops.output) + '\n');
  return 0;
}
