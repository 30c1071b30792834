#!/usr/bin/env bash
# Collecting a fleet of N simulated registers (20 by default) into SQLite, one
# by one (--jobs 1) and four at once (--jobs 4). Each register is a kassgate
# of its own on a loopback port: --simulate, or with BAUD an ecrsim that paces
# its serial line at that speed, as a real register's line does.
#   bench/history/collect-fleet.sh BUILD_DIR [N [BAUD]]
set -euo pipefail
build=${1:?the build folder, e.g. build/release}
count=${2:-20}
baud=${3:-0}
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

printf '"Name";"Server";"Port";"EcrLogNo";\r\n' > "$work/fleet.csv"
for i in $(seq 1 "$count"); do
    port=$((47000 + i))
    line=(--simulate)
    if [ "$baud" -gt 0 ]; then
        # ecrsim's first line is its pty.
        exec {sim}< <(exec "$build/sim/ecrsim" --baud "$baud")
        pids+=($!)
        read -r pty <&"$sim"
        line=(--serial "$pty" --baud "$baud")
    fi
    # Its first line says it listens: read from its output, it is waited for.
    exec {out}< <(exec "$build/server/app/kassgate" --headless "${line[@]}" --listen 127.0.0.1 \
        --tcp-port "$port" 2>&1)
    pids+=($!)
    read -r line <&"$out"
    case $line in *listening*) ;; *) echo "kassgate $i: $line" >&2; exit 1 ;; esac
    printf '"shop%d";"127.0.0.1";"%d";"1";\r\n' "$i" "$port" >> "$work/fleet.csv"
done

for jobs in 1 4; do
    start=$(date +%s.%N)
    "$build/tool/cli/tillora-cli" --fleet "$work/fleet.csv" --jobs "$jobs" collect \
        --db "$work/history-$jobs.sqlite" > "$work/summary-$jobs.txt"
    end=$(date +%s.%N)
    echo "jobs $jobs: $(echo "$end - $start" | bc) s for $count registers"
done
