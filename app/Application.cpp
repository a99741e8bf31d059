#include "app/Application.h"

#include "platform/Cursors.h"
#include "shell/VelRegi.h"

#include <QApplication>
#include <QIcon>

void SetUpApplication(QApplication& app) {
  app.setApplicationName(QStringLiteral("velmora-movie"));
  app.setApplicationDisplayName(QStringLiteral(" Velmora Movie !"));
  app.setWindowIcon(QIcon(QStringLiteral(":/movie/velmora-movie.png")));
  app.setQuitOnLastWindowClosed(false);
}

void FinishApplication() {
  FlushRegistry();
  Cursors::Clear();
}
