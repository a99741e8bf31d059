// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Mpris.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>

// The two MPRIS interfaces as Qt D-Bus exports them: their properties and methods carry the
// names MPRIS gives them, and each one hands over to the service, which does the work.

class TMprisRootAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen)
  Q_PROPERTY(bool Fullscreen READ Fullscreen WRITE SetFullscreen)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
 public:
  // The service is passed as the QObject parent: Qt D-Bus finds the adaptors to export among an
  // object's children, and the parent deletes them. An adaptor therefore belongs on the heap, and
  // service_ stays valid for as long as the adaptor lives.
  explicit TMprisRootAdaptor(TMprisService* service)
      : QDBusAbstractAdaptor(service), service_(service) {}

  static bool CanQuit() { return true; }
  static bool CanRaise() { return true; }
  static bool CanSetFullscreen() { return true; }
  bool Fullscreen() const { return service_->Fullscreen(); }
  void SetFullscreen(bool on) { service_->SetFullscreen(on); }
  // False tells clients not to look for the optional org.mpris.MediaPlayer2.TrackList interface,
  // which has no adaptor here.
  static bool HasTrackList() { return false; }
  static QString Identity() { return QStringLiteral("Velmora Movie"); }
  static QString DesktopEntry() { return QStringLiteral(VELMORA_APP_ID); }
  static QStringList SupportedUriSchemes() { return {QStringLiteral("file")}; }
  // The .desktop file's list, given to the build from the same place.
  static QStringList SupportedMimeTypes() {
    // Splits one comma-separated string literal, so "video/mp4,video/webm" gives two entries.
    // SkipEmptyParts keeps a trailing comma or an empty list from producing an entry with no name.
    return QStringLiteral(VELMORA_MIME_TYPES).split(QLatin1Char(','), Qt::SkipEmptyParts);
  }

 public Q_SLOTS:
  // Qt D-Bus exports an adaptor's public slots as methods of its interface, so a slot added to
  // this section becomes callable from the bus.
  void Quit() { service_->Quit(); }
  void Raise() { service_->Raise(); }

 private:
  TMprisService* service_;
};

// The playback half of the pair. LoopStatus and Rate have no WRITE accessor, so on the bus they
// are read-only, while Shuffle and Volume can be set.
class TMprisPlayerAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(QString LoopStatus READ LoopStatus)
  Q_PROPERTY(double Rate READ Rate)
  Q_PROPERTY(double MinimumRate READ Rate)
  Q_PROPERTY(double MaximumRate READ Rate)
  Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(bool CanGoNext READ CanGoNext)
  Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
  Q_PROPERTY(bool CanPlay READ CanPlay)
  Q_PROPERTY(bool CanPause READ CanPlay)
  Q_PROPERTY(bool CanSeek READ CanSeek)
  Q_PROPERTY(bool CanControl READ CanControl)
 public:
  explicit TMprisPlayerAdaptor(TMprisService* service)
      : QDBusAbstractAdaptor(service), service_(service) {}

  QString PlaybackStatus() const { return service_->PlaybackStatus(); }
  QString LoopStatus() const { return service_->LoopStatus(); }
  // Backs Rate, MinimumRate and MaximumRate alike: with all three at 1.0, clients learn that the
  // speed is fixed.
  static double Rate() { return 1.0; }
  bool Shuffle() const { return service_->Shuffle(); }
  void SetShuffle(bool on) { service_->SetShuffle(on); }
  QVariantMap Metadata() const { return service_->Metadata(); }
  double Volume() const { return service_->Volume(); }
  void SetVolume(double volume) { service_->SetVolume(volume); }
  // MPRIS clients count the position on by themselves while a movie plays and do not expect
  // PropertiesChanged for it; a jump reaches them through Seeked.
  qlonglong Position() const { return service_->Position(); }
  bool CanGoNext() const { return service_->CanGoNext(); }
  bool CanGoPrevious() const { return service_->CanGoPrevious(); }
  // Read for CanPause as well, so the two properties cannot disagree.
  bool CanPlay() const { return service_->CanPlay(); }
  bool CanSeek() const { return service_->CanSeek(); }
  static bool CanControl() { return true; }

 public Q_SLOTS:
  void Next() { service_->Next(); }
  void Previous() { service_->Previous(); }
  void Pause() { service_->Pause(); }
  void PlayPause() { service_->PlayPause(); }
  void Stop() { service_->Stop(); }
  void Play() { service_->Play(); }
  // Relative and in microseconds: -5000000 asks for five seconds back. SetPosition takes an
  // absolute time instead.
  void Seek(qlonglong Offset) { service_->Seek(Offset); }
  // The QDBusObjectPath parameter gives the method the D-Bus type "o" that MPRIS prescribes; a
  // QString would export it as "s" and calls from standard clients would not match.
  void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    service_->SetPosition(TrackId.path(), Position);
  }
  void OpenUri(const QString& Uri) { service_->OpenUri(Uri); }

 Q_SIGNALS:
  // Emitting this signal on the adaptor sends it out on the bus. It carries the new absolute
  // position in microseconds, not the distance moved.
  void Seeked(qlonglong Position);

 private:
  TMprisService* service_;
};
