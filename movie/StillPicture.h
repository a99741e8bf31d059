// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The still picture shown when no movie can be: the artwork centred in proportion, black around
// it, drawn at the screen's own pixels. It caches what it drew until its size, its screen's scale
// or its message changes.
class TStillPicture final : public QWidget {
  Q_OBJECT
 public:
  explicit TStillPicture(QWidget* parent);

  // The line at the picture's foot: the usual hint when empty, else the message given.
  void SetMessage(const QString& message);
  QString Message() const { return message_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString message_;
  // The picture alone, at the screen's pixels; the black around it is filled at each paint.
  QImage cache_;
};
