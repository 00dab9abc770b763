#!/usr/bin/env bash
# The game's CPU use in a real window (Xvfb) during play, against the stand-in service: a
# scripted run logs the demo member in, starts the first song and keeps firing, and the game's
# process is sampled from /proc over SECONDS of the song (20 s long).
#   tools/window-play-cpu.sh [BUILD_DIR] [SECONDS] [extra game arguments, e.g. --device notch-phone]
# Run from the project's root. BUILD_DIR defaults to build/release (zorvelia and the stand-in
# built). With SHOTS=DIR in the environment the game's own screenshots of the log-in screen,
# the song list and play, and a grab of the X screen during play (when xwd and netpbm are
# installed), are saved in DIR. SCREEN=WxH sets the virtual display's size (default 1280x1024;
# the window opens at the profile's pixel size where it fits, scaled down otherwise).
set -u
b=${1:-build/release}; secs=${2:-17}; shift $(( $# > 2 ? 2 : $# ))
src=$(pwd); w=$(mktemp -d)
[ -x "$b/zorvelia" ] && [ -x "$b/tools/service/zorvel-standin" ] || { echo "build zorvelia and zorvel-standin in $b first"; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 1; }
(( secs >= 1 && secs <= 17 )) || { echo "SECONDS must be 1 to 17 (the song lasts 20 s)"; exit 2; }
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; sleep 1; for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$w"; }
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number when it is ready.
Xvfb -displayfd 1 -screen 0 "${SCREEN:-1280x1024}x24" -nolisten tcp >"$w/x.out" 2>/dev/null & pids+=($!)
d=""; for _ in $(seq 50); do d=$(head -1 "$w/x.out" 2>/dev/null); [ -n "$d" ] && break; sleep 0.1; done
[ -n "$d" ] || { echo "Xvfb did not start"; exit 1; }

export ZORVEL_CLIENT_ID=window-play-cpu ZORVEL_CLIENT_SECRET=$(openssl rand -hex 12) SDL_AUDIODRIVER=dummy
"$b/tools/service/zorvel-standin" --port 0 --db "$w/s.sqlite" --data "$src/tools/service/data" >"$w/s.out" 2>"$w/s.log" & pids+=($!)
url=""; for _ in $(seq 50); do url=$(sed -n 's/^listening on \(http[^ ]*\).*/\1/p' "$w/s.out" | head -1); [ -n "$url" ] && break; sleep 0.2; done
[ -n "$url" ] || { echo "the stand-in did not start"; exit 1; }

# Where the script taps, in content units: the screens' layouts follow the profile's shape.
dev=phone; prev=""; for a in "$@"; do [ "$prev" = --device ] && dev=$a; prev=$a; done
case "$dev" in
  phone) email=408 login=648 song=215 play=760 fire=800 ;;
  notch-phone) email=300 login=541 song=10 play=940 fire=900 ;;
  *) echo "no tap positions for the profile '$dev' (phone, notch-phone)"; exit 2 ;;
esac

# Log in, open the first song, play; the screenshot of the play screen marks the song's start.
{
  echo "wait-scene scenes/login 30000"
  echo "wait 800"
  echo "screenshot $w/login.png"
  echo "tap 320 $email"
  echo "type demo@zorvel.test"
  echo "return"
  echo "type zorvel123"
  echo "tap 320 $login"
  echo "wait-scene scenes/selectsong 30000"
  echo "wait 6000"
  echo "screenshot $w/songs.png"
  echo "tap 320 $song"
  echo "wait-scene scenes/instructions 5000"
  echo "wait 6000"
  echo "tap 320 $play"
  echo "wait-scene scenes/play 5000"
  echo "screenshot $w/started.png"
  for i in $(seq 40); do echo "tap $(( 200 + (i * 53) % 240 )) $(( fire + (i * 17) % 40 ))"; echo "wait 400"; done
  echo "screenshot $w/play.png"
  echo "quit"
} >"$w/play.txt"
DISPLAY=":$d" "$b/zorvelia" --base-url "$url/" --docs-dir "$w/docs" --temp-dir "$w/temp" --script "$w/play.txt" "$@" \
  >"$w/g.log" 2>&1 & g=$!; pids+=($g)
for _ in $(seq 600); do [ -e "$w/started.png" ] && break; kill -0 "$g" 2>/dev/null || break; sleep 0.1; done
[ -e "$w/started.png" ] || { echo "the song did not start"; tail -3 "$w/g.log"; exit 1; }
sleep 1
tick=$(getconf CLK_TCK)
t0=$(awk '{print $14+$15}' /proc/$g/stat); sleep "$secs"; t1=$(awk '{print $14+$15}' /proc/$g/stat)
kill -0 "$g" 2>/dev/null || { echo "the game exited during the song"; tail -3 "$w/g.log"; exit 1; }
if [ -n "${SHOTS:-}" ]; then
  mkdir -p "$SHOTS"
  command -v xwd >/dev/null && command -v xwdtopnm >/dev/null &&
    DISPLAY=":$d" xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$SHOTS/screen-play.png" 2>/dev/null
  for _ in $(seq 300); do kill -0 "$g" 2>/dev/null || break; sleep 0.1; done  # the script ends with quit
  cp "$w"/login.png "$w"/songs.png "$w"/play.png "$SHOTS"/ 2>/dev/null
fi
awk -v a="$t0" -v b="$t1" -v t="$tick" -v s="$secs" 'BEGIN{printf "playing a song in a window: %.1f%% of one core over %d s\n", (b-a)/t/s*100, s}'
