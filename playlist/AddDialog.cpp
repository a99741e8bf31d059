// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/AddDialog.h"

#include "storage/FilePaths.h"

#include <QFileDialog>
#include <QSettings>
#include <QUrl>

namespace {

// Qt's file dialog reads its last folder, its history and its side bar from the user's Qt
// settings when it is made, and writes them back when it goes, with no way to turn either off;
// the program keeps no settings of its own in that scope, so it is sent where nothing stands.
void KeepQtSettingsAway() {
  static const bool kept = [] {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FilePaths::kNowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FilePaths::kNowhere);
    return true;
  }();
  (void)kept;
}

}  // namespace

QStringList ChooseFilesToAdd(QWidget* parent, const QString& title, const QString& folder,
                             const QStringList& filters) {
  KeepQtSettingsAway();
  QFileDialog dialog(parent, title, folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Its side bar would show the home folder, which may be the share that stopped.
  dialog.setSidebarUrls({QUrl::fromLocalFile(folder)});
  dialog.setHistory({});
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(filters);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}
