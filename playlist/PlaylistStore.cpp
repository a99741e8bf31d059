// The playlist window's stored list: loading, saving, the place to resume from, and waiting for
// a drive that is not there yet.
#include "playlist/Playlist.h"

#include "controls/ColorBoxs.h"
#include "playlist/DisplayText.h"
#include "playlist/FileChecks.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

#include <algorithm>

namespace {

// How often the files of a stored list are looked for while none of them is there.
constexpr int kLookForFilesMs = 5000;

}  // namespace

QStringList TPlaylistDlg::ReadStoredEntries() {
  const int count = ReadRegInt(RegSection(), Setting::kFileCnt);
  QStringList stored;
  for (int k = 1; k <= count; ++k)
    stored << ReadRegString(FilesSection, QString::number(k));
  return stored;
}

void TPlaylistDlg::LoadPlaylist() {
  const QStringList stored = ReadStoredEntries();
  QStringList existing;
  std::copy_if(stored.cbegin(), stored.cend(), std::back_inserter(existing), IsExistingFile);
  // None of the files there, though entries are stored: most likely a drive that mounts later.
  // The list stays as stored, so that no save can make it shorter, and is looked at again.
  waitingForFiles_ = existing.isEmpty() && !stored.isEmpty();
  SetEntries(waitingForFiles_ ? stored : existing);
  ResumePlace();
  if (waitingForFiles_) {
    lookForFilesTimer_.setInterval(kLookForFilesMs);
    connect(&lookForFilesTimer_, &QTimer::timeout, this, &TPlaylistDlg::LookForMissingFiles,
            Qt::UniqueConnection);
    lookForFilesTimer_.start();
  }
}

void TPlaylistDlg::SetEntries(const QStringList& paths) {
  FileList = paths;
  QStringList texts;
  texts.reserve(paths.size());
  for (const QString& path : paths)
    texts << DisplayText(path);
  ListBox->SetItems(texts);
  ClearSelection();
}

void TPlaylistDlg::ResumePlace() {
  int current = ReadRegInt(RegSection(), Setting::kLastNum);
  const QString lastFile = ReadRegString(RegSection(), Setting::kLastFile);
  const bool elsewhere = current < 0 || current >= FileList.size() || FileList[current] != lastFile;
  if (lastFile != Setting::kMissing && elsewhere && FileList.contains(lastFile))
    current = static_cast<int>(FileList.indexOf(lastFile));
  ListBox->SetCurIndex(current);
  placeFile_ = current >= 0 && current < FileList.size() ? FileList[current] : lastFile;
}

void TPlaylistDlg::LookForMissingFiles() {
  if (!waitingForFiles_) return;
  if (std::none_of(FileList.cbegin(), FileList.cend(), IsExistingFile)) return;
  // Some are there now: the list loads as at a normal start, without the ones still missing.
  QStringList existing;
  std::copy_if(FileList.cbegin(), FileList.cend(), std::back_inserter(existing), IsExistingFile);
  SetEntries(existing);
  ResumePlace();
  StopWaitingForFiles();
  EntriesChanged(TMarks::Reset);
}

void TPlaylistDlg::StopWaitingForFiles() {
  waitingForFiles_ = false;
  lookForFilesTimer_.stop();
}

void TPlaylistDlg::SavePlace() {
  const int current = ListBox->CurIndex();
  if (leaveStored_ || current < 0 || current >= FileList.size()) return;
  placeFile_ = FileList[current];
  WriteRegInt(RegSection(), Setting::kLastNum, current);
  WriteRegString(RegSection(), Setting::kLastFile, placeFile_);
}

void TPlaylistDlg::SavePlaylist() {
  saveTimer_.stop();
  if (leaveStored_) return;
  EraseRegSection(FilesSection);
  for (int k = 1; k <= FileList.size(); ++k)
    WriteRegString(FilesSection, QString::number(k), FileList[k - 1]);
  WriteRegInt(RegSection(), Setting::kFileCnt, static_cast<int>(FileList.size()));
  WriteRegString(RegSection(), Setting::kDir, OpenDlgInitialDir);
  // The place is the entry last started, wherever the list has moved it since; when it is gone
  // from the list, the current entry as the list keeps it.
  const int current = ListBox->CurIndex();
  int place = current;
  if (current < 0 || current >= FileList.size() || FileList[current] != placeFile_) {
    const qsizetype found = FileList.indexOf(placeFile_);
    if (found >= 0) place = static_cast<int>(found);
  }
  WriteRegInt(RegSection(), Setting::kLastNum, place);
  if (place >= 0 && place < FileList.size())
    WriteRegString(RegSection(), Setting::kLastFile, FileList[place]);
}
