// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "movie/ChangeSource.h"
#include "shell/VelForm.h"

#include <QPointer>
#include <QSize>

#include <functional>

class QAction;
class QMenu;
class TDisplayModes;
class TPlaybackController;
class TPlaylistDlg;
class TScreenSaverInhibitor;
class TSkeleton;
class TStillPicture;
class TVideoPlayer;

// The movie window, the program's main window: a borderless black window whose panel shows the
// movie that its playback controller plays, at the size and in the display modes the display
// modes model holds. Its popup menu and keys carry the playback commands to the controller, and
// the display modes to their model.
class TMovieForm : public TVelmoraForm {
  Q_OBJECT
 public:
  // The window shows the modes and what the controller plays on the player; it takes the player
  // into its panel and the controller as its own: both end with it. The modes outlive it.
  TMovieForm(TDisplayModes& modes, TPlaybackController& playback, TVideoPlayer& player);
  ~TMovieForm() override;

  QWidget* Panel1 = nullptr;
  TStillPicture* Image1 = nullptr;
  TVideoPlayer* const Vp1;
  QMenu* PopupMenu1 = nullptr;
  QAction* PlaylistMI = nullptr;
  QAction* HelpMI = nullptr;
  QMenu* PlaybackMI = nullptr;
  QAction* BlackBackgroundMI = nullptr;
  QAction* FullScreenMI = nullptr;
  QAction* StayOnTopMI = nullptr;
  QAction* PauseMI = nullptr;
  TSkeleton* Skeleton = nullptr;

  // Window state.
  bool CursorShown = true;
  bool IgnoreMouseDown = false;
  bool Dragging = false;

  // What plays: the window shows it and forwards the keys, the menu and drops to it.
  TPlaybackController* const Playback;
  // The playlist window, created right after this one; none in tests of the window alone. Either
  // window may go first: the connections made here end with it.
  void SetPlaylist(TPlaylistDlg* playlist);

  // Display.
  void ChangeSize(int delta);
  void PlaceWindow(int left, int top);
  // The window (and panel) for the current mode, the picture where it is now, at the current step.
  void PlaceForMode();
  // The display modes and the size step the window shows.
  TDisplayModes& Modes() const { return modes_; }
  // A mode's menu item has been triggered (its check mark already turned): the mode follows it.
  void BlackBackgroundMIClick(TChangeSource source);
  void FullScreenMIClick(TChangeSource source);
  void StayOnTopMIClick(TChangeSource source);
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
  QString StillMessage() const;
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
  void moveEvent(QMoveEvent* event) override;

 private:
  void CreateParts();
  void CreateMenu();
  QAction* AddCommand(QMenu* menu, const QString& caption, const QKeySequence& key,
                      std::function<void()> handler);
  // Who triggered the menu command that runs now: its key, or the menu.
  TChangeSource TriggerSource() const {
    return triggeredByKey_ ? TChangeSource::Key : TChangeSource::Menu;
  }

  // Moves the window (or, over a black background, the panel) so that the point grabbed at
  // DragX, DragY of the picture lies under the pointer.
  void DragTo(QPoint global);
  // The window follows a display mode turned on or off, whoever turned it.
  void ShowBlackBackground(bool on);
  void ShowFullScreen(bool on);
  void ShowStayOnTop(bool on);
  // The controller's reports: a movie opened, the still picture.
  void ShowMovie(const QString& file);
  void ShowStill(const QString& message);
  // Outside the on hours: black, not the still picture.
  void ShowDark(bool dark);

  TDisplayModes& modes_;
  QPointer<TPlaylistDlg> PlaylistDlg;
  QAction* N1 = nullptr;
  QAction* N2 = nullptr;
  QAction* N3 = nullptr;
  QAction* StepMI = nullptr;
  QAction* BackMI = nullptr;
  QAction* NextMI = nullptr;
  QAction* PrevMI = nullptr;
  QAction* ExitMI = nullptr;
  int FullScreenLeft = 0;
  int FullScreenTop = 0;
  int DragX = 0;
  int DragY = 0;
  TScreenSaverInhibitor* screenSaver_ = nullptr;
  int wheelRemainder_ = 0;
  bool shown_ = false;
  // The window's own place in normal mode: where it was put or dragged. A window manager that
  // pushes a window grown by a size step back onto the screen moves it elsewhere; that place is
  // not the window's own.
  QPoint ownPlace_;
  // A size step left the window partly off its screen: the move that follows may be the window
  // manager's push.
  bool pushExpected_ = false;
  bool triggeredByKey_ = false;
  QObject* shortcutWatch_ = nullptr;
};
