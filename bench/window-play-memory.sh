#!/usr/bin/env bash
# Resident memory of the game in a real window (Xvfb) during play, beside a plain SDL2 window
# program holding the same images, sounds and fonts (bench/plain/plain_window.cpp: each image a
# texture of the renderer, each sound decoded once, each font opened once). A scripted run logs
# the demo member in against the stand-in service, starts the first song and keeps firing, as
# tools/window-play-cpu.sh does; the files the game opens on the way (traced with strace) are
# what the plain program loads, so it holds every image the game ever loaded, the screens left
# behind included.
#   bench/window-play-memory.sh [BUILD_DIR] [extra game arguments, e.g. --device notch-phone]
# Run from the project's root. BUILD_DIR defaults to build/release (zorvelia, the stand-in and
# bench_plain_window built). Needs Xvfb and strace. SMAPS=FILE saves the game's /proc smaps at
# the moment it is measured.
set -u
b=${1:-build/release}; shift $(( $# > 1 ? 1 : $# ))
src=$(pwd); w=$(mktemp -d)
for x in "$b/zorvelia" "$b/tools/service/zorvel-standin" "$b/bench/bench_plain_window"; do
  [ -x "$x" ] || { echo "build $x first"; exit 1; }
done
command -v Xvfb >/dev/null && command -v strace >/dev/null || { echo "Xvfb and strace are needed"; exit 1; }
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; sleep 1; for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$w"; }
trap cleanup EXIT

Xvfb -displayfd 1 -screen 0 "${SCREEN:-1280x1024}x24" -nolisten tcp >"$w/x.out" 2>/dev/null & pids+=($!)
d=""; for _ in $(seq 50); do d=$(head -1 "$w/x.out" 2>/dev/null); [ -n "$d" ] && break; sleep 0.1; done
[ -n "$d" ] || { echo "Xvfb did not start"; exit 1; }

export ZORVEL_CLIENT_ID=window-play-memory ZORVEL_CLIENT_SECRET=$(openssl rand -hex 12) SDL_AUDIODRIVER=dummy
"$b/tools/service/zorvel-standin" --port 0 --db "$w/s.sqlite" --data "$src/tools/service/data" >"$w/s.out" 2>"$w/s.log" & pids+=($!)
url=""; for _ in $(seq 50); do url=$(sed -n 's/^listening on \(http[^ ]*\).*/\1/p' "$w/s.out" | head -1); [ -n "$url" ] && break; sleep 0.2; done
[ -n "$url" ] || { echo "the stand-in did not start"; exit 1; }

dev=phone; prev=""; for a in "$@"; do [ "$prev" = --device ] && dev=$a; prev=$a; done
case "$dev" in
  phone) email=408 login=648 song=215 play=760 fire=800 pw=640 ph=960 ;;
  notch-phone) email=300 login=541 song=10 play=940 fire=900 pw=1125 ph=2436 ;;
  *) echo "no tap positions for the profile '$dev' (phone, notch-phone)"; exit 2 ;;
esac
{
  echo "wait-scene scenes/login 30000"
  echo "wait 800"
  echo "tap 320 $email"
  echo "type demo@zorvel.test"
  echo "return"
  echo "type zorvel123"
  echo "tap 320 $login"
  echo "wait-scene scenes/selectsong 30000"
  echo "wait 6000"
  echo "tap 320 $song"
  echo "wait-scene scenes/instructions 5000"
  echo "wait 6000"
  echo "tap 320 $play"
  echo "wait-scene scenes/play 5000"
  echo "screenshot $w/started.png"
  for i in $(seq 40); do echo "tap $(( 200 + (i * 53) % 240 )) $(( fire + (i * 17) % 40 ))"; echo "wait 400"; done
  echo "quit"
} >"$w/play.txt"
DISPLAY=":$d" strace -f --seccomp-bpf -e trace=openat -o "$w/open.txt" \
  "$b/zorvelia" --base-url "$url/" --docs-dir "$w/docs" --temp-dir "$w/temp" --script "$w/play.txt" "$@" \
  >"$w/g.log" 2>&1 & s=$!; pids+=($s)
g=""; for _ in $(seq 50); do g=$(pgrep -P "$s" -x zorvelia | head -1); [ -n "$g" ] && break; sleep 0.1; done
[ -n "$g" ] || { echo "the game did not start"; exit 1; }
for _ in $(seq 900); do [ -e "$w/started.png" ] && break; kill -0 "$g" 2>/dev/null || break; sleep 0.1; done
[ -e "$w/started.png" ] || { echo "the song did not start"; tail -3 "$w/g.log"; exit 1; }
sleep 6  # rockets in flight, blocks hit, sounds played
rss=$(awk '/^VmRSS:/{print $2}' /proc/$g/status); hwm=$(awk '/^VmHWM:/{print $2}' /proc/$g/status)
[ -n "${SMAPS:-}" ] && cp /proc/$g/smaps "$SMAPS" 2>/dev/null  # SMAPS=FILE keeps the game's mappings
kill -0 "$g" 2>/dev/null || { echo "the game exited during the song"; exit 1; }
mapfile -t files < <(grep -v ENOENT "$w/open.txt" | sed -n 's/.*openat([^"]*"\([^"]*\)".*/\1/p' |
  grep -Ei '\.(png|jpe?g|wav|mp3|ogg|ttf|otf)$' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
plain=$(DISPLAY=":$d" "$b/bench/bench_plain_window" "$pw" "$ph" 4 "${files[@]}" 2>/dev/null | tail -1)
pr=$(echo "$plain" | sed -n 's/.*resident \([0-9.]*\) MB.*/\1/p')
echo "$dev: ${#files[@]} files opened by the game"
printf "game at play in a window: resident %.1f MB (peak %.1f MB)\n" "$(echo "$rss/1024" | bc -l)" "$(echo "$hwm/1024" | bc -l)"
echo "$plain"
[ -n "$pr" ] && printf "ratio game / plain: %.2f\n" "$(echo "$rss/1024/$pr" | bc -l)"
