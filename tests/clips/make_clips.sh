#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Generates the small clips the tests play. Usage: make_clips.sh <folder>
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

# 2 s test pattern with a frame counter, 320 x 240, 25 fps.
src=(-f lavfi -i "testsrc=size=320x240:rate=25:duration=2")
[ -s mpeg4.avi ] || ff "${src[@]}" -c:v mpeg4 -q:v 5 mpeg4.avi
[ -s mpeg1.mpg ] || ff "${src[@]}" -c:v mpeg1video -q:v 5 -f mpeg mpeg1.mpg
[ -s h264.mov ] || ff "${src[@]}" -c:v libx264 -preset ultrafast -pix_fmt yuv420p h264.mov
[ -s h264.mp4 ] || ff "${src[@]}" -c:v libx264 -preset ultrafast -pix_fmt yuv420p h264.mp4
# 20 s with a key frame every second: a movie long enough to be stopped part-way and resumed.
[ -s long.mp4 ] || ff -f lavfi -i "testsrc=size=320x240:rate=25:duration=20" -c:v libx264 \
  -preset ultrafast -pix_fmt yuv420p -g 25 long.mp4
# The test pattern with a steady tone, 2 s: a movie with sound.
[ -s av.mp4 ] || ff "${src[@]}" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest av.mp4
# VP9 in WebM, 1 s: a codec for which libmpv looks for hardware decoders.
[ -s vp9.webm ] || ff -f lavfi -i "testsrc=size=320x240:rate=25:duration=1" -c:v libvpx-vp9 \
  -deadline realtime -cpu-used 8 vp9.webm
# A second, plainly different clip: solid red, 1 s.
[ -s red.avi ] || ff -f lavfi -i "color=c=red:size=320x240:rate=25:duration=1" -c:v mpeg4 red.avi
# 1280 x 720 H.264 for the benchmarks.
[ -s hd.mp4 ] || ff -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=10" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p hd.mp4
# A one-pixel black and white checkerboard, 640 x 480, stored without loss: sharp only when
# every pixel of it lands on a pixel of the screen.
[ -s checker.mkv ] || ff -f lavfi -i "nullsrc=size=640x480:rate=25:duration=2" \
  -vf "format=yuv444p,geq=lum='if(mod(X+Y\,2)\,235\,16)':cb=128:cr=128" -c:v ffv1 checker.mkv
# Colour bars standing still for 5 s, in 4:3 and in 16:9: the same picture in every frame, for
# comparing the picture drawn two ways.
for bars in bars:320x240 bars-wide:320x180; do
  [ -s "${bars%%:*}.mp4" ] || ff -f lavfi -i "smptebars=size=${bars#*:}:rate=25:duration=5" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p "${bars%%:*}.mp4"
done
# Audio only, and audio with a cover picture.
[ -s tone.mp3 ] || ff -f lavfi -i "sine=frequency=440:duration=2" -c:a libmp3lame tone.mp3
[ -s cover.png ] || ff -f lavfi -i "color=c=blue:size=64x64" -frames:v 1 cover.png
[ -s tone-cover.mp3 ] || ff -i tone.mp3 -i cover.png -map 0 -map 1 -c copy -id3v2_version 3 \
  -disposition:v attached_pic tone-cover.mp3
# Not movies: random bytes and an empty file, both named .avi.
[ -s random.avi ] || head -c 65536 /dev/urandom > random.avi
: > empty.avi
# 2 s of H.264 with bytes of its stream changed at random: the decoder reports errors on every
# frame.
[ -s noisy.mkv ] || ff "${src[@]}" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
  -bsf:v noise=amount=20 noisy.mkv
# 2 s at 25 fps whose frames alternate between a light and a dark shade of one colour (light
# first), so that every new frame shows on the screen: the cuts between movies of other sizes
# and codecs, and out of a movie with sound (a name ending in -sound.mp4: a steady tone in AAC,
# as long as the picture; in -longsound.mp4, 0.3 s longer).
shades() {  # name, light r:g:b, dark r:g:b, size, codec options...
  local name=$1 light=(${2//:/ }) dark=(${3//:/ }) size=$4 sound=(-an) tone=0
  shift 4
  [[ $name == *-sound.mp4 ]] && tone=2
  [[ $name == *-longsound.mp4 ]] && tone=2.3
  [[ $tone != 0 ]] &&
    sound=(-f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$tone" -c:a aac)
  [ -s "$name" ] || ff -f lavfi -i "color=c=black:size=$size:rate=25:duration=2" "${sound[@]}" \
    -vf "format=rgb24,geq=r='if(mod(N,2),${dark[0]},${light[0]})':g='if(mod(N,2),${dark[1]},${light[1]})':b='if(mod(N,2),${dark[2]},${light[2]})'" \
    -pix_fmt yuv420p "$@" "$name"
}
shades shade-red.mp4 230:40:40 140:20:20 320x240 -c:v libx264 -preset veryfast
shades shade-yellow-hd.mp4 230:230:40 140:140:20 1280x720 -c:v libx264 -preset veryfast
shades shade-blue.avi 40:40:230 20:20:140 320x240 -c:v mpeg4 -q:v 3
shades shade-green.webm 40:230:40 20:140:20 640x480 -c:v libvpx-vp9 -deadline realtime \
  -cpu-used 8 -b:v 1M
shades shade-yellow-sound.mp4 230:230:40 140:140:20 320x240 -c:v libx264 -preset veryfast
shades shade-red-longsound.mp4 230:40:40 140:20:20 320x240 -c:v libx264 -preset veryfast
# A picture stored turned, as a phone stores a movie taken upright: 320 x 180 grey with its
# top-left quarter green, 2 s, kept with a rotation of 90, 180 or 270 degrees clockwise (its name)
# for the player to turn it by. Debian 12's ffmpeg takes the rotate tag as counter-clockwise.
[ -s upright.mp4 ] || ff -f lavfi -i "color=c=gray:size=320x180:rate=25:duration=2" \
  -vf "drawbox=x=0:y=0:w=160:h=90:color=0x00ff00:t=fill" -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p upright.mp4
for turn in 90 180 270; do
  [ -s "turned-$turn.mp4" ] ||
    ff -i upright.mp4 -c copy -metadata:s:v:0 rotate=$(((360 - turn) % 360)) "turned-$turn.mp4"
done
# A picture in the light shade of blue of the clips above, in each picture format the list takes,
# and a GIF whose frames move: a movie of its own length.
for picture in png jpg webp bmp gif; do
  [ -s "shade-blue-still.$picture" ] ||
    ff -f lavfi -i "color=c=0x2828E6:size=320x240" -frames:v 1 "shade-blue-still.$picture"
done
# A JPEG as a camera or a poster program writes it, far larger than the first look at a file.
[ -s photo.jpg ] || ff -f lavfi -i "testsrc2=size=1280x720" -frames:v 1 -q:v 2 photo.jpg
[ -s moving.gif ] || ff -f lavfi -i "testsrc=size=160x120:rate=10:duration=1" moving.gif
# A plain grey clip, 3 s, with a subtitle file of its name beside it: white text in the lower part
# of the picture throughout.
[ -s subtitled.mp4 ] || ff -f lavfi -i "color=c=0x404040:size=320x240:rate=25:duration=3" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p subtitled.mp4
[ -s subtitled.srt ] || printf '1\n00:00:00,000 --> 00:00:03,000\nWIDE SUBTITLE TEXT\n' > subtitled.srt
# The same text as the clip's own track: flagged default, forced, or neither (not shown).
for flag in default forced 0; do
  [ -s "embedded-$flag.mkv" ] || ff -i subtitled.mp4 -i subtitled.srt -map 0 -map 1 -c copy \
    -disposition:s:0 "$flag" "embedded-$flag.mkv"
done
echo "clips ready in $out"
