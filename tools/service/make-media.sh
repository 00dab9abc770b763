#!/usr/bin/env bash
# Makes the stand-in service's demo media: a short synthesised tune per song (mono MP3, small)
# and an abstract portrait per artist (PNG, 200 x 200). The results are committed, so this only
# needs running again after a change here. Needs sox, lame and rsvg-convert.
set -euo pipefail
cd "$(dirname "$0")/data/media"
for tool in sox lame rsvg-convert; do
  command -v "$tool" >/dev/null || { echo "make-media: $tool is missing (tools/install-deps.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
RATE=22050

# note LENGTH NAME OUT [KIND VOLUME]: one note, cut to LENGTH seconds with a soft tail;
# the name "r" is a rest.
note() {
  local len=$1 name=$2 out=$3 kind=${4:-pluck} vol=${5:-0.7}
  if [ "$name" = r ]; then
    sox -n -r $RATE -c 1 "$out" trim 0 "$len"
  else
    sox -n -r $RATE -c 1 "$out" synth "$len" "$kind" "$name" fade q 0.005 "$len" 0.08 vol "$vol"
  fi
}

# voice OUT BEAT KIND VOLUME NOTES...: a line of notes, one per beat.
voice() {
  local out=$1 beat=$2 kind=$3 vol=$4; shift 4
  local parts=() i=0
  for n in "$@"; do
    note "$beat" "$n" "$work/n$i.wav" "$kind" "$vol"
    parts+=("$work/n$i.wav"); i=$((i + 1))
  done
  sox "${parts[@]}" "$out"
}

# song FILE SECONDS BEAT TITLE ARTIST "MELODY" "BASS": the melody in plucks over a sine bass
# whose notes last two beats, looped to SECONDS.
song() {
  local file=$1 secs=$2 beat=$3 title=$4 artist=$5 melody=$6 bass=$7
  # shellcheck disable=SC2086
  voice "$work/mel.wav" "$beat" pluck 0.75 $melody
  # shellcheck disable=SC2086
  voice "$work/bass.wav" "$(awk -v b="$beat" 'BEGIN { print b * 2 }')" sine 0.25 $bass
  sox "$work/mel.wav" "$work/mel_loop.wav" repeat 40
  sox "$work/bass.wav" "$work/bass_loop.wav" repeat 40
  sox -m "$work/mel_loop.wav" "$work/bass_loop.wav" "$work/mix.wav" \
    trim 0 "$secs" fade t 0.3 "$secs" 1.2 norm -3
  lame --quiet -m m -b 32 -q 2 --tt "$title" --ta "$artist" --tl "Zorvel demo" \
    "$work/mix.wav" "songs/$file"
  echo "songs/$file: $(stat -c %s "songs/$file") bytes"
}

mkdir -p songs artistphotos
song sunny_side_up.mp3 20 0.25 "Sunny Side Up" "The Marmalade Kites" \
  "C5 E5 G5 E5 C5 E5 G5 C6  A4 C5 F5 C5 G4 B4 D5 G5" "C3 C3 F2 G2"
song paper_boats.mp3 22 0.3 "Paper Boats" "Luna Fernway" \
  "D5 F#5 A5 F#5 G5 B5 A5 r  D5 E5 F#5 A5 G5 F#5 E5 r" "D3 G2 D3 A2"
song dance_in_the_kitchen.mp3 18 0.2 "Dance in the Kitchen" "The Marmalade Kites" \
  "G4 B4 D5 G5 D5 B4 G4 r  C5 E5 G5 E5 D5 F#5 A5 r" "G2 G2 C3 D3"
song bicycle_bells.mp3 20 0.25 "Bicycle Bells" "Ollie Brightwater" \
  "E5 E5 G5 r E5 E5 B5 r  A5 G5 E5 D5 E5 G5 E5 r" "E3 A2 E3 B2"
song lemonade_stand.mp3 16 0.25 "Lemonade Stand" "Luna Fernway" \
  "F5 A5 C6 A5 F5 G5 A5 r  B4 D5 F5 D5 C5 E5 G5 r" "F2 F2 B2 C3"
song starlight_picnic.mp3 24 0.35 "Starlight Picnic" "Nova and the Fireflies" \
  "A4 C5 E5 A5 G5 E5 C5 E5  F4 A4 C5 F5 E5 C5 G4 C5" "A2 A2 F2 C3"
song rainy_day_robots.mp3 20 0.2 "Rainy Day Robots" "Nova and the Fireflies" \
  "C5 C5 G5 G5 A5 A5 G5 r  F5 F5 E5 E5 D5 D5 C5 r" "C3 G2 F2 G2"
song happy_hummingbird.mp3 18 0.2 "Happy Hummingbird" "Ollie Brightwater" \
  "B4 D5 G5 B5 A5 G5 D5 G5  C5 E5 A5 C6 B5 G5 D5 G5" "G2 G2 A2 D3"

# portrait FILE INITIALS BG1 BG2 ACCENT1 ACCENT2: initials over soft circles on a gradient.
portrait() {
  local file=$1 initials=$2 bg1=$3 bg2=$4 a1=$5 a2=$6
  cat >"$work/p.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">
  <defs>
    <linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="$bg1"/><stop offset="1" stop-color="$bg2"/>
    </linearGradient>
  </defs>
  <rect width="200" height="200" fill="url(#bg)"/>
  <circle cx="48" cy="52" r="40" fill="$a1" opacity="0.55"/>
  <circle cx="160" cy="150" r="56" fill="$a2" opacity="0.5"/>
  <circle cx="150" cy="40" r="18" fill="#ffffff" opacity="0.35"/>
  <path d="M0 170 Q50 130 100 165 T200 150 V200 H0 Z" fill="#ffffff" opacity="0.2"/>
  <circle cx="100" cy="100" r="58" fill="#ffffff" opacity="0.85"/>
  <text x="100" y="121" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold"
        font-size="56" fill="$bg2">$initials</text>
</svg>
SVG
  rsvg-convert -w 200 -h 200 -o "artistphotos/$file" "$work/p.svg"
  echo "artistphotos/$file: $(stat -c %s "artistphotos/$file") bytes"
}

portrait marmalade_kites.png MK "#ffb347" "#e8602c" "#ffe066" "#ff7a59"
portrait luna_fernway.png LF "#7fd1ae" "#2a8c6e" "#c6f1a8" "#4fb3d9"
portrait ollie_brightwater.png OB "#8ec5ff" "#2f5fd0" "#ffd56b" "#7be0ff"
portrait nova_fireflies.png NF "#b59cff" "#4b2a9c" "#ffe98a" "#ff8ad8"
