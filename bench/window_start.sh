#!/usr/bin/env bash
# Whole-process start of kuren with a 100 000-row autosave under Xvfb: the time from the start
# of the process until its window is mapped, and the resident memory a second later. Each
# start ends with SIGTERM, so the list is written back as on any way out.
#   bench/window_start.sh [path/to/kuren] [rows]      (default: build/kuren, 100000)
# Needs xvfb-run and xdotool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kuren=${1:-$root/build/kuren}
rows=${2:-100000}
[ -x "$kuren" ] || { echo "no kuren at $kuren (build the Release target first)" >&2; exit 2; }
work=$(mktemp -d /tmp/kuren-start.XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$rows" <<'PY'
import sys
folder, rows = sys.argv[1], int(sys.argv[2])
out = ["[ALL]", "URLNUM=%d" % rows]
for i in range(rows):
    n = i // 2 if i % 3 == 2 else i
    host = "www.host%03d.example.com" % (n % 300)
    out += ["[URL]", "STATUS=-", "FUNC=", "TIME=",
            "URL=http://%s/gallery/%d/img%06d.jpg" % (host, n % 50, n),
            "REFERER=http://%s/gallery/%d/" % (host, n % 50), "DLFILE="]
open(folder + "/KURENURL.INI", "wb").write(("\r\n".join(out) + "\r\n").encode())
PY

cat >"$work/measure.sh" <<EOS
#!/usr/bin/env bash
for round in 1 2 3; do
    start=\$(date +%s%N)
    "$kuren" --lang ja -CD:"$work" &
    pid=\$!
    until xdotool search --onlyvisible --name "^ｸﾚﾝ\$" >/dev/null 2>&1; do sleep 0.01; done
    end=\$(date +%s%N)
    sleep 1
    rss=\$(awk '/VmRSS/ {print \$2}' /proc/\$pid/status)
    echo "round \$round: window shown after \$(( (end - start) / 1000000 )) ms, resident \$((rss / 1024)) MB"
    kill -TERM \$pid
    wait \$pid
done
EOS
chmod +x "$work/measure.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/measure.sh" 2>&1 | grep '^round'
