#!/usr/bin/env bash
# Soak run of the engine against a hostile loopback server: kuren_fetch with five connections
# over many URLs whose answers reset, cut, stall, pad, trickle, redirect, loop and lie about
# lengths; then a second pass over the rows that did not end in "終了" (resuming what the first
# pass left). Checks that every "終了" row's file holds exactly the body the server meant, and
# that kuren_fetch's open descriptors and memory stay flat (sampled from /proc).
#
#   bench/soak_fetch.sh [--seed N] [--urls N] [--timeout SECONDS] [--stall-ms MS] [--keep]
#
# Builds build/tools/kuren_fetch and build/tools/kuren_hostile_server (Release). Exit status 0
# when everything held, 1 when a check failed. The default run takes a few minutes on two cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seed=1
urls=5000
timeout=2
stall_ms=3000
keep=0
pass_limit=900  # seconds; a pass still running then counts as a run that never ends
while [ $# -gt 0 ]; do
    case "$1" in
        --seed) seed=$2; shift ;;
        --urls) urls=$2; shift ;;
        --timeout) timeout=$2; shift ;;
        --stall-ms) stall_ms=$2; shift ;;
        --keep) keep=1 ;;
        *) echo "usage: bench/soak_fetch.sh [--seed N] [--urls N] [--timeout S] [--stall-ms MS] [--keep]" >&2
           exit 2 ;;
    esac
    shift
done

build="$root/build"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKUREN_BUILD_TESTS=OFF \
        >/dev/null
fi
cmake --build "$build" -j2 --target kuren_fetch kuren_hostile_server >/dev/null
fetch="$build/tools/kuren_fetch"
server="$build/tools/kuren_hostile_server"

work=$(mktemp -d /tmp/kuren-soak.XXXXXX)
mkdir "$work/store"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    if [ $keep -eq 0 ]; then
        rm -rf "$work"
    else
        echo "kept: $work"
    fi
}
trap cleanup EXIT

"$server" serve --seed "$seed" --urls "$urls" --port-file "$work/port" --stall-ms "$stall_ms" \
    --log "$work/answers" --max-seconds $((2 * pass_limit + 60)) 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    sleep 0.1
done
port=$(cat "$work/port")
seq 0 $((urls - 1)) >"$work/ids1"
sed "s#.*#http://127.0.0.1:$port/f/&.bin#" "$work/ids1" >"$work/urls1"

failed=0
# One kuren_fetch pass over the URLs in $work/urlsN; samples descriptors and memory.
run_pass() {
    local n=$1
    local count
    count=$(wc -l <"$work/urls$n")
    echo "pass $n: $count URLs, 5 connections, time-out ${timeout}s"
    local start=$SECONDS
    xargs -a "$work/urls$n" -d '\n' -s 1000000 \
        "$fetch" -d "$work/store" -c 5 -t "$timeout" -w 0 >"$work/out$n" 2>"$work/err$n" &
    local xargs_pid=$!
    local pid=""
    for _ in $(seq 50); do
        pid=$(pgrep -P "$xargs_pid" -x kuren_fetch || true)
        [ -n "$pid" ] && break
        sleep 0.1
    done
    : >"$work/samples$n"
    while [ -n "$pid" ] && [ -d "/proc/$pid" ]; do
        local fds rss
        fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
        rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$rss" ] && echo "$((SECONDS - start)) $fds $rss" >>"$work/samples$n"
        if [ $((SECONDS - start)) -gt $pass_limit ]; then
            echo "pass $n: still running after ${pass_limit}s: stopped (a run that never ends)"
            kill -KILL "$pid" 2>/dev/null || true
            failed=1
            break
        fi
        sleep 0.5
    done
    wait "$xargs_pid" || { echo "pass $n: kuren_fetch failed ($(head -c 300 "$work/err$n"))"; failed=1; }
    local lines
    lines=$(wc -l <"$work/out$n")
    if [ "$lines" -ne "$count" ]; then
        echo "pass $n: $lines result lines for $count URLs"
        failed=1
    fi
    paste "$work/ids$n" "$work/out$n" >"$work/pass$n.tsv"
    echo "pass $n: $((SECONDS - start)) s"
    # Flat: descriptors within a bound, memory at the end not far above the first quarter's.
    awk -v n="$n" '
        { t[NR] = $1; f[NR] = $2; r[NR] = $3; if ($2 > fmax) fmax = $2; if ($3 > rmax) rmax = $3 }
        END {
            if (NR == 0) { print "pass " n ": no samples"; exit 0 }
            q = int(NR / 4) + 1
            printf "pass %s: %d samples; descriptors max %d; RSS kB first-quarter %d, max %d, last %d\n",
                   n, NR, fmax, r[q], rmax, r[NR]
            if (fmax > 40) { print "pass " n ": DESCRIPTORS NOT FLAT"; exit 1 }
            if (NR >= 8 && r[NR] > r[q] * 1.5 + 8192) { print "pass " n ": MEMORY NOT FLAT"; exit 1 }
        }' "$work/samples$n" || failed=1
}

run_pass 1
# Second pass, as a konjou retry: the rows that did not end in "終了", over the same folder.
awk -F'\t' 'index($2, "終了") != 1 { print $1 }' "$work/pass1.tsv" >"$work/ids2"
if [ -s "$work/ids2" ]; then
    sed "s#.*#http://127.0.0.1:$port/f/&.bin#" "$work/ids2" >"$work/urls2"
    run_pass 2
    results=("$work/pass1.tsv" "$work/pass2.tsv")
else
    results=("$work/pass1.tsv")
fi

# The server's log is complete once it has stopped.
kill -TERM "$server_pid" 2>/dev/null || true
wait "$server_pid" 2>/dev/null || true
server_pid=""
echo "check (seed $seed):"
"$server" check --seed "$seed" --log "$work/answers" "${results[@]}" || failed=1
echo "files in the storage folder: $(find "$work/store" -type f | wc -l)"
echo "server answers:"
sed -n '2,$p' "$work/server.log"
if [ $failed -ne 0 ]; then
    echo "SOAK FAILED"
    exit 1
fi
echo "soak passed"
