// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/FileDrops.h"

#include <QDropEvent>
#include <QMimeData>

// Picks copy before link from the actions the source offers, and ignores the event when it offers
// neither or carries no URLs.
bool AcceptFileDrag(QDropEvent* event) {
  const Qt::DropActions offered = event->possibleActions();
  const Qt::DropAction action = offered.testFlag(Qt::CopyAction)   ? Qt::CopyAction
                                : offered.testFlag(Qt::LinkAction) ? Qt::LinkAction
                                                                   : Qt::IgnoreAction;
  if (action == Qt::IgnoreAction || !event->mimeData() || !event->mimeData()->hasUrls()) {
    event->ignore();
    return false;
  }
  // Set explicitly because the action the source proposes may be a move.
  event->setDropAction(action);
  event->accept();
  return true;
}
