// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/WindowManager.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Learns about windows by running xprop and xwininfo and picking values out of their text. The
// guard starts openbox only if Running finds no manager, then polls Running until the new one has
// taken the screen.
QString Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // A timeout or failed start gives empty text, which the callers read as no manager or no
  // geometry.
  if (!process.waitForFinished(5000)) return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

int Field(const QString& text, const QString& name) {
  // The sign is optional because a window can lie left of or above the screen: "Absolute
  // upper-left X:  -12" gives -12. Without a match the capture is empty and converts to 0.
  const QRegularExpression pattern(name + QStringLiteral(":\\s*(-?\\d+)"));
  return pattern.match(text).captured(1).toInt();
}

}  // namespace

TWindowManager::TWindowManager() {
  if (Running()) return;
  openbox_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
  if (!QTest::qWaitFor(&TWindowManager::Running, 10000)) qWarning("openbox did not start");
}

TWindowManager::~TWindowManager() {
  // No process was started if a manager was already there, and that one is left running.
  if (openbox_.state() == QProcess::NotRunning) return;
  openbox_.terminate();
  openbox_.waitForFinished(3000);
}

bool TWindowManager::Running() {
  // The root names the manager's check window, which names itself; the root's property outlives
  // a manager that has gone, its window does not.
  const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-f]+)"));
  const QString root = Run(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
  const QString window = id.match(root).captured(1);
  if (window.isEmpty()) return false;
  const QString self = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                                     QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
  // If the root names 0x400001, that window must name 0x400001 as well; a missing or different id
  // means no manager.
  return id.match(self).captured(1) == window;
}

QRect ServerGeometry(const QWidget* window) {
  const QString info =
      Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())});
  if (!info.contains(QStringLiteral("IsViewable"))) return QRect();
  return QRect(Field(info, QStringLiteral("Absolute upper-left X")),
               Field(info, QStringLiteral("Absolute upper-left Y")),
               Field(info, QStringLiteral("Width")), Field(info, QStringLiteral("Height")));
}
