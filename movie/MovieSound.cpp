// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window's sound: the volume, saved as it changes, and the mute switch.
#include "movie/Movie.h"

#include "movie/VideoPlayer.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

void TMovieForm::LoadVolume() {
  // The first run has no volume saved; it plays the sound as recorded.
  const QString saved = ReadRegString(RegSection(), Setting::kVolume);
  Vp1->SetVolume(saved == Setting::kMissing ? 100 : ReadRegInt(RegSection(), Setting::kVolume));
}

void TMovieForm::SetVolume(int percent) {
  Vp1->SetVolume(percent);
  WriteRegInt(RegSection(), Setting::kVolume, Vp1->Volume());
}

void TMovieForm::ChangeVolume(int delta) {
  SetVolume(Vp1->Volume() + delta);
}

void TMovieForm::MuteToggle() {
  // Not saved: a player started again, perhaps by its service, must not come up silent.
  Vp1->SetMuted(!Vp1->Muted());
}

int TMovieForm::Volume() const {
  return Vp1->Volume();
}

bool TMovieForm::Muted() const {
  return Vp1->Muted();
}
