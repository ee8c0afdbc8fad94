#!/bin/bash
# Crash campaign: kills `orlamo-cli sync` with SIGKILL at random moments, the store's creation included, N times
# against a local orlamo-service, and after every kill checks that the store opens, that the engine validates it
# clean, and that every programme marked downloaded holds exactly what a clean synchronisation stores for it
# (its text or all of its items, every blob readable), while one not marked downloaded holds nothing. At the end
# one more synchronisation runs to its end and the store must then equal a store filled by one clean run.
# Not part of the test command: it takes minutes.
# usage: tools/crash_campaign.sh [N] (default 20); ORLAMO_BIN names the folder of the built programs.
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
bin=$(realpath "${ORLAMO_BIN:-build/bin}")
isql=/usr/bin/isql-fb
for tool in "$bin/orlamo-cli" "$bin/orlamo-service" "$isql"; do
    [ -x "$tool" ] || { echo "missing: $tool (build first: cmake --build build)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/orlamo-crash.XXXXXX)
export FIREBIRD_LOCK=$work/lock XDG_CONFIG_HOME=$work/config
mkdir -p "$FIREBIRD_LOCK" "$XDG_CONFIG_HOME" "$work/ref" "$work/store"
password=$(sed -n 's/^DatabasePassword=//p' "$bin/Orlamo.ini" 2>/dev/null)
password=${password:-qobzerind}

"$bin/orlamo-service" --port 0 --channels 16 --days 7 --items 40 --seed 11 --start-date 21.12.2015 \
    >"$work/service.log" 2>&1 &
service=$!
trap 'kill $service 2>/dev/null; wait $service 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q '^port: ' "$work/service.log" && break; sleep 0.1; done
port=$(sed -n 's/^port: //p' "$work/service.log")
[ -n "$port" ] || { echo "the service did not start" >&2; exit 2; }

sync_into() { # folder: one synchronisation of the store in that folder (exec: the caller's $! is the program)
    exec "$bin/orlamo-cli" sync --db "$1/ORB.gdb" --host "127.0.0.1:$port" --login-name tv1234 --password demo
}

# One line a programme: key, status, kind, the text's length and hash, the number of items and their hash.
# Reading each blob proves it is there.
dump() {
    cat >"$work/dump.sql" <<'SQL'
SET HEADING OFF;
select p.DATEKEY, coalesce(replace(p.STATUS, ' ', '_'), '-'), coalesce(p.TYPES, '-'), coalesce(octet_length(p.TEXT), -1),
       coalesce(hash(p.TEXT), 0),
       (select count(*) from P i where i.DATEKEY = p.DATEKEY),
       (select coalesce(sum(mod(hash(i.EFIRTIME), 1000003) + mod(hash(i.TEXT), 1000033) + mod(hash(i.NAME), 1000037)
                             + mod(hash(i.ANONS), 1000039) + mod(hash(i.TYPES), 1000081)), 0)
          from P i where i.DATEKEY = p.DATEKEY)
  from PROGRAM p order by p.DATEKEY;
select 'rules', count(*) from SOKR;
SQL
    "$isql" -q -user SYSDBA -password "$password" -i "$work/dump.sql" "$1/ORB.gdb" 2>&1 | awk 'NF { $1 = $1; print }'
}

start=$(date +%s%N)
(sync_into "$work/ref") >/dev/null 2>"$work/ref.err" || { cat "$work/ref.err" >&2; exit 2; }
clean_ms=$(( ($(date +%s%N) - start) / 1000000 ))
dump "$work/ref" >"$work/ref.txt"
echo "clean synchronisation: $clean_ms ms, $(grep -vc '^rules' "$work/ref.txt") programmes"

consistent=0
for run in $(seq "$runs"); do
    problems=""
    # Every fourth run starts without a store, so that the kill can land in its creation.
    if [ $((run % 4)) -eq 1 ]; then rm -f "$work/store/ORB.gdb"; fi
    creating=0; [ -e "$work/store/ORB.gdb" ] || creating=1
    limit=$(( creating ? 2500 : clean_ms + 500 ))
    delay=$(( RANDOM % limit ))
    sync_into "$work/store" >/dev/null 2>"$work/sync.err" &
    syncer=$!
    sleep "$(awk -v d="$delay" 'BEGIN { printf "%.3f", d / 1000 }')"
    kill -9 "$syncer" 2>/dev/null
    wait "$syncer" 2>/dev/null

    if [ -e "$work/store/ORB.gdb" ]; then
        # Opening it as the program does validates it after the kill; then the engine's full check.
        if ! "$bin/orlamo-cli" glue --db "$work/store/ORB.gdb" --date 21.12.2015 --keys 0 >/dev/null 2>"$work/open.err"; then
            problems+=" does-not-open($(head -c 200 "$work/open.err"))"
        elif ! "$bin/orlamo-cli" check --db "$work/store/ORB.gdb" >"$work/check.out" 2>&1; then
            problems+=" validation($(grep -m3 -i error "$work/check.out" | tr '\n' ' '))"
        else
            dump "$work/store" >"$work/now.txt"
            if grep -q -i -E 'error|unknown|not found' "$work/now.txt"; then
                problems+=" unreadable($(grep -m1 -i -E 'error|unknown|not found' "$work/now.txt"))"
            fi
            # Downloaded: equal to the clean run's line. Announced only: nothing stored.
            while read -r key status kind len hash items sum; do
                [ "$key" = rules ] && continue
                if [ "$status" = "-" ]; then
                    [ "$len" = -1 ] && [ "$items" = 0 ] || problems+=" half-stored:$key"
                else
                    want=$(awk -v k="$key" '$1 == k' "$work/ref.txt")
                    have="$key $status $kind $len $hash $items $sum"
                    [ "$want" = "$have" ] || { problems+=" incomplete:$key"; [ -n "${ORLAMO_CRASH_VERBOSE:-}" ] && printf "want: %s\nhave: %s\n" "$want" "$have" >&2; }
                fi
            done <"$work/now.txt"
        fi
    fi
    leftovers=$(find "$work/store" -name '*.creating.*' | wc -l)
    if [ -z "$problems" ]; then
        consistent=$((consistent + 1))
        echo "run $run: killed after $delay ms$( ((creating)) && echo ' (store being created)'): consistent"
    else
        echo "run $run: killed after $delay ms$( ((creating)) && echo ' (store being created)'): INCONSISTENT:$problems"
    fi
    [ "$leftovers" -le 1 ] || echo "run $run: $leftovers creation leftovers"
done

final="differs"
if (sync_into "$work/store") >/dev/null 2>"$work/final.err"; then
    dump "$work/store" >"$work/final.txt"
    if cmp -s "$work/final.txt" "$work/ref.txt"; then final="equals"; fi
else
    final="failed: $(head -c 300 "$work/final.err")"
fi
echo "consistent after a kill: $consistent/$runs"
echo "final synchronisation $final a clean single synchronisation"
[ "$consistent" -eq "$runs" ] && [ "$final" = equals ]
