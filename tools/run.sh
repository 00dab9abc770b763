#!/usr/bin/env bash
# Plays the game: installs what is missing, builds the Release preset, starts the stand-in
# service on a free loopback port (its own database under build/, seeded from
# tools/service/data), prints the demo account, opens the game pointed at the service, and
# stops the service when the game exits. Extra arguments go to the game (for example
# --device NAME, --quit-after MS, --script FILE, --headless).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

bash tools/install-deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc)" --target zorvelia zorvel-standin

BUILD="$ROOT/build/release"
GAME="$BUILD/zorvelia"
SERVICE="$BUILD/tools/service/zorvel-standin"
RUN_DIR="$ROOT/build/run"
mkdir -p "$RUN_DIR"

# A client credential of this run only, shared by the service and the game through the
# environment (never on a command line, where other users could read it).
ZORVEL_CLIENT_ID="zorvelia-local"
ZORVEL_CLIENT_SECRET="$(openssl rand -hex 16)"
export ZORVEL_CLIENT_ID ZORVEL_CLIENT_SECRET

SERVICE_OUT="$RUN_DIR/service.out"
: > "$SERVICE_OUT"
"$SERVICE" --port 0 --db "$RUN_DIR/standin.sqlite" --data "$ROOT/tools/service/data" \
  > "$SERVICE_OUT" 2> "$RUN_DIR/service.log" &
SERVICE_PID=$!
stop_service() {
  if kill -0 "$SERVICE_PID" 2>/dev/null; then
    kill -TERM "$SERVICE_PID" 2>/dev/null || true
    wait "$SERVICE_PID" 2>/dev/null || true
  fi
}
trap stop_service EXIT INT TERM

URL=""
for _ in $(seq 1 100); do
  URL="$(sed -n 's/^listening on \(http[^ ]*\).*/\1/p' "$SERVICE_OUT" | head -n 1)"
  [ -n "$URL" ] && break
  if ! kill -0 "$SERVICE_PID" 2>/dev/null; then
    echo "run: the stand-in service did not start; see $RUN_DIR/service.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$URL" ]; then
  echo "run: the stand-in service did not report its port; see $RUN_DIR/service.log" >&2
  exit 1
fi

cat <<MSG
Stand-in Zorvel service: $URL/
Log in with the demo account:
    e-mail    demo@zorvel.test
    password  zorvel123
(also ada@zorvel.test / melody2024 and ben@zorvel.test / rhythm2024; see tools/service/README.md)
MSG

set +e
"$GAME" --base-url "$URL/" --docs-dir "$RUN_DIR/documents" --temp-dir "$RUN_DIR/temporary" "$@"
STATUS=$?
set -e
exit "$STATUS"
