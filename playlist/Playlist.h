#pragma once

#include "shell/VelForm.h"

#include <QLabel>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

class TColorListBox;
class TCoolButton;
class TImageGroupBox;

// The playlist window: the ordered list of movie files that the movie window plays, with the
// commands to add, drop, remove, reorder, sort and shuffle entries and to play one at once.
// FileList holds the full paths, ListBox->Items() their display texts, always in step; the
// current entry is ListBox->CurIndex(). Closing the window only hides it.
class TPlaylistDlg final : public TVelmoraForm {
  Q_OBJECT
 public:
  TPlaylistDlg();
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
  // Asks the movie window to play the focus entry now.
  std::function<void(TPlaylistDlg* sender)> OnPlayEntry;
  // Fired when the window becomes the active window.
  std::function<void(TPlaylistDlg* sender)> OnActivate;
  // Fired when the entries or the play order change, so the movie after the playing one may be
  // another one now.
  std::function<void(TPlaylistDlg* sender)> OnOrderChanged;
  QString FilesSection;
  QStringList FileList;

  // The add-files dialog's initial folder ("Dir").
  QString OpenDlgInitialDir;
  // The dialog itself; tests put their own chooser here.
  std::function<QStringList(TPlaylistDlg* owner)> ChooseFiles;
  static const QString kOpenDlgFilter;

  // The random flag, as the movie window reads it: the indicator is shown.
  bool RandomOn() const;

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
  // The current entry moved (the movie window's playlist step): keep "LastNum" up to date.
  void CurrentEntryChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateParts();
  TCoolButton* MakeButton(const QString& picture, QRect bounds);
  // Inserts a block of paths at InsertPos at once, keeping the current entry on its file.
  void InsertFiles(const QStringList& paths);
  // Sets every selection flag off and sizes the flags to the entries.
  void ClearSelection();
  bool PointerOverEntry() const;
  // A change to the list: it is saved within a second, so a crash loses nothing.
  void PlaylistChanged();

  QTimer saveTimer_;
};
