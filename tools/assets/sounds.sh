#!/bin/sh
# Synthesizes the game's sound effects with sox: 16-bit, 44.1 kHz, mono WAV, each well under a
# second so that several can overlap on the effect channels without muddying the music.
# Noise is seeded (-R) so that a rerun writes the same bytes.
# Usage (from anywhere): sh tools/assets/sounds.sh [resource-root]
set -eu

ROOT=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
OUT="$ROOT/sounds/sfx"
mkdir -p "$OUT"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

FMT="-r 44100 -b 16 -c 1"

# A tone of one duration: tone FILE SECONDS SYNTH-ARGS... (then sox effects may follow after --)
tone() {
  f=$1; d=$2; shift 2
  sox -R -n $FMT "$f" synth "$d" "$@"
}

# coin: two quick rising chimes (B5 then E6), the second left to ring.
tone "$TMP/c1.wav" 0.07 sine 988 sine 1976 fade 0 0.07 0.01 gain -9
tone "$TMP/c2.wav" 0.30 sine 1319 sine 2638 fade 0 0.30 0.26 gain -9
sox -R "$TMP/c1.wav" "$TMP/c2.wav" "$TMP/coin.wav"
sox -R "$TMP/coin.wav" $FMT "$OUT/coin.wav" norm -3

# click: a very short high blip with a soft noise tick, like a light key press.
tone "$TMP/k1.wav" 0.03 sine 2200 fade 0 0.03 0.028 gain -6
tone "$TMP/k2.wav" 0.03 pinknoise gain -14 fade 0 0.03 0.029 highpass 3000
sox -R -m "$TMP/k1.wav" "$TMP/k2.wav" $FMT "$OUT/click.wav" norm -6

# gate: a wooden double knock (two short low-mid tones with a woody noise edge).
tone "$TMP/g1.wav" 0.08 sine 520 sine 780 fade 0 0.08 0.075 gain -8
tone "$TMP/g1n.wav" 0.08 brownnoise gain -6 fade 0 0.08 0.078 bandpass 900 300
sox -R -m "$TMP/g1.wav" "$TMP/g1n.wav" "$TMP/gk.wav"
tone "$TMP/gap.wav" 0.04 sine 1 gain -200
sox -R "$TMP/gk.wav" "$TMP/gap.wav" "$TMP/gk.wav" "$TMP/gate.wav"
sox -R "$TMP/gate.wav" $FMT "$OUT/gate.wav" norm -4

# flash: a falling electric zap, a square sweep through a slight tremolo over a hiss.
tone "$TMP/f1.wav" 0.35 square 2400-180 gain -12 fade 0 0.35 0.2 tremolo 40 60 lowpass 5000
tone "$TMP/f2.wav" 0.35 whitenoise gain -22 fade 0 0.35 0.33 highpass 4000
sox -R -m "$TMP/f1.wav" "$TMP/f2.wav" $FMT "$OUT/flash.wav" norm -4

# perfect: a bright rising arpeggio C6 E6 G6 C7, each a plucked note that keeps ringing under
# the next one, finished by a high sparkle.
i=0
for n in C6 E6 G6 C7; do
  tone "$TMP/p$i.wav" 0.55 pluck "$n" fade 0 0.55 0.3 gain -6
  sox -R "$TMP/p$i.wav" "$TMP/pp$i.wav" pad "$(echo "$i * 0.085" | awk '{printf "%.3f", $1 * 1}')"
  i=$((i + 1))
done
tone "$TMP/sp.wav" 0.40 sine 4186 sine 5274 fade 0 0.40 0.38 tremolo 18 80 gain -20
sox -R "$TMP/sp.wav" "$TMP/spp.wav" pad 0.34
sox -R -m "$TMP/pp0.wav" "$TMP/pp1.wav" "$TMP/pp2.wav" "$TMP/pp3.wav" "$TMP/spp.wav" $FMT "$OUT/perfect.wav" \
  trim 0 0.8 fade 0 0.8 0.2 norm -3

# boom: a low rumbling explosion, a falling thump under filtered noise with a short echo.
tone "$TMP/b1.wav" 0.9 sine 110-35 fade 0 0.9 0.8 gain -6
tone "$TMP/b2.wav" 0.9 brownnoise gain -8 fade 0.005 0.9 0.85 lowpass 700
sox -R -m "$TMP/b1.wav" "$TMP/b2.wav" $FMT "$OUT/boom.wav" overdrive 8 reverb 30 50 60 fade 0 0.9 0.4 norm -2

for f in coin click gate flash perfect boom; do
  printf '%s: %s\n' "$f.wav" "$(soxi -d "$OUT/$f.wav") $(soxi -r "$OUT/$f.wav") Hz $(soxi -c "$OUT/$f.wav") ch $(soxi -b "$OUT/$f.wav")-bit"
done
