#!/usr/bin/env bash
# Many small files over a link with a round-trip time: kuren_fetch against aria2c, curl and
# wget, over http and over https, through bench/rtt_relay.py in front of nginx on loopback.
# FILES files (default 200) of SIZE bytes (default 20 KiB) at RTT_MS milliseconds (default 40),
# five connections (wget has one), ROUNDS rounds (default 5) alternating the tools; the median
# wall time of each counts. kuren_fetch runs with connections kept alive and with
# --no-keep-alive.
#   bench/rtt_compare.sh [path/to/kuren_fetch]     (default: build/tools/kuren_fetch)
# Needs nginx, curl, aria2c, wget, openssl, python3 (scripts/setup --extra).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/nginx_common.sh
source "$root/bench/nginx_common.sh"
fetch=${1:-$root/build/tools/kuren_fetch}
[ -x "$fetch" ] || { echo "no kuren_fetch at $fetch (build the Release target first)" >&2; exit 2; }
files=${FILES:-200}
size=${SIZE:-20480}
rtt=${RTT_MS:-40}
rounds=${ROUNDS:-5}
for tool in nginx curl aria2c wget openssl python3; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
        { echo "$tool is missing: scripts/setup --extra" >&2; exit 2; }
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d /tmp/kuren-rtt.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www/s" "$work/logs" "$work/out"
for i in $(seq -w 1 "$files"); do head -c "$size" /dev/urandom >"$work/www/s/f$i.bin"; done
chmod -R a+rX "$work"
make_loopback_certificates "$work"
port=$(free_port)
sport=$(free_port)
user_line=""
if [ "$(id -u)" = 0 ]; then user_line="user root;"; fi
cat >"$work/nginx.conf" <<CONF
$user_line
worker_processes 2;
daemon off;
pid $work/nginx.pid;
error_log $work/logs/error.log warn;
events { worker_connections 256; }
http {
    access_log off;
    sendfile on;
    client_body_temp_path $work/logs/body;
    proxy_temp_path $work/logs/proxy;
    fastcgi_temp_path $work/logs/fastcgi;
    uwsgi_temp_path $work/logs/uwsgi;
    scgi_temp_path $work/logs/scgi;
    ssl_session_cache shared:bench:1m;
    server { listen 127.0.0.1:$port; root $work/www; }
    server {
        listen 127.0.0.1:$sport ssl;
        ssl_certificate $work/server.pem;
        ssl_certificate_key $work/server.key;
        root $work/www;
    }
}
CONF
"$nginx_bin" -p "$work" -c "$work/nginx.conf" -e "$work/logs/error.log" &
pids+=($!)
python3 "$root/bench/rtt_relay.py" --to "$port" --rtt-ms "$rtt" --port-file "$work/rport" &
pids+=($!)
python3 "$root/bench/rtt_relay.py" --to "$sport" --rtt-ms "$rtt" --port-file "$work/srport" &
pids+=($!)
for _ in $(seq 100); do
    [ -f "$work/rport" ] && [ -f "$work/srport" ] &&
        curl -sf -o /dev/null "http://127.0.0.1:$(cat "$work/rport")/s/f$(seq -w 1 "$files" | head -1).bin" && break
    sleep 0.1
done
rport=$(cat "$work/rport")
srport=$(cat "$work/srport")

for scheme in http https; do
    p=$rport
    [ $scheme = https ] && p=$srport
    seq -w 1 "$files" | sed "s|^|$scheme://127.0.0.1:$p/s/f|; s|\$|.bin|" >"$work/$scheme.txt"
done

# timed NAME SCHEME COMMAND...: one run; its wall time is appended to $work/NAME.times, and the
# count of files that arrived whole is checked.
timed() {
    local name=$1 scheme=$2
    shift 2
    rm -rf "$work/out" && mkdir -p "$work/out"
    local start end
    start=$(date +%s.%N)
    "$@" >"$work/$name.log" 2>&1 || true
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l >>"$work/$name.times"
    local whole
    whole=$(find "$work/out" -type f -size "${size}c" | wc -l)
    [ "$whole" = "$files" ] || echo "  !! $name: $whole of $files files arrived whole" >&2
}

for round in $(seq "$rounds"); do
    echo "round $round..." >&2
    for scheme in http https; do
        list="$work/$scheme.txt"
        mapfile -t urls <"$list"
        timed "kuren_keepalive_$scheme" $scheme "$fetch" -d "$work/out" -c 5 -w 0 \
            --ca-file "$work/ca.pem" "${urls[@]}"
        timed "kuren_no_keepalive_$scheme" $scheme "$fetch" -d "$work/out" -c 5 -w 0 \
            --no-keep-alive --ca-file "$work/ca.pem" "${urls[@]}"
        timed "aria2c_$scheme" $scheme aria2c -q -d "$work/out" -i "$list" -j 5 \
            --ca-certificate="$work/ca.pem" --file-allocation=none --allow-overwrite=true \
            --auto-file-renaming=false
        timed "curl_$scheme" $scheme curl -s --http1.1 --parallel --parallel-max 5 \
            --cacert "$work/ca.pem" --output-dir "$work/out" --remote-name-all "${urls[@]}"
        timed "wget_$scheme" $scheme wget -q -P "$work/out" --ca-certificate="$work/ca.pem" \
            -i "$list"
    done
done

median() { sort -g "$1" | awk '{ a[NR] = $1 } END { m = int((NR + 1) / 2); printf "%.2f", (NR % 2) ? a[m] : (a[m] + a[m + 1]) / 2 }'; }
echo "== $files files of $size bytes at ${rtt} ms round trip, medians of $rounds rounds (wall s)"
for scheme in http https; do
    printf '%-6s' "$scheme"
    for tool in kuren_keepalive kuren_no_keepalive aria2c curl wget; do
        printf '  %s %s' "$tool" "$(median "$work/${tool}_$scheme.times")"
    done
    echo
done
