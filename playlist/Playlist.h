// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playlist/PlaylistModel.h"
#include "shell/VelForm.h"

#include <QLabel>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>

class TColorListBox;
class TCoolButton;
class TImageGroupBox;

// The playlist window: shows the playlist model (TPlaylistModel) and turns the user's input
// into calls on it: add, drop, remove, reorder, sort and shuffle entries, play one at once,
// random play. ListBox shows the entries' display texts, the current entry and the selection as
// the model has them, and follows the model's change signals; the user's clicks in the list
// select there and are taken into the model. RDImg shows the random flag. Closing the window only
// hides it.
class TPlaylistDlg final : public TVelmoraForm {
  Q_OBJECT
 public:
  using TStore = TPlaylistModel::TStore;
  // Shows the model, which outlives the window.
  explicit TPlaylistDlg(TPlaylistModel& model);
  // With a model of its own (tests of the window alone, benches).
  explicit TPlaylistDlg(TStore store = TStore::ReadWrite);
  ~TPlaylistDlg() override;

  TPlaylistModel& Model() { return model_; }
  const TPlaylistModel& Model() const { return model_; }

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

  // Where the last drop pointed: the entry under the pointer, or the end of the list.
  int InsertPos = 0;

  // The folder the add dialog opens at: the model's dialog folder while it is there, else the
  // user's videos folder, else the home folder.
  QString OpenDlgFolder() const;
  // The dialog itself; tests put their own chooser here.
  std::function<QStringList(TPlaylistDlg* owner)> ChooseFiles;
  static const QString kOpenDlgFilter;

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
  void ListBoxKeyDown(int& key, Qt::KeyboardModifiers shift);
  void MuteBtnClick();
  void RandomBtnClick();
  void SortBtnClick(QObject* sender);

 Q_SIGNALS:
  // The window became the active window.
  void OnActivate(TPlaylistDlg* sender);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Plays the entry the keyboard focus marks, if there is one.
  void PlayFocusEntry();
  explicit TPlaylistDlg(std::unique_ptr<TPlaylistModel> own);
  void CreateParts();
  TCoolButton* MakeButton(const QString& picture, QRect bounds);
  // Keyboard use: the tab order, each button's name, key and tooltip, the focus marks.
  void SetUpKeyboard();
  bool PointerOverEntry() const;
  // The model's state into the list box: the whole list, the current entry, the selection.
  void ShowEntries();
  void ShowCurrent(int index);
  void ShowSelection();
  void ShowRandom(bool on);
  // The user's selection in the list box into the model.
  void TakeSelection();

  std::unique_ptr<TPlaylistModel> ownModel_;
  TPlaylistModel& model_;
  // The list box and the model are being brought in step: what one side shows meanwhile is not
  // taken back.
  bool syncing_ = false;
};
