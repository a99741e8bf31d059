// SPDX-License-Identifier: GPL-3.0-or-later
// The application object as the program sets it up: window titles reach the window system as
// the program gives them.
#include "app/Application.h"
#include "desktop/HelpViewer.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

namespace {

// The title the window manager shows, as the window carries it on the X server.
QString NativeTitle(const QWidget* window) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                        QStringLiteral("_NET_WM_NAME")});
  if (!xprop.waitForFinished(5000)) return QString();
  const QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
  const qsizetype quote = line.indexOf(QLatin1Char('"'));
  return quote < 0 ? line : line.mid(quote + 1).chopped(1);
}

}  // namespace

class ApplicationTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    SetUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
  }

  void titlesAreShownAsGiven() {
    QWidget dialog;
    dialog.setWindowTitle(QStringLiteral("Add file(s) to playlist"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(NativeTitle(&dialog), QStringLiteral("Add file(s) to playlist"));

    Help::SetHelpFile(QStringLiteral("VelMovie.html"));
    Help::ShowContext(Help::kMovieWindowTopic);
    QWidget* help = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && window != &dialog) help = window;
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QCOMPARE(NativeTitle(help), QStringLiteral("Velmora Movie Help"));
  }
};

QTEST_MAIN(ApplicationTest)
#include "tst_Application.moc"
