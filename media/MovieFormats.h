// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The FFmpeg demuxers a player may open a file with, as FFmpeg's format_whitelist takes them:
// containers that hold their streams themselves. Whatever FFmpeg takes a file for (its content
// decides, not its name), one that names other files or addresses to read (ffconcat, HLS, DASH,
// image sequences with patterns, IMF, SDP) is refused: such a list could name a pipe that never
// answers, a share, or itself.
//
// The single-picture demuxers are here for pictures in the playlist, and the subtitle text
// formats for the subtitle files libmpv opens beside a movie.
inline constexpr const char* kMovieFormats =
    // Movie containers and elementary video streams.
    "mov,matroska,avi,mpeg,mpegts,mpegvideo,m4v,h264,hevc,vc1,av1,obu,ivf,flv,live_flv,asf,ogg,rm,"
    "dv,mxf,nut,nuv,gxf,wtv,yuv4mpegpipe,mjpeg,flic,"
    // Sound files (opened, then refused for having no picture).
    "mp3,aac,ac3,eac3,dts,dtshd,truehd,mlp,flac,wav,w64,aiff,caf,ape,wv,tta,tak,mpc,mpc8,au,amr,"
    "oma,dsf,"
    // Single pictures (not image2, whose names are patterns that open other files).
    "png_pipe,apng,jpeg_pipe,webp_pipe,bmp_pipe,gif,gif_pipe,"
    // Subtitle files.
    "srt,ass,webvtt,microdvd,subviewer,subviewer1";
