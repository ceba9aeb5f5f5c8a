#!/usr/bin/env bash
# Whole-process comparison of kuren_fetch with curl (one 1 GiB file, one connection), with
# aria2c (five 200 MiB files, five connections), and with curl over https (the 1 GiB file from
# nginx's TLS port, certificate made here with the openssl command), all against nginx on
# loopback. Prints wall time, throughput, CPU seconds and peak RSS of each run, the ratios and
# the cipher suite each client used over https (as nginx logged it).
#   bench/engine_vs_peers.sh [path/to/kuren_fetch]     (default: build/tools/kuren_fetch)
# Each run is repeated ROUNDS times (default 3), alternating the tools; the fastest round of
# each counts, so that a busy moment of the machine does not decide the comparison.
# PARTS picks the comparisons (default "a b c"; e.g. PARTS=c for https only).
# Needs nginx, curl, aria2c, openssl and GNU time (scripts/setup --extra). Uses a temporary
# folder under /tmp (about 4 GiB at the peak) and removes it at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/nginx_common.sh
source "$root/bench/nginx_common.sh"
fetch=${1:-$root/build/tools/kuren_fetch}
[ -x "$fetch" ] || { echo "no kuren_fetch at $fetch (build the Release target first)" >&2; exit 2; }
parts=${PARTS:-a b c}
has_part() { [[ " $parts " == *" $1 "* ]]; }
needed="nginx curl openssl"
has_part b && needed="$needed aria2c"
for tool in $needed; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
        { echo "$tool is missing: scripts/setup --extra" >&2; exit 2; }
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d /tmp/kuren-bench.XXXXXX)
nginx_pid=""
cleanup() {
    if [ -n "$nginx_pid" ] && kill -0 "$nginx_pid" 2>/dev/null; then
        kill "$nginx_pid"
        wait "$nginx_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/logs" "$work/out"
echo "making the files..." >&2
head -c $((1024 * 1024 * 1024)) /dev/urandom >"$work/www/one.bin"
for i in 1 2 3 4 5; do
    if has_part b; then head -c $((200 * 1024 * 1024)) /dev/urandom >"$work/www/part$i.bin"; fi
done
has_part b || head -c 1 /dev/urandom >"$work/www/part1.bin"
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
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    client_body_temp_path $work/logs/body;
    proxy_temp_path $work/logs/proxy;
    fastcgi_temp_path $work/logs/fastcgi;
    uwsgi_temp_path $work/logs/uwsgi;
    scgi_temp_path $work/logs/scgi;
    server {
        listen 127.0.0.1:$port;
        root $work/www;
    }
    log_format cipher '\$http_user_agent \$ssl_protocol \$ssl_cipher';
    server {
        listen 127.0.0.1:$sport ssl;
        ssl_certificate $work/server.pem;
        ssl_certificate_key $work/server.key;
        access_log $work/logs/tls.log cipher;
        root $work/www;
    }
}
CONF
"$nginx_bin" -p "$work" -c "$work/nginx.conf" -e "$work/logs/error.log" &
nginx_pid=$!
for _ in $(seq 50); do
    curl -sf -o /dev/null "http://127.0.0.1:$port/part1.bin" -r 0-0 && break
    sleep 0.1
done
base="http://127.0.0.1:$port"
sbase="https://127.0.0.1:$sport"

# run NAME BYTES COMMAND... : times one round; keeps the fastest round's figures in $work/NAME.fig.
run() {
    local name=$1 bytes=$2
    shift 2
    rm -rf "$work/out" && mkdir -p "$work/out"
    sync
    /usr/bin/time -f "%e %U %S %M" -o "$work/$name.time" "$@" >"$work/$name.log" 2>"$work/$name.err"
    read -r wall user sys rss <"$work/$name.time"
    local cpu
    cpu=$(echo "$user + $sys" | bc -l)
    if [ ! -f "$work/$name.fig" ] || [ "$(echo "$wall < $(cut -d' ' -f1 "$work/$name.fig")" | bc -l)" = 1 ]; then
        echo "$wall $cpu $rss $user $sys $bytes" >"$work/$name.fig"
    fi
}

report() {
    local name=$1 wall cpu rss user sys bytes
    read -r wall cpu rss user sys bytes <"$work/$name.fig"
    printf '%-10s best of %d: %7.2f s  %7.1f MiB/s  CPU %5.2f s (user %.2f sys %.2f)  peak RSS %6.1f MiB\n' \
        "$name" "$rounds" "$wall" "$(echo "$bytes / $wall / 1048576" | bc -l)" "$cpu" "$user" "$sys" \
        "$(echo "$rss / 1024" | bc -l)"
}
rounds=${ROUNDS:-3}

check_size() {
    local file=$1 bytes=$2
    local got
    got=$(stat -c %s "$file" 2>/dev/null || echo 0)
    [ "$got" = "$bytes" ] || echo "  !! $file has $got bytes, expected $bytes" >&2
}

one=$((1024 * 1024 * 1024))
five=$((5 * 200 * 1024 * 1024))
host_dir="127.0.0.1_$port"
shost_dir="127.0.0.1_$sport"

urls=()
for i in 1 2 3 4 5; do urls+=("$base/part$i.bin"); done
printf '%s\n' "${urls[@]}" >"$work/urls.txt"
for round in $(seq "$rounds"); do
    echo "round $round..." >&2
    if has_part c; then
        run kuren_c "$one" "$fetch" -d "$work/out" -c 1 --ca-file "$work/ca.pem" "$sbase/one.bin"
        check_size "$work/out/$shost_dir/one.bin" "$one"
        if [ "$round" = 1 ]; then
            cmp -s "$work/out/$shost_dir/one.bin" "$work/www/one.bin" ||
                echo "  !! kuren_fetch https copy differs" >&2
        fi
        run curl_c "$one" curl -s --cacert "$work/ca.pem" -o "$work/out/one.bin" "$sbase/one.bin"
        check_size "$work/out/one.bin" "$one"
    fi
    has_part a || has_part b || continue
    run kuren_a "$one" "$fetch" -d "$work/out" -c 1 --count-refreshes "$base/one.bin"
    check_size "$work/out/$host_dir/one.bin" "$one"
    if [ "$round" = 1 ]; then
        cmp -s "$work/out/$host_dir/one.bin" "$work/www/one.bin" || echo "  !! kuren_fetch copy differs" >&2
        grep 'panel refreshes' "$work/kuren_a.err" >"$work/refreshes.txt" || true
    fi
    run curl_a "$one" curl -s -o "$work/out/one.bin" "$base/one.bin"
    check_size "$work/out/one.bin" "$one"
    has_part b || continue
    run kuren_b "$five" "$fetch" -d "$work/out" -c 5 "${urls[@]}"
    for i in 1 2 3 4 5; do check_size "$work/out/$host_dir/part$i.bin" $((200 * 1024 * 1024)); done
    run aria2c_b "$five" aria2c -q -d "$work/out" -i "$work/urls.txt" -j 5 -x 1 -s 1 \
        --file-allocation=none --allow-overwrite=true --auto-file-renaming=false
    for i in 1 2 3 4 5; do check_size "$work/out/part$i.bin" $((200 * 1024 * 1024)); done
done
rm -rf "$work/out"

if has_part a; then
    echo "== (a) one 1 GiB file, one connection"
    report kuren_a
    echo "           $(cat "$work/refreshes.txt")"
    report curl_a
fi
if has_part b; then
    echo "== (b) five 200 MiB files, five connections"
    report kuren_b
    report aria2c_b
fi
if has_part c; then
    echo "== (c) one 1 GiB file over https, one connection"
    report kuren_c
    report curl_c
    echo "   cipher suites (nginx's log: client, protocol, cipher):"
    sort -u "$work/logs/tls.log" | sed 's/^/     /'
fi

ratio() {  # ratio A B FIELD: A's figure over B's
    local a b
    a=$(cut -d' ' -f"$3" "$work/$1.fig")
    b=$(cut -d' ' -f"$3" "$work/$2.fig")
    echo "$a / $b" | bc -l
}
echo "== ratios (kuren_fetch / peer; time and CPU: lower is better)"
if has_part a; then
    printf '(a) vs curl:   wall %.2f  CPU %.2f\n' "$(ratio kuren_a curl_a 1)" "$(ratio kuren_a curl_a 2)"
fi
if has_part b; then
    printf '(b) vs aria2c: wall %.2f  CPU %.2f\n' "$(ratio kuren_b aria2c_b 1)" "$(ratio kuren_b aria2c_b 2)"
    # Connection i starts i seconds after the first (the design's start stagger), so in (b) the
    # fifth file cannot begin before 4 s; that much of kuren_fetch's wall time is waiting.
    kb_wall=$(cut -d' ' -f1 "$work/kuren_b.fig")
    printf '(b) start stagger: the last connection starts at 4 s of %.2f s wall time\n' "$kb_wall"
fi
if has_part c; then
    printf '(c) vs curl:   wall %.2f  CPU %.2f\n' "$(ratio kuren_c curl_c 1)" "$(ratio kuren_c curl_c 2)"
fi
