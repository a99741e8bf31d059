// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class QWidget;
class TPictureSurface;

// What the benchmarks and tests see of the cuts from one movie to the next, read from the
// screen side: every frame a picture surface shows is timed as it reaches the screen, with the
// picture it puts up. Their clips' frames alternate between a light and a
// dark shade of one colour per clip, so every new frame shows in the picture, and a change of
// colour is a cut.
namespace PictureWatch {

enum TColour { kOther = 0, kRed, kYellow, kBlue, kGreen };

// A clip colour, and whether in its light shade.
struct TShade {
  TColour colour = kOther;
  bool light = false;
  bool operator==(const TShade&) const = default;
};
TShade ShadeOf(QColor pixel);

struct TPicture {
  double atMs;  // CLOCK_MONOTONIC
  TShade shade;
};

// The cuts in a run of pictures, for a playlist whose entries have these colours (the first
// follows the last; the first movie seen is taken for the first entry of its colour). A cut
// counts only when it goes to the colour that comes next in the list,
// so a movie missed never pairs one movie's end with another's start.
struct TCut {
  size_t into;      // the entry cut to
  double heldMs;    // how long the last picture of the movie before stayed up
  bool firstLight;  // the new movie came in with its first frame (the light shade)
};
struct TCuts {
  std::vector<TCut> cuts;
  std::vector<double> framesMs;  // every other picture's time on the screen, inside the movies
  int unexpected = 0;            // changes to a colour that does not come next
};
TCuts CutsOf(const std::vector<TPicture>& pictures, const std::vector<TColour>& colours);

// Runs the event loop as the program does, until the condition holds (looked at every 20 ms) or
// the time is up; answers the condition. QTest's waits sleep between their turns, which would
// hold up every picture and stretch every time measured.
bool RunUntil(const std::function<bool()>& condition, int timeoutMs);

}  // namespace PictureWatch

// Times the pictures that the surfaces under a widget put on the screen. Surfaces come and go (a
// player given up, a prepared one taking over): each one added is watched from then on. A
// surface that tells of its frames as they are shown (TPictureSurface::TapFrames) has each one
// timed there, on whichever thread shows it; any other is looked at from the GUI thread when it
// says a frame was shown, which misses the frames shown while that thread was busy.
class TPictureWatch final : public QObject {
 public:
  explicit TPictureWatch(QWidget* holder);
  ~TPictureWatch() override;

  std::vector<PictureWatch::TPicture> Pictures() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Watch(TPictureSurface* surface);
  void Shown(TPictureSurface* surface);

  // Shared with the taps, which may outlive the watch for as long as a render thread is inside one.
  struct TTimes {
    std::mutex mutex;
    std::vector<PictureWatch::TPicture> pictures;
    void Add(const PictureWatch::TPicture& picture);
  };

  QWidget* holder_;
  std::set<TPictureSurface*> watched_;
  std::shared_ptr<TTimes> times_ = std::make_shared<TTimes>();
};
