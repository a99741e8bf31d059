// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist window's parts, creation with loading, destruction with saving, and layout.
#include "playlist/Playlist.h"

#include "base/ReturnPath.h"
#include "controls/ColorBoxs.h"
#include "controls/ControlsAccessible.h"
#include "controls/CoolButton.h"
#include "controls/ImageBox.h"
#include "desktop/Colors.h"
#include "desktop/Cursors.h"
#include "desktop/FileDrops.h"
#include "desktop/Fonts.h"
#include "playlist/FolderWalk.h"
#include "shell/SettingNames.h"

#include <QDragEnterEvent>
#include <QMimeData>

namespace {

// The name goes into the resource path as it stands: "Title" gives ":/playlist/Title.png". QPixmap
// reports no error for a path it cannot load but stays null, so a misspelt name shows up only as
// an empty picture.
QPixmap Picture(const QString& name) {
  return QPixmap(QStringLiteral(":/playlist/%1.png").arg(name));
}

}  // namespace

// The first two lists take what a dropped folder takes.
const QString TPlaylistDlg::kOpenDlgFilter =
    QStringLiteral("Video files (*.avi; *.mpg; \uFF65\uFF65\uFF65) (*") +
    kMovieExtensions.join(QStringLiteral(" *")) +
    QStringLiteral(");;Picture files (*.png; *.jpg; \uFF65\uFF65\uFF65) (*") +
    kPictureExtensions.join(QStringLiteral(" *")) +
    QStringLiteral(
        ");;"
        "AVI files (*.avi) (*.avi);;"
        "MPEG files (*mpg; *.mpeg) (*.mpg *.mpeg);;"
        "Quick Time Movie files(*.mov; *.qt) (*.mov *.qt);;"
        "All files (*.*) (*)");

// The caller keeps the model, which must outlive the window since only a reference is held. The
// parts come before FormCreate, which fills them from the model and uses their pointers unchecked.
TPlaylistDlg::TPlaylistDlg(TPlaylistModel& model) : TVelmoraForm(nullptr, Qt::Tool), model_(model) {
  CreateParts();
  FormCreate();
}

TPlaylistDlg::TPlaylistDlg(TStore store) : TPlaylistDlg(std::make_unique<TPlaylistModel>(store)) {}

// model_ is bound to what ownModel_ holds, so ownModel_ must be declared before model_ in the
// class: members are initialised in the order of their declaration, not of this list.
TPlaylistDlg::TPlaylistDlg(std::unique_ptr<TPlaylistModel> own)
    : TVelmoraForm(nullptr, Qt::Tool), ownModel_(std::move(own)), model_(*ownModel_) {
  CreateParts();
  FormCreate();
}

// The child widgets still exist here, as QWidget's destructor deletes them only after this body
// has run.
TPlaylistDlg::~TPlaylistDlg() {
  FormDestroy();
}

// BtnPanel becomes the button's parent, so it must exist before the first call; it also owns the
// button, and bounds counts from the panel's corner.
TCoolButton* TPlaylistDlg::MakeButton(const QString& picture, QRect bounds) {
  auto* button = new TCoolButton(BtnPanel);
  button->setGeometry(bounds);
  // The stored strips hold four frames, whatever their shape says.
  button->SetNumGlyphs(4);
  button->LoadGlyph(Picture(picture).toImage());
  button->Loaded();
  return button;
}

// Creates the parts and ties them to the model without showing any of its state yet; FormCreate
// does that. Positions and sizes set here for the panel, the frame and the list last only until
// FormResize works them out anew.
void TPlaylistDlg::CreateParts() {
  SetAccessibleRole(this, QAccessible::Dialog);
  setWindowTitle(QStringLiteral(" Velmora Movie !"));
  // Assistive tools tell it from the movie window by name; the title bar keeps its text.
  setAccessibleName(QStringLiteral("Velmora Movie: Playlist"));
  SetOuterSize(QSize(383, 314));
  move(192, 107);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  setFont(Fonts::PGothic(11));

  Image1 = new QLabel(this);
  Image1->setPixmap(Picture(QStringLiteral("Title")));
  Image1->setGeometry(20, 16, 81, 23);

  BtnPanel = new QWidget(this);
  // FormResize places the panel by the same width of 169; the two must change together.
  BtnPanel->setGeometry(200, 5, 169, 33);
  Image2 = new QLabel(BtnPanel);
  Image2->setPixmap(Picture(QStringLiteral("SortLabel")));
  Image2->setGeometry(0, 12, 26, 7);

  MuteBtn = MakeButton(QStringLiteral("MuteBtn"), QRect(55, 0, 26, 7));
  MuteBtn->SetGroupIndex(1);
  MuteBtn->SetAllowAllUp(true);
  RandomBtn = MakeButton(QStringLiteral("RandomBtn"), QRect(103, 0, 66, 10));
  RandomBtn->SetGroupIndex(2);
  RandomBtn->SetAllowAllUp(true);
  FileBtn = MakeButton(QStringLiteral("FileBtn"), QRect(28, 12, 18, 7));
  PathBtn = MakeButton(QStringLiteral("PathBtn"), QRect(52, 12, 22, 8));
  DateBtn = MakeButton(QStringLiteral("DateBtn"), QRect(80, 12, 22, 8));
  SizeBtn = MakeButton(QStringLiteral("SizeBtn"), QRect(109, 12, 20, 7));
  ShuffleBtn = MakeButton(QStringLiteral("ShuffleBtn"), QRect(134, 12, 35, 7));
  AddBtn = MakeButton(QStringLiteral("AddBtn"), QRect(32, 24, 52, 8));
  DelBtn = MakeButton(QStringLiteral("DelBtn"), QRect(98, 24, 71, 8));

  MTImg = new QLabel(BtnPanel);
  MTImg->setPixmap(Picture(QStringLiteral("MTImg")));
  MTImg->setGeometry(45, 1, 7, 6);
  RDImg = new QLabel(BtnPanel);
  RDImg->setPixmap(Picture(QStringLiteral("RDImg")));
  RDImg->setGeometry(93, 1, 7, 6);

  ImageGroupBox1 = new TImageGroupBox(this);
  ImageGroupBox1->setGeometry(5, 42, 365, 241);
  ImageGroupBox1->SetBorderStyle(Qt::SolidLine);
  ImageGroupBox1->SetBorderColor(Colors::clWhite);
  ImageGroupBox1->SetBorderWidth(1);
  ImageGroupBox1->SetBorderTopWidth(1);
  ImageGroupBox1->SetInsideColor(Colors::clBlack);
  ImageGroupBox1->SetFrameType(ftRectangle);

  ListBox = new TColorListBox(ImageGroupBox1);
  // Four pixels stay free on each side within the frame: 365 - 8 = 357 and 241 - 8 = 233.
  // FormResize keeps the same 8.
  ListBox->setGeometry(4, 4, 357, 233);
  ListBox->setFont(Fonts::PGothic(11));
  ListBox->SetFontColor(Colors::clWhite);
  ListBox->SetCurItem(true);
  ListBox->SetCurIndex(0);
  ListBox->SetStyle(TColorListBox::sRectangle);
  ListBox->SetInsideColor(Colors::clBlack);
  ListBox->SetFrameColor(Colors::clBlack);
  ListBox->SetUpDownColor(Colors::RGB(200, 221, 255));
  ListBox->SetMultiSelect(true);
  ListBox->SetItemDrag(TColorListBox::dtItem);
  ListBox->SetItemDelete(false);

  connect(MuteBtn, &TCoolButton::OnClick, this, &TPlaylistDlg::MuteBtnClick);
  connect(RandomBtn, &TCoolButton::OnClick, this, &TPlaylistDlg::RandomBtnClick);
  // The five share one slot, which tells them apart by the sender. Another sort button needs a
  // branch in SortBtnClick as well, or its click returns there without sorting.
  for (TCoolButton* sort : {FileBtn, PathBtn, DateBtn, SizeBtn, ShuffleBtn})
    connect(sort, &TCoolButton::OnClick, this, &TPlaylistDlg::SortBtnClick);
  connect(AddBtn, &TCoolButton::OnClick, this, &TPlaylistDlg::AddBtnClick);
  connect(DelBtn, &TCoolButton::OnClick, this, &TPlaylistDlg::DelBtnClick);
  // Qt reports the second press of a quick pair as a double click, so that one is bound to the
  // same slot.
  connect(DelBtn, &TCoolButton::OnDblClick, this, &TPlaylistDlg::DelBtnClick);
  ListBox->OnDblClick = [this](TColorListBox*) { ListBoxDblClick(); };
  ListBox->OnKeyDown = [this](TColorListBox*, int& key, Qt::KeyboardModifiers shift) {
    ListBoxKeyDown(key, shift);
  };
  ListBox->OnItemMove = [this](TColorListBox*) { ListBoxItemMove(); };
  // The user's own selections in the list.
  ListBox->OnSelected = [this](TColorListBox*) { TakeSelection(); };
  // One action may be reported through several of these callbacks. TakeSelection hands over the
  // complete selection each time, so a repeat just sets the same state again.
  ListBox->OnChange = [this](TColorListBox*) { TakeSelection(); };
  ListBox->OnMouseUp = [this](TColorListBox*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    TakeSelection();
  };

  connect(&model_, &TPlaylistModel::ListChanged, this, &TPlaylistDlg::ShowEntries);
  // Entries whose files are missing are written dimmer.
  ListBox->ItemDimmed = [this](int index) { return model_.Missing(index); };
  // The texts are the same when only the missing files change, so the items are redrawn and not
  // set again.
  connect(&model_, &TPlaylistModel::MissingChanged, this, [this] { ListBox->DrawItems(); });
  connect(&model_, &TPlaylistModel::CurrentChanged, this, &TPlaylistDlg::ShowCurrent);
  connect(&model_, &TPlaylistModel::SelectionChanged, this, &TPlaylistDlg::ShowSelection);
  connect(&model_, &TPlaylistModel::RandomChanged, this, &TPlaylistDlg::ShowRandom);
  SetUpKeyboard();
}

void TPlaylistDlg::FormCreate() {
  SetRegSection(Setting::kMovieSectionName);
  GeometryMode = kGeometryPositionAndSize;
  DragMove = false;
  TrackBounds = false;
  TVelmoraForm::FormCreate();
  SetOuterMinimumSize(QSize(290, 170));

  // The signals tell only of later changes, so what the model already holds is fetched once here.
  ShowEntries();
  ShowRandom(model_.RandomOn());
  MuteBtn->SetDown(model_.MuteOn());
  ListBox->SetButtonColor(Colors::RGB(0, 102, 150));
  ListBox->SetCurItemColor(Colors::RGB(0, 136, 200));
  MTImg->setVisible(MuteBtn->Down());
  // The mute flag is loaded and saved, but has no control and no effect.
  MuteBtn->hide();
  MTImg->hide();
  for (TCoolButton* button :
       {AddBtn, DelBtn, FileBtn, PathBtn, DateBtn, SizeBtn, ShuffleBtn, RandomBtn, MuteBtn})
    button->setCursor(Cursors::At(Cursors::kHand));
  ListBox->SetUpDownCursor(Cursors::kHand);
}

void TPlaylistDlg::FormDestroy() {
  TVelmoraForm::FormDestroy();
}

// With syncing_ set, callbacks from the list box end at once in TakeSelection; otherwise a list
// only partly filled could overwrite the model's selection.
void TPlaylistDlg::ShowEntries() {
  if (syncing_) return;
  syncing_ = true;
  // One repaint for the whole list; a focus entry that moved is scrolled into view.
  ListBox->Updating = true;
  ListBox->SetItems(model_.Texts());
  ListBox->SetCurIndex(model_.Current());
  ListBox->Updating = false;
  // Cleared before ShowSelection, which would return without doing anything if the flag were still
  // set.
  syncing_ = false;
  ShowSelection();
}

void TPlaylistDlg::ShowCurrent(int index) {
  if (syncing_) return;
  ListBox->SetCurIndex(index);
}

// Carries the selection from the model to the list, the opposite way to TakeSelection. The guard
// matters between the assignments: a callback after the focus is set would send the model the new
// focus together with the list's old flags.
void TPlaylistDlg::ShowSelection() {
  if (syncing_) return;
  syncing_ = true;
  const TPlaylistSelection& selection = model_.Selection();
  ListBox->SetItemIndex(selection.focus);
  ListBox->Selected = selection.flags;
  ListBox->AnchorIndex = selection.anchor;
  ListBox->DrawItems();
  syncing_ = false;
}

void TPlaylistDlg::ShowRandom(bool on) {
  RandomBtn->SetDown(on);
  RDImg->setVisible(on);
}

// If SetSelection makes the model signal a change, the guard keeps ShowSelection from writing it
// back into the list. SortBtnClick calls this before sorting, so that the model sorts with the
// selection as the list has it.
void TPlaylistDlg::TakeSelection() {
  if (syncing_) return;
  syncing_ = true;
  model_.SetSelection({ListBox->ItemIndex, ListBox->AnchorIndex, ListBox->Selected});
  syncing_ = false;
}

// Runs at every showing, not just the first, so FormShow may hold only what can be repeated.
void TPlaylistDlg::showEvent(QShowEvent* event) {
  TVelmoraForm::showEvent(event);
  FormShow();
}

void TPlaylistDlg::FormShow() {
  setAcceptDrops(true);
}

void TPlaylistDlg::resizeEvent(QResizeEvent* event) {
  TVelmoraForm::resizeEvent(event);
  FormResize();
}

// An inner size of 383 by 314 gives a frame of 373 by 267 (5 free at either side, 42 above, 5
// below), a list of 365 by 259 and the panel at x = 206, 8 short of the right edge. The parts must
// exist by now; Qt holds back a hidden window's resize event until it is shown.
void TPlaylistDlg::FormResize() {
  ImageGroupBox1->resize(width() - 10, ImageGroupBox1->height());
  ImageGroupBox1->resize(ImageGroupBox1->width(), height() - 42 - 5);
  ListBox->resize(ImageGroupBox1->width() - 8, ImageGroupBox1->height() - 8);
  BtnPanel->move(width() - 169 - 8, BtnPanel->y());
}

// Qt sends ActivationChange on losing activation too; isActiveWindow lets only the gain through.
void TPlaylistDlg::changeEvent(QEvent* event) {
  TVelmoraForm::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Q_EMIT OnActivate(this);
}

void TPlaylistDlg::dragEnterEvent(QDragEnterEvent* event) {
  AcceptFileDrag(event);
}

void TPlaylistDlg::dragMoveEvent(QDragMoveEvent* event) {
  AcceptFileDrag(event);
}

// The drop position counts from the window's corner and is turned into screen coordinates for
// WMDropFiles. A drag that AcceptFileDrag turns down adds nothing.
void TPlaylistDlg::dropEvent(QDropEvent* event) {
  if (AcceptFileDrag(event))
    WMDropFiles(event->mimeData()->urls(), mapToGlobal(event->position().toPoint()));
}
