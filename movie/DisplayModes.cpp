// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/DisplayModes.h"

#include "movie/Logging.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

#include <algorithm>
#include <utility>

namespace {

// The smallest picture, and how far a picture may reach past the screen.
constexpr int kMinSide = 50;
constexpr int kScreenMargin = 50;
// The smallest step whose picture keeps kMinSide each way (96 x 72).
constexpr int kSmallestStep = -7;

// Rounds down below zero as well, where plain division rounds towards zero: FloorDiv(-10, 32) is
// -1, not 0. b must be positive.
int FloorDiv(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

// Each step adds a tenth of 320 x 240, which keeps the picture 4:3: step 1 is 352 x 264.
QSize StepSize(int step) {
  return QSize(320 + 32 * step, 240 + 24 * step);
}

TDisplayModes::TDisplayModes(QString section, QObject* parent)
    : QObject(parent),
      section_(std::move(section)),
      blackBackground_(ReadRegFlag(section_, Setting::kBackground)),
      fullScreen_(ReadRegFlag(section_, Setting::kFullScreen)),
      stayOnTop_(ReadRegFlag(section_, Setting::kStayOnTop)),
      sizeStep_(ReadRegInt(section_, Setting::kSize)) {}

// A mode that already has the value is neither saved nor logged, and the false returned keeps the
// setters from emitting their signal.
bool TDisplayModes::Change(bool& mode, bool on, const QString& name, const char* what,
                           TChangeSource source) {
  if (mode == on) return false;
  mode = on;
  if (SavesMode(source)) WriteRegFlag(section_, name, on);
  qCInfo(lcMovie).noquote() << what << (on ? "on by" : "off by") << ChangeSourceName(source);
  return true;
}

void TDisplayModes::SetBlackBackground(bool on, TChangeSource source) {
  if (Change(blackBackground_, on, Setting::kBackground, "black background", source))
    Q_EMIT BlackBackgroundChanged(on);
}

void TDisplayModes::SetFullScreen(bool on, TChangeSource source) {
  if (Change(fullScreen_, on, Setting::kFullScreen, "full screen", source))
    Q_EMIT FullScreenChanged(on);
}

void TDisplayModes::SetStayOnTop(bool on, TChangeSource source) {
  if (Change(stayOnTop_, on, Setting::kStayOnTop, "stay on top", source))
    Q_EMIT StayOnTopChanged(on);
}

// A refused step leaves the size at the neighbour inside the limit: from -7 a delta of -1 would
// give 64 x 48, so the step stays -7. Nothing is saved here; SaveSizeStep does that.
bool TDisplayModes::ChangeSizeStep(int delta, QSize screen) {
  const int step = sizeStep_ + delta;
  const QSize size = StepSize(step);
  if (size.width() < kMinSide || size.height() < kMinSide) {
    sizeStep_ = step + 1;
    return false;
  }
  // Too large only when both sides reach past the margin, the same rule ClampSizeStep follows by
  // taking the larger of its two steps.
  if (size.width() > screen.width() + kScreenMargin &&
      size.height() > screen.height() + kScreenMargin) {
    sizeStep_ = step - 1;
    return false;
  }
  sizeStep_ = step;
  return true;
}

void TDisplayModes::ClampSizeStep(QSize screen) {
  // The largest step is the last one whose width or height fits within the screen's + 50.
  const QSize base = StepSize(0);
  const QSize perStep = StepSize(1) - base;
  // On 1920 x 1080 the width allows 1650 / 32, so step 51, and the height 890 / 24, so step 37;
  // the largest is 51.
  const int largest =
      std::max(FloorDiv(screen.width() + kScreenMargin - base.width(), perStep.width()),
               FloorDiv(screen.height() + kScreenMargin - base.height(), perStep.height()));
  // std::clamp needs its bounds in order, so on a very small screen the upper one is raised to
  // kSmallestStep.
  sizeStep_ = std::clamp(sizeStep_, kSmallestStep, std::max(kSmallestStep, largest));
}

void TDisplayModes::SaveSizeStep() const {
  WriteRegInt(section_, Setting::kSize, sizeStep_);
}
