// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/OnHours.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

// The on hours as time goes by: says when they begin and end, each change once, within a few
// milliseconds of it, with a log line that says why. Used on a thread that runs an event loop.
class TOnHoursWatch final : public QObject {
  Q_OBJECT
 public:
  using TClock = std::function<QDateTime()>;

  // hoursText: the setting or the option as given, for the log; the clock gives local time.
  TOnHoursWatch(
      const TOnHours& hours, const QString& hoursText,
      TClock clock = [] { return QDateTime::currentDateTime(); }, QObject* parent = nullptr);

  // The hours a text gives; a text that is not understood is a warning, and always on.
  static TOnHours Read(const QString& text);

  bool On() const { return on_; }

 Q_SIGNALS:
  void Changed(bool on);

 private:
  void Check();
  void Schedule(const QDateTime& now);

  const TOnHours hours_;
  const QString text_;
  const TClock clock_;
  const std::chrono::milliseconds recheck_;
  bool on_ = true;
  QTimer timer_;
};
