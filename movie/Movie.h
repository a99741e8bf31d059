// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "movie/FailedRounds.h"
#include "platform/MediaPlayer.h"
#include "shell/VelForm.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class TPlaylistDlg;
class TScreenSaverInhibitor;
class TSkeleton;
class TVideoPlayer;

// The movie window, the program's main window: a borderless black window whose panel shows the
// movie. Its 100 ms timer drives playback; its popup menu and keys carry the playback commands
// and the display modes.
class TMovieForm final : public TVelmoraForm {
  Q_OBJECT
 public:
  // params: the command line after the options; the first one is a movie to play once.
  // device: the media device for the player; libmpv when none is given.
  explicit TMovieForm(QStringList params, std::unique_ptr<TMediaDevice> device = nullptr);
  ~TMovieForm() override;

  QWidget* Panel1 = nullptr;
  QLabel* Image1 = nullptr;
  TVideoPlayer* Vp1 = nullptr;
  QTimer* Timer1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* PlaylistMI = nullptr;
  QAction* HelpMI = nullptr;
  QMenu* PlaybackMI = nullptr;
  QAction* N1 = nullptr;
  QAction* N2 = nullptr;
  QAction* BlackBackgroundMI = nullptr;
  QAction* FullScreenMI = nullptr;
  QAction* StayOnTopMI = nullptr;
  QAction* StepMI = nullptr;
  QAction* BackMI = nullptr;
  QAction* NextMI = nullptr;
  QAction* PrevMI = nullptr;
  QAction* PauseMI = nullptr;
  QAction* N3 = nullptr;
  QAction* ExitMI = nullptr;
  TSkeleton* Skeleton = nullptr;

  // Playback states, the values of PlayState.
  enum TPlayState : std::uint8_t {
    psFetch = 0,      // the next tick opens the next file and plays it
    psPlaying = 1,    // a movie plays; the tick watches for its end
    psHeld = 2,       // a movie is open and held (paused)
    psFetchHeld = 3,  // held; the next tick opens the next file without playing it
  };

  // Window state.
  bool CursorShown = true;
  bool IgnoreMouseDown = false;
  bool CommandLineMode = false;
  bool Started = false;
  bool Dragging = false;
  int FullScreenLeft = 0;
  int FullScreenTop = 0;
  int DragX = 0;
  int DragY = 0;
  int SizeStep = 0;
  bool HasPendingFile = false;
  QString PendingFile;
  std::uint8_t PlayState = psFetch;

  // Playback controller.
  void Timer1Timer();
  void StepMIClick();
  void BackMIClick();
  void NextMIClick();
  void PrevMIClick();
  void PauseMIClick();
  // Goes to the position (ms) and plays on from there, or stays held there when held.
  void SeekTo(int position);
  // A movie is being opened: playback commands given now take effect once it is open.
  bool OpeningMovie() const { return opening_.underWay; }
  void WMDropFiles(const QList<QUrl>& urls);
  void TakeDroppedFile(const QString& name);
  // The next playlist entry's path; empty when the playlist has none.
  QString PlaylistStep();
  // The path PlaylistStep will give next, changing nothing.
  QString PlaylistPeek();
  // While a playlist movie plays, tells the player which movie comes next (at each tick, and at
  // once when the playlist changes).
  void PrepareNextMovie();
  // The playlist's entries or order changed.
  void PlaylistChanged();
  // The playlist window asks for its focus entry to be played now.
  void PlaylistPlayEntry(TPlaylistDlg* sender);
  // The playlist window, created right after this one; none in tests of the window alone. Either
  // window may go first: the connections made in FormShow end with it.
  QPointer<TPlaylistDlg> PlaylistDlg;

  // Sound: the volume keys' step (as in mpv), the volume command (saved as it changes), mute.
  static constexpr int kVolumeStep = 2;
  void SetVolume(int percent);
  void ChangeVolume(int delta);
  void MuteToggle();
  int Volume() const;
  bool Muted() const;

  // Display.
  void ChangeSize(int delta);
  void PlaceWindow(int left, int top);
  // The window (and panel) for the current mode, the picture where it is now, at the current step.
  void PlaceForMode();
  void BlackBackgroundMIClick();
  void FullScreenMIClick();
  void StayOnTopMIClick();
  void PlaylistMIClick();
  void HelpMIClick();
  void FormActivate();
  void FormDeactivate();
  void AppDeactivate();
  // Keeps the playlist window above a movie window that stays on top.
  void PlaylistActivate(QWidget* playlist);
  void FormKeyDown(int key);
  void FormMouseWheelDown();
  void FormMouseWheelUp();
  // Mouse over the picture; global is the pointer's screen position.
  void SkeletonMouseDown(Qt::MouseButton button, int x, int y, QPoint global);
  void SkeletonMouseMove(int x, int y, QPoint global);
  void SkeletonMouseUp(Qt::MouseButton button, int x, int y, QPoint global);
  void SkeletonDblClick();
  // The still picture's line of text: the usual hint when empty, else the message given.
  void SetStillMessage(const QString& message);
  QString StillMessage() const { return stillMessage_; }
  void HidePointer();
  void ShowPointer();
  // The screen that holds the window (its centre): the one Black Background and Full Screen
  // cover, and whose size bounds the size steps.
  QRect WindowScreen() const;
  QSize ScreenSize() const;
  // The picture's size at the current size step.
  QSize StepSize() const;
  // Where the picture is on the desktop, as "Left" and "Top" keep it: the window's place, the
  // panel's over a black background, the place to return to from Full Screen.
  QPoint PicturePlace() const;

  void FormCreate();
  void FormShow();
  void FormClose();
  void ExitMIClick();

  // The program's exit status as this window leaves it: 1 when it ends a command-line run whose
  // last movie could not be shown, else 0.
  int ExitStatus() const { return exitStatus_; }

 Q_SIGNALS:
  // The window was closed: the program ends.
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void CreateParts(std::unique_ptr<TMediaDevice> device);
  void CreateMenu();
  QAction* AddCommand(QMenu* menu, const QString& caption, const QKeySequence& key,
                      void (TMovieForm::*handler)());
  // Runs a player command, swallowing the player's errors.
  template <typename Command>
  void Guarded(Command command);

  // Moves the window (or, over a black background, the panel) so that the point grabbed at
  // DragX, DragY of the picture lies under the pointer.
  void DragTo(QPoint global);
  // Brings a saved size step within the bounds of a screen of this size.
  void ClampSizeStep(QSize screen);
  // The saved volume given to the player.
  void LoadVolume();
  // The tick opens a file without waiting for it: the outcome is taken when the player reports
  // it, or by a later tick.
  void StartOpening(const QString& file, bool playlistEntry);
  void TakeOpenOutcome();
  // While an open is under way, keeps the command to run once the movie is open, and answers
  // true; else answers false, and the command runs now.
  bool KeepForOpen(std::function<void()> command);
  // The outcome for the file opened.
  void MovieOpened(const QString& file, bool playlistEntry);
  void OpenFailed(const QString& file, bool playlistEntry);

  QStringList params_;
  bool pendingIsEntry_ = false;  // PendingFile is the playlist's current entry
  // The file being opened, until its outcome is taken.
  struct Opening {
    bool underWay = false;
    QString file;
    bool playlistEntry = false;
  };
  Opening opening_;
  std::vector<std::function<void()>> keptCommands_;  // given during the open, in order
  QString stillMessage_;
  TScreenSaverInhibitor* screenSaver_ = nullptr;
  int wheelRemainder_ = 0;
  bool shown_ = false;
  TFailedRounds failedRounds_;
  int exitStatus_ = 0;
};
