// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/HelpViewer.h"

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace Help {

namespace {

// Keeps one help file name and at most one help window. ShowContext creates the window on demand
// and joins the name and the context number into a qrc address, so SetHelpFile has to come first.
QString& FileName() {
  static QString name;
  return name;
}

QPointer<QTextBrowser>& Window() {
  static QPointer<QTextBrowser> window;
  return window;
}

}  // namespace

void SetHelpFile(const QString& name) {
  FileName() = name;
}
const QString& HelpFile() {
  return FileName();
}

void ShowContext(int context) {
  QPointer<QTextBrowser>& window = Window();
  if (!window) {
    window = new QTextBrowser;
    // Closing the window deletes it; the QPointer then turns null and the next ShowContext builds
    // a new one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Velmora Movie Help"));
    window->setOpenExternalLinks(true);
    window->resize(560, 520);
  }
  QUrl source(QStringLiteral("qrc:/help/") + FileName());
  // Context 4 gives the fragment context-4.
  source.setFragment(QStringLiteral("context-%1").arg(context));
  window->setSource(source);
  window->scrollToAnchor(source.fragment());
  window->show();
  window->raise();
  window->activateWindow();
}

QString CurrentSource() {
  return Window() ? Window()->source().toString() : QString();
}

}  // namespace Help
