#!/usr/bin/env bash
# Start-up with the new-version check, measured on the real window under Xvfb: from the start of
# the process to the first painted main window when
#   - the server answers "10/10" at once (no update: the usual case),
#   - nothing listens (connection refused: no network, no server),
#   - the server accepts the connection and never answers (the check's read time-out, 10 s),
#   - the default address https://vantrel.example is used (its name never resolves).
# The program prints "timing first-paint MS" when VANTREL_TIMING is set.
#   bench/update_startup_timing.sh [BUILD_DIR]      (default: build, a Release build)
. "$(dirname "$0")/gui_bench_setup.sh" update "$@"

PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$WORK"; }
trap cleanup EXIT
mkdir -p "$WORK/home" "$WORK/site/download/version"
printf '10/10\r\n' >"$WORK/site/download/version/vantrel-version.html"
printf -- '- nothing new\r\n' >"$WORK/site/download/version/vantrel-changes.html"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
ANSWERING=$(free_port)
python3 -m http.server "$ANSWERING" --bind 127.0.0.1 --directory "$WORK/site" >/dev/null 2>&1 &
PIDS+=($!)
SILENT=$(free_port)
# Accepts every connection, reads nothing, answers nothing.
python3 -c '
import socket, sys
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(16)
held = []
while True:
    held.append(s.accept()[0])
' "$SILENT" &
PIDS+=($!)
REFUSED=$(free_port)  # nothing listens there
sleep 0.5

run() {  # quit-after-ms, update URL (empty: the default address)
  local env=(HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
             VANTREL_TIMING=$1)
  [ -n "$2" ] && env+=(VANTREL_UPDATE_URL=$2)
  env "${env[@]}" xvfb-run -a -s "-screen 0 1920x1080x24" "$APP" 2>&1 | grep '^timing first-paint' || true
  rm -rf "${WORK:?}/home"/*
}
load() { echo "   (load average: $(cut -d' ' -f1-3 /proc/loadavg))"; }
echo "== server answers 10/10 (no update)"; load
for r in 1 2 3; do run 3000 "http://127.0.0.1:$ANSWERING"; done
echo "== connection refused (no server)"; load
for r in 1 2 3; do run 3000 "http://127.0.0.1:$REFUSED"; done
echo "== server accepts and never answers (read time-out 10 s)"; load
for r in 1 2 3; do run 13000 "http://127.0.0.1:$SILENT"; done
echo "== default address https://vantrel.example (does not resolve)"; load
for r in 1 2 3; do run 3000 ""; done
