#!/usr/bin/env bash
# Range discovery against a real server: kuren_fetch --probe over a gallery p001.jpg to
# pNNN.jpg (LAST, default 97) served by python3's http.server on loopback, for a few patterns
# (start at the first number, start inside, a guess below the range, nothing there). Prints the
# range found, the requests the tool counted, the HEAD requests the server logged and the wall
# time at the program's shortest wait between requests (0.2 s).
#   bench/probe_gallery.sh [path/to/kuren_fetch]     (default: build/tools/kuren_fetch)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fetch=${1:-$root/build/tools/kuren_fetch}
[ -x "$fetch" ] || { echo "no kuren_fetch at $fetch (build it first)" >&2; exit 2; }
last=${LAST:-97}
work=$(mktemp -d /tmp/kuren-probe.XXXXXX)
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/gallery"
for i in $(seq 1 "$last"); do
    head -c $((1000 + i)) /dev/zero >"$work/gallery/$(printf 'p%03d.jpg' "$i")"
done
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$work/gallery" && exec python3 -m http.server "$port" --bind 127.0.0.1 >"$work/log" 2>&1) &
server=$!
for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break
    sleep 0.1
done
printf '%-18s %-8s %-9s %-8s %s\n' pattern found requests "server" seconds
for pattern in 'p[001-120].jpg' 'p[040-120].jpg' 'p[001-050].jpg' 'q[001-120].jpg'; do
    : >"$work/log"
    start=$(date +%s%N)
    found=$("$fetch" --probe -w 0 "http://127.0.0.1:$port/$pattern" 2>"$work/err" || echo none)
    end=$(date +%s%N)
    printf '%-18s %-8s %-9s %-8s %.2f\n' "$pattern" "$found" \
        "$(sed -n 's/^requests: //p' "$work/err")" "$(grep -c '"HEAD ' "$work/log" || true)" \
        "$(python3 -c "print(($end - $start) / 1e9)")"
done
