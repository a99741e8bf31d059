// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libmpv option, property and command names used by the program, in one place.
namespace Mpv {

// Options set before the player starts.
inline constexpr const char* kConfig = "config";
inline constexpr const char* kTerminal = "terminal";
inline constexpr const char* kInputDefaultBindings = "input-default-bindings";
inline constexpr const char* kInputVoKeyboard = "input-vo-keyboard";
inline constexpr const char* kOsc = "osc";
inline constexpr const char* kOsdLevel = "osd-level";
inline constexpr const char* kLoadScripts = "load-scripts";
inline constexpr const char* kLoadStatsOverlay = "load-stats-overlay";
inline constexpr const char* kLoadOsdConsole = "load-osd-console";
inline constexpr const char* kLoadAutoProfiles = "load-auto-profiles";
inline constexpr const char* kYtdl = "ytdl";
inline constexpr const char* kDemuxer = "demuxer";
inline constexpr const char* kAccessReferences = "access-references";
inline constexpr const char* kDemuxerLavfOptions = "demuxer-lavf-o";
inline constexpr const char* kLoadUnsafePlaylists = "load-unsafe-playlists";
inline constexpr const char* kAudioFileAuto = "audio-file-auto";
inline constexpr const char* kCoverArtAuto = "cover-art-auto";
inline constexpr const char* kVo = "vo";
inline constexpr const char* kAo = "ao";
inline constexpr const char* kHwdec = "hwdec";
inline constexpr const char* kGpuHwdecInterop = "gpu-hwdec-interop";
inline constexpr const char* kKeepOpen = "keep-open";
inline constexpr const char* kForceWindow = "force-window";
inline constexpr const char* kIdle = "idle";
inline constexpr const char* kAudioDisplay = "audio-display";
inline constexpr const char* kHrSeekDemuxerOffset = "hr-seek-demuxer-offset";
inline constexpr const char* kResetOnNextFile = "reset-on-next-file";
inline constexpr const char* kVdLavcThreads = "vd-lavc-threads";
inline constexpr const char* kVideoRotate = "video-rotate";
inline constexpr const char* kImageDisplayDuration = "image-display-duration";
inline constexpr const char* kSubFontSize = "sub-font-size";

// Options that change with the user's choice, set while the player runs; they hold from the next
// file on.
inline constexpr const char* kSubAuto = "sub-auto";
inline constexpr const char* kSid = "sid";

// Properties read or set while playing.
inline constexpr const char* kPause = "pause";
inline constexpr const char* kDuration = "duration";
inline constexpr const char* kTimePos = "time-pos";
inline constexpr const char* kEofReached = "eof-reached";
inline constexpr const char* kIdleActive = "idle-active";
inline constexpr const char* kTrackList = "track-list";
inline constexpr const char* kVolume = "volume";
inline constexpr const char* kMute = "mute";
inline constexpr const char* kFrameDropCount = "frame-drop-count";
inline constexpr const char* kVoDropFrameCount = "vo-drop-frame-count";
// The video filters of the file being opened alone.
inline constexpr const char* kFileLocalVf = "file-local-options/vf";

// Hooks: the file is open and its tracks known, nothing decoded yet.
inline constexpr const char* kOnPreloaded = "on_preloaded";

// Options given with a file, for it alone.
inline constexpr const char* kDemuxerLavfProbeScore = "demuxer-lavf-probescore";

// libmpv's log: the module and the start of its line when none of the sound outputs it was given
// would open.
inline constexpr const char* kPlayerModule = "cplayer";
inline constexpr const char* kNoSoundOpened = "Could not open/initialize audio device";

// Commands.
inline constexpr const char* kLoadFile = "loadfile";
inline constexpr const char* kStop = "stop";
inline constexpr const char* kSeek = "seek";

}  // namespace Mpv
