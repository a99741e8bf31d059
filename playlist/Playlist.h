// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playlist/MovieCom.h"
#include "shell/VelForm.h"

#include "storage/FileCheck.h"
#include "storage/OwnFileRead.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class TColorListBox;
class TPlaylistFile;
struct TPlaylistFileRead;
struct TWholeFile;
class TReturnPath;
class TCoolButton;
class TImageGroupBox;

// The playlist window: the ordered list of movie files that the movie window plays, with the
// commands to add, drop, remove, reorder, sort and shuffle entries and to play one at once.
// FileList holds the full paths, ListBox->Items() their display texts, always in step; the
// current entry is ListBox->CurIndex(). Closing the window only hides it.
//
// The playlist owns its sequencing: the movie window asks it for the next entry, a peek at it or
// the entry chosen to play now, and hears through OnOrderChanged that the order changed. Every
// command that changes the entries ends in one change path (EntriesChanged), which resets the
// played marks where the command calls for it before anyone is told.
class TPlaylistDlg final : public TVelmoraForm {
  Q_OBJECT
 public:
  // How this run treats the stored playlist: a movie played once from the command line leaves
  // it as it was (the list in the window may change; what the next run loads does not).
  enum class TStore { ReadWrite, ReadOnly };
  explicit TPlaylistDlg(TStore store = TStore::ReadWrite);
  ~TPlaylistDlg() override;

  QWidget* BtnPanel = nullptr;
  TImageGroupBox* ImageGroupBox1 = nullptr;
  TColorListBox* ListBox = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  TCoolButton* MuteBtn = nullptr;
  TCoolButton* RandomBtn = nullptr;
  TCoolButton* FileBtn = nullptr;
  TCoolButton* PathBtn = nullptr;
  TCoolButton* DateBtn = nullptr;
  TCoolButton* SizeBtn = nullptr;
  TCoolButton* ShuffleBtn = nullptr;
  TCoolButton* AddBtn = nullptr;
  TCoolButton* DelBtn = nullptr;
  QLabel* RDImg = nullptr;
  QLabel* MTImg = nullptr;

  bool SortAscending = true;
  int InsertPos = 0;
  QString FilesSection;
  QStringList FileList;

  // The add-files dialog's initial folder ("Dir"); empty when none was saved.
  QString OpenDlgInitialDir;
  // The folder the dialog opens at: the initial folder while it is there, else the user's
  // videos folder, else the home folder.
  QString OpenDlgFolder() const;
  // The dialog itself; tests put their own chooser here.
  std::function<QStringList(TPlaylistDlg* owner)> ChooseFiles;
  static const QString kOpenDlgFilter;

  // The random flag, as the movie window reads it: the indicator is shown.
  bool RandomOn() const;

  // Sequencing, for the movie window.
  // Moves the current entry to the one to play next (list order, or random without repeats) and
  // answers its path; empty when the playlist has no entries, or while its files are missing.
  QString StepToNextEntry();
  // The path StepToNextEntry will answer next, changing nothing the user sees; empty with no
  // entries. A random pick drawn here is kept for that step.
  QString PeekNextEntry();
  // Makes the focus entry the current one (marked played in random play) and answers its path;
  // empty when there is no focus entry.
  QString TakeFocusEntry();
  // The current entry started to play: it is the place the next run resumes from ("LastNum",
  // and "LastFile" for when the entries have moved by then). Entries skipped on the way are not.
  void SavePlace();
  // Stored entries exist but none of their files is there (a drive not mounted yet): the list is
  // kept as stored, nothing plays, and the files are looked for again every few seconds.
  bool WaitingForFiles() const { return waitingForFiles_; }
  // The stored list's files are being looked for (a long list, or a slow or dead mount): the
  // list shows as stored and nothing plays until they have answered or their time is up.
  bool CheckingFiles() const { return checkTimer_.isActive(); }

  void FormCreate();
  void FormDestroy();
  void FormShow();
  void FormResize();
  void WMDropFiles(const QList<QUrl>& urls, QPoint screenPos);
  void InsertFile(const QString& path);
  void AddFolderFiles(const QString& folder);
  void AddBtnClick();
  void DelBtnClick();
  void ListBoxItemMove();
  void ListBoxDblClick();
  void ListBoxKeyDown(int& key);
  void MuteBtnClick();
  void RandomBtnClick();
  void SortBtnClick(QObject* sender);

  // Saves the whole playlist now: the entries, "FileCnt", "Dir" and "LastNum".
  void SavePlaylist();

 Q_SIGNALS:
  // Asks the movie window to play the focus entry now.
  void OnPlayEntry(TPlaylistDlg* sender);
  // The window became the active window.
  void OnActivate(TPlaylistDlg* sender);
  // The entries or the play order changed (the marks already reset): the movie after the playing
  // one may be another one now.
  void OnOrderChanged(TPlaylistDlg* sender);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateParts();
  TCoolButton* MakeButton(const QString& picture, QRect bounds);
  // Inserts a block of paths at InsertPos at once, keeping the current entry on its file.
  void InsertFiles(const QStringList& paths);
  // Inserts the entries the names make (files, and the movie files of folders) as one block at
  // InsertPos. They are looked for off this thread: when that takes more than a moment (a big
  // tree, a slow share), the window goes on, and the block goes in when it is ready.
  void InsertDropped(const QStringList& names);
  // A block that was not ready within the moment, at the position its drop pointed at.
  void InsertLateBlock(int position, const QStringList& block);
  // Sets every selection flag off and sizes the flags to the entries.
  void ClearSelection();
  bool PointerOverEntry() const;
  enum class TMarks { Keep, Reset };
  enum class TSave { Yes, No };
  // Where every change to the entries or their order ends: the marks first, then the save
  // (on disk within a second, so a crash loses nothing), then the listeners. A list read back
  // from the file is not saved again.
  void EntriesChanged(TMarks marks, TSave save = TSave::Yes);
  // Loads the stored entries, those whose files are missing for now included, and the place to
  // resume.
  void LoadPlaylist();
  QStringList ReadStoredEntries();
  // The entries of a [Files] section in the settings file, where earlier versions kept them:
  // moved once into the playlist file.
  QStringList MoveOldFilesSection();
  // The playlist file changed: reloaded when anything else than this program wrote it.
  void WatchPlaylistFile();
  void PlaylistFileChanged();
  // Looks at the file off this thread; TakeLook takes what the look found.
  void ReloadPlaylistFile();
  void TakeLook(const QString& path, const TWholeFile& file);
  // A list read from the file becomes the version this window has taken in.
  void TakeInRead(const TPlaylistFileRead& read);
  // Something that is not a list of ours stands at the path: it is not saved over.
  void RefuseFile(const QString& why);
  // A file too large to be ours is renamed aside; the list in memory is saved in its place.
  void SetAsideTooBig(const QString& why);
  // The stored list's files are looked for off this thread; then the entries become the whole
  // stored list, missing files included (when none is there, its drive is awaited); then runs
  // then. An answer within a moment is taken at once; a later
  // one when it comes, while the list shows as stored. A file that has not answered in time
  // stays listed. A change to the entries meanwhile ends the look, and then never runs.
  void ShowStoredList(const QStringList& stored, std::function<void()> then);
  void TakeCheckedList();
  void SetEntries(const QStringList& paths);
  // The current entry: "LastNum", or where "LastFile" is listed when that entry is another file.
  void ResumePlace();
  void LookForMissingFiles();
  void StopWaitingForFiles();

  std::unique_ptr<TPlaylistFile> playlistFile_;
  QFileSystemWatcher fileWatcher_;
  QTimer reloadTimer_;
  // What the file held when last read, so that a notice of no real change is passed over.
  QByteArray loadedBytes_;
  // The playlist file's version when last looked at.
  TFileStamp seenStamp_;
  // A look at the file is under way; another was asked for meanwhile.
  bool lookRunning_ = false;
  bool lookAgain_ = false;
  QElapsedTimer lookClock_;
  // Looks started; only the newest one's answer is taken.
  quint64 lookCount_ = 0;
  // A save of ours was dropped for someone else's version: once that is read, the list in memory
  // is saved again unless it is replaced.
  bool resaveAfterLook_ = false;
  // Something that cannot be read stands where the playlist file should be: the list is not
  // saved over it.
  bool fileUnreadable_ = false;
  TDrawnPick drawnPick_;
  bool leaveStored_ = false;
  bool waitingForFiles_ = false;
  // Entries of the list last loaded whose files were not there, for the log.
  qsizetype missingAtLoad_ = 0;
  QTimer lookForFilesTimer_;
  std::unique_ptr<TFileChecks> fileChecks_;
  QStringList checkedList_;
  std::function<void()> afterCheck_;
  QTimer checkTimer_;
  QElapsedTimer checkClock_;
  // The entry last started, as the next run is to find it.
  QString placeFile_;
  // Where walks of dropped folders that took longer than a moment hand in their blocks, and
  // looks at the playlist file their findings.
  std::shared_ptr<TReturnPath> dropReturn_;
};
