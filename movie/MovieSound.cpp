// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window's sound: the volume, saved as it changes, and the mute switch.
#include "movie/Movie.h"

#include "movie/VideoPlayer.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

void TMovieForm::LoadVolume() {
  // The first run has no volume saved, and a value that is no percentage ("nan", "1e308") is
  // none: either plays the sound as recorded, never silence.
  Vp1->SetVolume(ReadRegIntIn(RegSection(), Setting::kVolume, 0, 100, 100));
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
