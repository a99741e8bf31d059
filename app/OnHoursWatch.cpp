// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OnHoursWatch.h"

#include "app/AppLimits.h"
#include "app/Logging.h"
#include "base/LogText.h"

#include <algorithm>

namespace {

// Follows a set of on hours against a clock and signals when the screen's state flips. The
// constructor takes the state at that moment without emitting Changed, so a user reads On() first
// and then listens. From there a single-shot timer drives a loop: Check compares the hours with
// the clock, reports a difference and has Schedule set the next wait. Hours that are always on
// start no timer at all.
QString Local(const QDateTime& at) {
  return at.toLocalTime().toString(QStringLiteral("ddd yyyy-MM-dd HH:mm"));
}

}  // namespace

TOnHoursWatch::TOnHoursWatch(const TOnHours& hours, const QString& hoursText, TClock clock,
                             QObject* parent)
    : QObject(parent),
      hours_(hours),
      text_(hoursText),
      clock_(std::move(clock)),
      recheck_(AppLimits().onHoursRecheck) {
  timer_.setSingleShot(true);
  // A coarse timer may fire up to 5 % late: a minute late on a long wait.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &TOnHoursWatch::Check);
  const QDateTime now = clock_();
  on_ = hours_.IsOn(now);
  if (!hours_.AlwaysOn()) {
    const QDateTime next = hours_.NextChange(now);
    qCInfo(lcApp).noquote() << "on hours" << LogText(text_) << ":"
                            << (on_ ? QStringLiteral("on") : QStringLiteral("off"))
                            << (next.isValid() ? QStringLiteral("until ") + Local(next)
                                               : QStringLiteral("always"));
  }
  Schedule(now);
}

TOnHours TOnHoursWatch::Read(const QString& text) {
  QString error;
  // A failed parse falls back to default hours, which keep the screen on: a typing error does not
  // leave it dark.
  if (std::optional<TOnHours> hours = TOnHours::Parse(text, &error)) return *hours;
  qCWarning(lcApp).noquote() << "on hours" << LogText(text) << "not understood:" << error
                             << "; always on";
  return {};
}

void TOnHoursWatch::Check() {
  const QDateTime now = clock_();
  const bool on = hours_.IsOn(now);
  if (on != on_) {
    // Stored before the signal goes out, so a slot that calls On() sees the new state.
    on_ = on;
    const QDateTime next = hours_.NextChange(now);
    const QString until = next.isValid() ? QStringLiteral(" until ") + Local(next) : QString();
    qCInfo(lcApp).noquote() << QStringLiteral("the on hours %1 (%2): the screen is %3%4")
                                   .arg(on ? QStringLiteral("begin") : QStringLiteral("end"),
                                        LogText(text_),
                                        on ? QStringLiteral("on") : QStringLiteral("dark"), until);
    Q_EMIT Changed(on);
  }
  // Set again on each pass, changed or not, because the timer is single-shot. It also runs after
  // Changed was emitted, so a directly connected slot must not delete this object.
  Schedule(now);
}

void TOnHoursWatch::Schedule(const QDateTime& now) {
  if (hours_.AlwaysOn()) return;
  qint64 wait = recheck_.count();
  // Waits until the next change but at most recheck_, so a clock that is set or jumps is noticed
  // by the next recheck. With a recheck of 60 s and a change 150 s away, the waits would be 60, 60
  // and 30 s; the first two checks find nothing new.
  if (const QDateTime next = hours_.NextChange(now); next.isValid())
    wait = std::clamp<qint64>(now.msecsTo(next), 0, wait);
  timer_.start(static_cast<int>(wait));
}
