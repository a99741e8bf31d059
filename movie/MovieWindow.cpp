// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window's parts, popup menu, creation, showing and closing.
#include "movie/Movie.h"

#include "base/Random.h"
#include "controls/ControlsAccessible.h"
#include "desktop/Cursors.h"
#include "desktop/FileDrops.h"
#include "desktop/ScreenSaver.h"
#include "desktop/Screens.h"
#include "desktop/WindowPlacement.h"
#include "movie/DisplayModes.h"
#include "movie/PlaybackController.h"
#include "movie/Skeleton.h"
#include "movie/StillPicture.h"
#include "movie/VideoPlayer.h"
#include "playlist/Playlist.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QTimer>

namespace {

// Runs a command's shortcut with a flag up, so that the command knows its key triggered it.
class TShortcutWatch final : public QObject {
 public:
  // The flag is held by reference, so it has to stay valid for as long as actions use this watch;
  // the form passes its own triggeredByKey_.
  TShortcutWatch(bool& flag, QObject* parent) : QObject(parent), flag_(flag) {}

 protected:
  // Qt delivers a key's shortcut to the action as an event, while a click in the menu sends none.
  // So the flag is up only during a key's command. Other events and disabled actions go on to Qt's
  // own handling.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* action = qobject_cast<QAction*>(watched);
    if (event->type() != QEvent::Shortcut || !action || !action->isEnabled()) return false;
    flag_ = true;
    action->trigger();
    flag_ = false;
    // Ends the event here. Passed on, it would make the action trigger a second time, and a mode's
    // check mark would flip straight back.
    return true;
  }

 private:
  bool& flag_;
};

}  // namespace

TMovieForm::TMovieForm(TDisplayModes& modes, TPlaybackController& playback, TVideoPlayer& player)
    : TVelmoraForm(nullptr, Qt::Window | Qt::FramelessWindowHint),
      Vp1(&player),
      Playback(&playback),
      modes_(modes) {
  CreateParts();
  CreateMenu();
  FormCreate();
}

// Playback stops while the player and the panel still exist; as child objects they are deleted
// only after this body has run.
TMovieForm::~TMovieForm() {
  Playback->Stop();
  FormDestroy();
}

void TMovieForm::CreateParts() {
  SetAccessibleRole(this, QAccessible::Window);
  setWindowTitle(QStringLiteral(" Velmora Movie !"));
  // Assistive tools read the name without the title's flourish.
  setAccessibleName(QStringLiteral("Velmora Movie"));
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);

  connect(&modes_, &TDisplayModes::BlackBackgroundChanged, this, &TMovieForm::ShowBlackBackground);
  connect(&modes_, &TDisplayModes::FullScreenChanged, this, &TMovieForm::ShowFullScreen);
  connect(&modes_, &TDisplayModes::StayOnTopChanged, this, &TMovieForm::ShowStayOnTop);

  Panel1 = new QWidget(this);
  Panel1->setGeometry(0, 0, 320, 240);
  Panel1->setAutoFillBackground(true);
  // Named after what plays (ShowMovie, ShowStill).
  SetAccessibleRole(Panel1, QAccessible::Animation);

  Image1 = new TStillPicture(Panel1);
  Image1->setGeometry(0, 0, 320, 240);
  Image1->hide();

  // Taken in here, between the still picture and the overlay: the panel's children stack in
  // the order they came.
  Vp1->setParent(Panel1);

  Skeleton = new TSkeleton(Panel1);
  Skeleton->setGeometry(0, 0, 313, 241);
  connect(Skeleton, &TSkeleton::MouseDown, this, &TMovieForm::SkeletonMouseDown);
  connect(Skeleton, &TSkeleton::MouseMove, this, &TMovieForm::SkeletonMouseMove);
  connect(Skeleton, &TSkeleton::MouseUp, this, &TMovieForm::SkeletonMouseUp);
  connect(Skeleton, &TSkeleton::DblClick, this, &TMovieForm::SkeletonDblClick);

  Playback->setParent(this);
  connect(Playback, &TPlaybackController::MovieOpened, this, &TMovieForm::ShowMovie);
  connect(Playback, &TPlaybackController::StillPicture, this, &TMovieForm::ShowStill);
  connect(Playback, &TPlaybackController::DarkChanged, this, &TMovieForm::ShowDark);
  // The command line's movie has ended.
  connect(Playback, &TPlaybackController::Finished, this, &TMovieForm::close);

  // The screen stays awake while movies play, also through the cut from one to the next.
  screenSaver_ = new TScreenSaverInhibitor(this);
  connect(Playback, &TPlaybackController::PlayingRunChanged, screenSaver_,
          &TScreenSaverInhibitor::SetInhibited);
}

// The key may be empty: FormCreate() gives the playback commands theirs later, and the watch
// installed here covers those too. An empty handler is not connected, since calling it would
// throw.
QAction* TMovieForm::AddCommand(QMenu* menu, const QString& caption, const QKeySequence& key,
                                std::function<void()> handler) {
  QAction* action = menu->addAction(caption);
  action->setShortcut(key);
  action->setShortcutContext(Qt::WindowShortcut);
  if (handler) connect(action, &QAction::triggered, this, std::move(handler));
  // Shortcuts act while the window has the keyboard, also with the menu closed.
  addAction(action);
  // One watch serves all the commands, made with the first of them.
  if (!shortcutWatch_) shortcutWatch_ = new TShortcutWatch(triggeredByKey_, this);
  action->installEventFilter(shortcutWatch_);
  return action;
}

void TMovieForm::CreateMenu() {
  PopupMenu1 = new QMenu(this);
  PlaylistMI = AddCommand(PopupMenu1, QStringLiteral("Playlist..."),
                          QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PlaylistMIClick(); });
  HelpMI = AddCommand(PopupMenu1, QStringLiteral("Help..."), QKeySequence(Qt::Key_F1),
                      [this] { HelpMIClick(); });
  N1 = PopupMenu1->addSeparator();
  PlaybackMI = PopupMenu1->addMenu(QStringLiteral("Playback"));
  StepMI = AddCommand(PlaybackMI, QStringLiteral("Step"), {}, [this] { Playback->Step(); });
  BackMI = AddCommand(PlaybackMI, QStringLiteral("Back"), {}, [this] { Playback->Back(); });
  NextMI = AddCommand(PlaybackMI, QStringLiteral("Next"), {}, [this] { Playback->Next(); });
  PrevMI = AddCommand(PlaybackMI, QStringLiteral("Prev"), {}, [this] { Playback->Prev(); });
  PauseMI = AddCommand(PlaybackMI, QStringLiteral("Pause"), {},
                       [this] { Playback->Pause(TriggerSource()); });
  N2 = PopupMenu1->addSeparator();
  BlackBackgroundMI =
      AddCommand(PopupMenu1, QStringLiteral("Black Background"), QKeySequence(Qt::CTRL | Qt::Key_B),
                 [this] { BlackBackgroundMIClick(TriggerSource()); });
  FullScreenMI =
      AddCommand(PopupMenu1, QStringLiteral("Full Screen"), QKeySequence(Qt::CTRL | Qt::Key_F),
                 [this] { FullScreenMIClick(TriggerSource()); });
  StayOnTopMI =
      AddCommand(PopupMenu1, QStringLiteral("Stay on Top"), QKeySequence(Qt::CTRL | Qt::Key_T),
                 [this] { StayOnTopMIClick(TriggerSource()); });
  // Triggering inverts the mark of a checkable action before its handler runs, and the mode
  // commands read that mark as the new state.
  for (QAction* mode : {BlackBackgroundMI, FullScreenMI, StayOnTopMI})
    mode->setCheckable(true);
  N3 = PopupMenu1->addSeparator();
  ExitMI = AddCommand(PopupMenu1, QStringLiteral("Exit"), {}, [this] { ExitMIClick(); });
}

void TMovieForm::FormCreate() {
  SetRegSection(Setting::kMovieSectionName);
  DragMove = false;
  GeometryMode = kGeometryNone;
  TrackBounds = false;
  TVelmoraForm::FormCreate();

  Cursors::Register(Cursors::kHand, QCursor(QPixmap(QStringLiteral(":/movie/hand.png")), 12, 4));

  Dragging = false;
  IgnoreMouseDown = false;
  CursorShown = true;

  StepMI->setShortcut(QKeySequence(Qt::Key_Up));
  BackMI->setShortcut(QKeySequence(Qt::Key_Down));
  NextMI->setShortcut(QKeySequence(Qt::Key_Right));
  PrevMI->setShortcut(QKeySequence(Qt::Key_Left));
  PauseMI->setShortcut(QKeySequence(Qt::Key_Space));

  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) AppDeactivate();
          });

  // The window gets its real size and place before it is shown: a window manager places a window
  // it is given without a size as it likes, and what the program then knows of its place is
  // wrong.
  // Where the window system places windows itself (Wayland), the saved place is neither applied
  // nor overwritten: it stays for a later session that can place windows.
  const QPoint stored =
      WindowPlacement::CanPlaceWindows()
          ? QPoint(
                ReadRegIntIn(RegSection(), Setting::kLeft, -kMaxStoredPixels, kMaxStoredPixels, 0),
                ReadRegIntIn(RegSection(), Setting::kTop, -kMaxStoredPixels, kMaxStoredPixels, 0))
          : Screens::Holding(geometry()).topLeft();
  const QSize design = ::StepSize(0);
  modes_.ClampSizeStep(Screens::Holding(QRect(Screens::OnScreen(stored, design), design)).size());
  Panel1->resize(modes_.PictureSize());
  BlackBackgroundMI->setChecked(modes_.BlackBackground());
  FullScreenMI->setChecked(modes_.FullScreen());
  StayOnTopMI->setChecked(modes_.StayOnTop());
  if (modes_.StayOnTop()) WindowPlacement::SetStaysOnTop(this, true);
  if (modes_.FullScreen()) {
    HidePointer();
    WindowPlacement::SetFullScreenState(this, true, [this] { PlaceForMode(); });
  }
  PlaceWindow(stored.x(), stored.y());

  Random::Seed();
}

// Qt sends a show event every time the window appears; shown_ keeps FormShow() to the first.
void TMovieForm::showEvent(QShowEvent* event) {
  TVelmoraForm::showEvent(event);
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TMovieForm::FormShow() {
  setAcceptDrops(true);
}

// Null takes the playlist away from the controller as well. Giving the same playlist again does
// not connect it twice.
void TMovieForm::SetPlaylist(TPlaylistDlg* playlist) {
  PlaylistDlg = playlist;
  Playback->SetPlaylist(playlist ? &playlist->Model() : nullptr);
  if (!playlist) return;
  // This window is the context of the connection: it ends with either window.
  connect(playlist, &TPlaylistDlg::OnActivate, this, &TMovieForm::PlaylistActivate,
          Qt::UniqueConnection);
}

void TMovieForm::FormClose() {
  if (WindowPlacement::CanPlaceWindows()) {
    const QPoint place = PicturePlace();
    WriteRegInt(RegSection(), Setting::kTop, place.y());
    WriteRegInt(RegSection(), Setting::kLeft, place.x());
  }
  modes_.SaveSizeStep();
  resize(width(), 0);
}

// Every close comes through here, by Exit or by the end of the command line's movie. The screen
// saver is released explicitly, and Closed() goes out last, when the settings are already written.
void TMovieForm::closeEvent(QCloseEvent* event) {
  Playback->Stop();
  screenSaver_->SetInhibited(false);
  FormClose();
  event->accept();
  Q_EMIT Closed();
}

void TMovieForm::ExitMIClick() {
  close();
}

void TMovieForm::contextMenuEvent(QContextMenuEvent* event) {
  // Asked for from the keyboard: over the middle of the picture, wherever the pointer is.
  const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
  PopupMenu1->popup(byKey ? Panel1->mapToGlobal(Panel1->rect().center()) : event->globalPos());
}

void TMovieForm::dragEnterEvent(QDragEnterEvent* event) {
  AcceptFileDrag(event);
}

void TMovieForm::dragMoveEvent(QDragMoveEvent* event) {
  AcceptFileDrag(event);
}

void TMovieForm::dropEvent(QDropEvent* event) {
  // A drop that AcceptFileDrag() refuses plays nothing.
  if (AcceptFileDrag(event)) Playback->PlayUrls(event->mimeData()->urls());
}
