#!/bin/bash
# Crash campaign: kills orlamo-cli with SIGKILL at random moments against a local orlamo-service, N times in each of
# the jobs that write the store or files, and after every kill checks that the store opens as the program opens it,
# that the engine validates it clean, and that what was written agrees with itself:
#   sync    (every fourth run without a store, so that a kill can land in its creation): every programme marked
#           downloaded holds exactly what a clean synchronisation stores for it (its text or all of its items, every
#           blob readable), while one not marked downloaded holds nothing;
#   export  (a date's programmes as RTF files into an empty folder): every programme marked exported has its file,
#           equal to a clean export's, no file under a final name is cut, and nothing but statuses changed;
#   xmltv_import (a document of 112 channel days): the store is as before the import or as after a clean one,
#           nothing between;
#   glue    (the date's gluing, its output read slowly through a pipe, as by a pager): a programme marked as seen in
#           the gluing means the whole output went out (equal to a clean gluing's), and nothing but statuses changed;
#   xmltv_export (the date's table programmes, read slowly through a pipe as well): a programme marked exported
#           means the whole document went out, and nothing but statuses changed.
# At the end one more synchronisation runs to its end and its store must then equal a store filled by one clean run.
# The test command runs it with N = 3 (a few seconds). Exit 0 only when every kill left a consistent store.
# usage: tools/crash_campaign.sh [N] (default 10 kills of each job); ORLAMO_BIN names the folder of the built programs;
# ORLAMO_CRASH_VERBOSE=1 prints what differs.
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
bin=$(realpath "${ORLAMO_BIN:-build/bin}")
isql=/usr/bin/isql-fb
for tool in "$bin/orlamo-cli" "$bin/orlamo-service" "$isql"; do
    [ -x "$tool" ] || { echo "missing: $tool (build first: cmake --build build)" >&2; exit 2; }
done
cli="$bin/orlamo-cli"
verbose=${ORLAMO_CRASH_VERBOSE:-}

work=$(mktemp -d /tmp/orlamo-crash.XXXXXX)
export FIREBIRD_LOCK=$work/lock XDG_CONFIG_HOME=$work/config
mkdir -p "$FIREBIRD_LOCK" "$XDG_CONFIG_HOME" "$work/ref" "$work/store" "$work/job"
password=$(sed -n 's/^DatabasePassword=//p' "$bin/Orlamo.ini" 2>/dev/null)
password=${password:-qobzerind}
date=21.12.2015
# The stored statuses as the dump shows them (Windows-1251, spaces as _).
status_exported=$(printf 'Выгружен_в_файл.' | iconv -f UTF-8 -t CP1251)
status_glued=$(printf 'Просм._в_склейке' | iconv -f UTF-8 -t CP1251)

"$bin/orlamo-service" --port 0 --channels 16 --days 7 --items 40 --seed 11 --start-date "$date" \
    >"$work/service.log" 2>&1 &
service=$!
trap 'kill $service 2>/dev/null; wait $service 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q '^port: ' "$work/service.log" && break; sleep 0.1; done
port=$(sed -n 's/^port: //p' "$work/service.log")
[ -n "$port" ] || { echo "the service did not start" >&2; exit 2; }

# Each job runs with exec, so that the caller's $! is the program itself. $1 is the store's folder.
sync_into() {
    exec "$cli" sync --db "$1/ORB.gdb" --host "127.0.0.1:$port" --login-name tv1234 --password tvdemo
}
export_from() { # $2: the folder the files go to
    exec "$cli" export --utf8 --db "$1/ORB.gdb" --date "$date" --format rtf --out "$2"
}
import_into() {
    exec "$cli" xmltv import "$work/import.xml" --db "$1/ORB.gdb"
}
# The output's reader: it starts reading after a pause, so that the program meets a full pipe; the file $1 holds
# what it read. $1.started appears as it starts (the pipe is made then), $1.done once the pipe's writing end is
# closed (by the program's end, or the end of the shell that would have become the program).
slow_reader() { touch "$1.started"; sleep 0.1; cat >"$1"; touch "$1.done"; }
glue_from() { # $2: the file the output ends in
    exec "$cli" glue --db "$1/ORB.gdb" --date "$date" --all > >(slow_reader "$2")
}
xmltv_export_from() { # $2: the file the output ends in
    exec "$cli" xmltv export --db "$1/ORB.gdb" --date "$date" --all > >(slow_reader "$2")
}

# One line a programme: key, status, kind, the text's length and hash, the number of items and their hash.
# Reading each blob proves it is there. An imported programme's key is the moment of its import (negated), which
# differs from run to run: it shows as "imported", in the order of the keys.
cat >"$work/dump.sql" <<'SQL'
SET HEADING OFF;
select iif(p.DATEKEY < 0, 'imported', p.DATEKEY), coalesce(replace(p.STATUS, ' ', '_'), '-'), coalesce(p.TYPES, '-'), coalesce(octet_length(p.TEXT), -1),
       coalesce(hash(p.TEXT), 0),
       (select count(*) from P i where i.DATEKEY = p.DATEKEY),
       (select coalesce(sum(mod(hash(i.EFIRTIME), 1000003) + mod(hash(i.TEXT), 1000033) + mod(hash(i.NAME), 1000037)
                             + mod(hash(i.ANONS), 1000039) + mod(hash(i.TYPES), 1000081)), 0)
          from P i where i.DATEKEY = p.DATEKEY)
  from PROGRAM p order by p.DATEKEY;
select 'rules', count(*) from SOKR;
SQL
dump() {
    "$isql" -q -user SYSDBA -password "$password" -i "$work/dump.sql" "$1/ORB.gdb" 2>&1 | LC_ALL=C awk 'NF { $1 = $1; print }'
}
# The dump without the statuses: what a job that only marks programmes must leave as it was.
without_status() { LC_ALL=C awk '{ $2 = ""; print }' "$1"; }
# Milliseconds since the epoch.
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Sleeps for $1 ms.
sleep_ms() { sleep "$(awk -v d="$1" 'BEGIN { printf "%.3f", d / 1000 }')"; }
# Waits up to 10 s for the file $1.
await() { for _ in $(seq 200); do [ -e "$1" ] && return 0; sleep 0.05; done; return 1; }

# The references: a clean synchronisation, and on copies of its store a clean export, import, gluing and XMLTV export.
start=$(now_ms)
(sync_into "$work/ref") >/dev/null 2>"$work/ref.err" || { cat "$work/ref.err" >&2; exit 2; }
ms_sync=$(( $(now_ms) - start ))
dump "$work/ref" >"$work/ref.txt" # also the starting point of the other jobs, each on a copy of this store
without_status "$work/ref.txt" >"$work/ref-content.txt"

fresh_job_store() { rm -rf "$work/job"; mkdir -p "$work/job/out"; cp "$work/ref/ORB.gdb" "$work/job/ORB.gdb"; }

# The document to import: the date's table programmes as XMLTV.
fresh_job_store
"$cli" xmltv export --db "$work/job/ORB.gdb" --date "$date" --all >"$work/import.xml" 2>"$work/ref.err" \
    || { cat "$work/ref.err" >&2; exit 2; }

fresh_job_store
start=$(now_ms)
(export_from "$work/job" "$work/job/out") >"$work/ref-export.lst" 2>"$work/ref.err" || { cat "$work/ref.err" >&2; exit 2; }
ms_export=$(( $(now_ms) - start ))
mv "$work/job/out" "$work/ref-export"
# Which file is whose: the export goes through the date's programmes newest first, one path a line.
"$isql" -q -user SYSDBA -password "$password" "$work/job/ORB.gdb" >"$work/ref-keys.txt" 2>&1 <<SQL
SET HEADING OFF;
select DATEKEY from PROGRAM where DATEPROG = '$date' order by DATEKEY desc;
SQL
paste <(awk 'NF { print $1 }' "$work/ref-keys.txt") <(sed 's|.*/||' "$work/ref-export.lst") >"$work/ref-files.txt"
[ "$(wc -l <"$work/ref-export.lst")" -eq "$(awk 'NF' "$work/ref-keys.txt" | wc -l)" ] \
    || { echo "the clean export did not write one file a programme" >&2; exit 2; }

fresh_job_store
start=$(now_ms)
(import_into "$work/job") >/dev/null 2>"$work/ref.err" || { cat "$work/ref.err" >&2; exit 2; }
ms_import=$(( $(now_ms) - start ))
dump "$work/job" >"$work/ref-imported.txt"

fresh_job_store
start=$(now_ms)
(glue_from "$work/job" "$work/ref-glue.out") 2>"$work/ref.err" || { cat "$work/ref.err" >&2; exit 2; }
await "$work/ref-glue.out.done" || { echo "the clean gluing's output was not read" >&2; exit 2; }
ms_glue=$(( $(now_ms) - start ))
[ -s "$work/ref-glue.out" ] || { echo "the clean gluing wrote nothing" >&2; exit 2; }

fresh_job_store
start=$(now_ms)
(xmltv_export_from "$work/job" "$work/ref-xmltv.out") 2>"$work/ref.err" || { cat "$work/ref.err" >&2; exit 2; }
await "$work/ref-xmltv.out.done" || { echo "the clean XMLTV export's output was not read" >&2; exit 2; }
ms_xmltv_export=$(( $(now_ms) - start ))
cmp -s "$work/ref-xmltv.out" "$work/import.xml" || { echo "two clean XMLTV exports differ" >&2; exit 2; }

echo "clean runs: sync $ms_sync ms ($(grep -vc '^rules' "$work/ref.txt") programmes), export $ms_export ms" \
     "($(wc -l <"$work/ref-files.txt") files), xmltv import $ms_import ms" \
     "($(( $(grep -vc '^rules' "$work/ref-imported.txt") - $(grep -vc '^rules' "$work/ref.txt") )) programmes)," \
     "glue $ms_glue ms ($(wc -c <"$work/ref-glue.out") bytes through a slow pipe)," \
     "xmltv export $ms_xmltv_export ms ($(wc -c <"$work/ref-xmltv.out") bytes through a slow pipe)"

# The store in $1 opens as the program opens it (which validates it after the kill) and the engine's full check
# finds nothing; then its dump is in $work/now.txt. Problems are added to $problems.
opens_and_validates() {
    if ! "$cli" glue --db "$1/ORB.gdb" --date "$date" --keys 0 >/dev/null 2>"$work/open.err"; then
        problems+=" does-not-open($(head -c 200 "$work/open.err"))"
        return 1
    fi
    if ! "$cli" check --db "$1/ORB.gdb" >"$work/check.out" 2>&1; then
        problems+=" validation($(grep -m3 -i error "$work/check.out" | tr '\n' ' '))"
        return 1
    fi
    dump "$1" >"$work/now.txt"
    if LC_ALL=C grep -q -i -E 'error|unknown|not found' "$work/now.txt"; then
        problems+=" unreadable($(LC_ALL=C grep -m1 -i -E 'error|unknown|not found' "$work/now.txt"))"
        return 1
    fi
}

# Nothing but statuses differs from the starting point.
only_statuses_changed() {
    without_status "$work/now.txt" >"$work/now-content.txt"
    cmp -s "$work/now-content.txt" "$work/ref-content.txt" || problems+=" content-changed"
}

check_sync() {
    [ -e "$work/store/ORB.gdb" ] || return 0 # killed before its creation was renamed into place
    opens_and_validates "$work/store" || return 0
    # Downloaded: equal to the clean run's line. Announced only: nothing stored.
    while read -r key status kind len hash items sum; do
        [ "$key" = rules ] && continue
        if [ "$status" = "-" ]; then
            [ "$len" = -1 ] && [ "$items" = 0 ] || problems+=" half-stored:$key"
        else
            want=$(awk -v k="$key" '$1 == k' "$work/ref.txt")
            have="$key $status $kind $len $hash $items $sum"
            [ "$want" = "$have" ] || { problems+=" incomplete:$key"; [ -n "$verbose" ] && printf "want: %s\nhave: %s\n" "$want" "$have" >&2; }
        fi
    done <"$work/now.txt"
    local leftovers
    leftovers=$(find "$work/store" -name '*.creating.*' | wc -l)
    [ "$leftovers" -le 1 ] || notes+=" $leftovers creation leftovers"
}

check_export() {
    opens_and_validates "$work/job" || return 0
    only_statuses_changed
    # Marked exported: its file is there and whole.
    while IFS=$'\t' read -r key file; do
        status=$(awk -v k="$key" '$1 == k { print $2 }' "$work/now.txt")
        [ "$status" = "$status_exported" ] || continue
        if [ ! -e "$work/job/out/$file" ]; then
            problems+=" marked-without-file:$key"
        elif ! cmp -s "$work/job/out/$file" "$work/ref-export/$file"; then
            problems+=" marked-with-cut-file:$key($(stat -c %s "$work/job/out/$file") of $(stat -c %s "$work/ref-export/$file") bytes)"
        fi
    done <"$work/ref-files.txt"
    # No file under a final name is cut, marked or not; anything else is a leftover of the writing.
    local name
    while IFS= read -r -d '' path; do
        name=${path##*/}
        if [ -e "$work/ref-export/$name" ]; then
            cmp -s "$path" "$work/ref-export/$name" \
                || problems+=" cut-file:'$name'($(stat -c %s "$path") of $(stat -c %s "$work/ref-export/$name") bytes)"
        else
            notes+=" leftover:'$name'"
        fi
    done < <(find "$work/job/out" -mindepth 1 -print0)
}

check_xmltv_import() {
    opens_and_validates "$work/job" || return 0
    # All or nothing: the store as before the import or as after a clean one.
    if ! cmp -s "$work/now.txt" "$work/ref.txt" && ! cmp -s "$work/now.txt" "$work/ref-imported.txt"; then
        problems+=" partly-imported($(( $(grep -vc '^rules' "$work/now.txt") - $(grep -vc '^rules' "$work/ref.txt") )) programmes more)"
        [ -n "$verbose" ] && diff "$work/ref-imported.txt" "$work/now.txt" | head -5 >&2
    fi
}

# A job whose output went through the slow reader into $1: once anything carries the status $2, the output must
# equal the clean run's $3.
marked_only_when_output_complete() {
    await "$1.done" || { problems+=" output-never-ended"; return 0; }
    opens_and_validates "$work/job" || return 0
    only_statuses_changed
    local marked
    marked=$(awk -v s="$2" '$2 == s' "$work/now.txt" | wc -l)
    if [ "$marked" -gt 0 ] && ! cmp -s "$1" "$3"; then
        problems+=" marked-before-output-complete($marked programmes marked, $(wc -c <"$1") of $(wc -c <"$3") bytes out)"
    fi
}
check_glue() { marked_only_when_output_complete "$work/job/glue.out" "$status_glued" "$work/ref-glue.out"; }
check_xmltv_export() { marked_only_when_output_complete "$work/job/xmltv.out" "$status_exported" "$work/ref-xmltv.out"; }

declare -A consistent=() total=()
jobs=(sync export xmltv_import glue xmltv_export)
run=0
sync_runs=0
for round in $(seq "$runs"); do
    for job in "${jobs[@]}"; do
        run=$((run + 1))
        problems=""
        notes=""
        creating=0
        case $job in
        sync)
            sync_runs=$((sync_runs + 1))
            if [ $((sync_runs % 4)) -eq 1 ]; then rm -f "$work/store/ORB.gdb"; fi
            [ -e "$work/store/ORB.gdb" ] || creating=1
            limit=$(( creating ? 2500 : ms_sync + 500 ))
            ;;
        export) fresh_job_store; limit=$(( ms_export + 50 )) ;;
        xmltv_import) fresh_job_store; limit=$(( ms_import + 50 )) ;;
        glue) fresh_job_store; limit=$(( ms_glue + 50 )) ;;
        xmltv_export) fresh_job_store; limit=$(( ms_xmltv_export + 50 )) ;;
        esac
        delay=$(( RANDOM % limit ))
        case $job in
        sync) sync_into "$work/store" >/dev/null 2>"$work/job.err" & ;;
        export) export_from "$work/job" "$work/job/out" >/dev/null 2>"$work/job.err" & ;;
        xmltv_import) import_into "$work/job" >/dev/null 2>"$work/job.err" & ;;
        glue) glue_from "$work/job" "$work/job/glue.out" 2>"$work/job.err" & ;;
        xmltv_export) xmltv_export_from "$work/job" "$work/job/xmltv.out" 2>"$work/job.err" & ;;
        esac
        pid=$!
        case $job in # the clock starts once the output's reader is there, so that it always sees its pipe end
        glue) await "$work/job/glue.out.started" ;;
        xmltv_export) await "$work/job/xmltv.out.started" ;;
        esac
        sleep_ms "$delay"
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        "check_$job"
        total[$job]=$(( ${total[$job]:-0} + 1 ))
        what="run $run ($job): killed after $delay ms$( ((creating)) && echo ' (store being created)')"
        if [ -z "$problems" ]; then
            consistent[$job]=$(( ${consistent[$job]:-0} + 1 ))
            echo "$what: consistent${notes:+ (noted:$notes)}"
        else
            echo "$what: INCONSISTENT:$problems${notes:+ (noted:$notes)}"
        fi
    done
done

final="differs"
if (sync_into "$work/store") >/dev/null 2>"$work/final.err"; then
    dump "$work/store" >"$work/final.txt"
    if cmp -s "$work/final.txt" "$work/ref.txt"; then final="equals"; fi
else
    final="failed: $(head -c 300 "$work/final.err")"
fi
all=0
for job in "${jobs[@]}"; do
    echo "consistent after a kill of $job: ${consistent[$job]:-0}/${total[$job]}"
    all=$(( all + ${consistent[$job]:-0} ))
done
echo "final synchronisation $final a clean single synchronisation"
[ "$all" -eq "$run" ] && [ "$final" = equals ]
