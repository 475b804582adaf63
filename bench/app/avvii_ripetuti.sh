#!/usr/bin/env bash
# Starts the program again and again, several at a time, each on a data
# folder of its own, and ends each start at a moment of its own with SIGTERM,
# as a session that ends does: before its window appears, while it paints,
# while it builds its hidden pages, or later. Every start must end by itself
# with status 0 (or 143, ended by the signal itself when it came before the
# program listened for it). The script reports the starts that do not (an
# abort ends with 134), those that hang, and every report of the sanitizer
# the program was built with (ThreadSanitizer, AddressSanitizer,
# UndefinedBehaviorSanitizer), with Qt's "QThread: Destroyed while thread is
# still running" and std::terminate's "terminate called".
#
#   bench/app/avvii_ripetuti.sh [program] [starts] [at a time]
#
# The program built with ThreadSanitizer in build-tsan/ (the program's
# target only; the build's own tools, made with the sanitizer too, run with
# its reports off), then 300 starts, 8 at a time:
#
#   TSAN_OPTIONS=report_bugs=0 QUINTORA_BUILD_DIR=build-tsan QUINTORA_BUILD_TARGET=quintora scripts/build.sh \
#     -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
#     -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=thread
#   bench/app/avvii_ripetuti.sh build-tsan/bin/quintora 300 8
#
# (-fsanitize=address in build-asan/ the same way.) Races inside Qt, SQLite
# and the system libraries, which are not built with the sanitizer, are left
# out (bench/app/tsan-qt.supp). Without arguments it starts
# build/bin/quintora. The logs of the starts that reported something are
# kept; the script says where. Exit status: 0 when every start ended cleanly.
set -uo pipefail

cd "$(dirname "$0")/../.."
program=$(realpath "${1:-build/bin/quintora}")
starts=${2:-300}
together=${3:-8}
[ -x "$program" ] || { echo "avvii_ripetuti: $program non trovato" >&2; exit 2; }

work=$(mktemp -d /tmp/quintora-avvii.XXXXXX)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QUINTORA_LOG=terminale
# Reports go on without stopping the start; leaks are not what is looked for
# (Qt keeps much until the process ends).
export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1 suppressions=$PWD/bench/app/tsan-qt.supp ${TSAN_OPTIONS:-}"
export ASAN_OPTIONS="detect_leaks=0 halt_on_error=0 exitcode=66 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=0 ${UBSAN_OPTIONS:-}"
# The sanitizers' reports, and the ways a thread ends a program.
reports='WARNING: ThreadSanitizer|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|QThread: Destroyed while thread|terminate called'

# One start: its data folder is the slot's (every tenth start of a slot
# begins on an empty one, as a first start does); it is ended after a pause
# counted from the process start, or from its first paint, or from the
# building of its hidden pages.
one_start() {
  local slot=$1 n=$2
  local home="$work/slot-$slot" log="$work/avvio-$n.log"
  if [ $((n / together % 10)) -eq 0 ]; then rm -rf "$home"; fi
  mkdir -p "$home"
  local when=$((n % 4)) pause=$((RANDOM % 1500))
  XDG_DATA_HOME="$home" "$program" >"$log" 2>&1 &
  local pid=$!
  local waited=0
  case $when in
    0) pause=$((RANDOM % 3000)) ;;          # from the process start
    1) wait_line "Avvio completato" 60 ;;   # from the first paint
    2) wait_line "Pagine pronte" 60 ;;      # from the hidden pages
    3) pause=$((pause + 3000)) ;;           # well after
  esac
  sleep "$(printf '0.%03d' $((pause % 1000)))"
  sleep $((pause / 1000))
  kill -TERM "$pid" 2>/dev/null
  # A start ends by itself, however slow the sanitizer makes it.
  while kill -0 "$pid" 2>/dev/null && [ $waited -lt 1200 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  local status
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=hung
  else
    wait "$pid"
    status=$?
  fi
  echo "$n $status $when" >>"$work/esiti"
  if { [ "$status" != 0 ] && [ "$status" != 143 ]; } || grep -Eq "$reports" "$log"; then
    cp "$log" "$work/segnalato-$n.log"
  fi
  rm -f "$log"
}

# Waits (at most $2 seconds) for a line of the start's log.
wait_line() {
  local i=0
  while ! grep -q "$1" "$log" 2>/dev/null && kill -0 "$pid" 2>/dev/null && [ $i -lt $(($2 * 10)) ]; do
    sleep 0.1
    i=$((i + 1))
  done
}

echo "avvii_ripetuti: $starts avvii di $program, $together alla volta (in $work)"
started=$(date +%s)
for ((n = 0; n < starts; n += together)); do
  for ((slot = 0; slot < together && n + slot < starts; slot++)); do
    one_start "$slot" $((n + slot)) &
  done
  wait
done

total=$(wc -l <"$work/esiti")
clean=$(awk '$2 == 0 || $2 == 143' "$work/esiti" | wc -l)
early=$(awk '$2 == 143' "$work/esiti" | wc -l)
aborted=$(awk '$2 == 134' "$work/esiti" | wc -l)
hung=$(awk '$2 == "hung"' "$work/esiti" | wc -l)
other=$((total - clean - aborted - hung))
echo "avvii: $total in $(($(date +%s) - started)) s; finiti bene: $clean (di cui $early dal segnale, prima che il programma lo ascoltasse); abort (134): $aborted; bloccati: $hung; altri esiti: $other"
awk '$2 != 0 && $2 != 143 && $2 != 134 && $2 != "hung" {print "  avvio " $1 ": esito " $2}' "$work/esiti"
found=0
if compgen -G "$work/segnalato-*.log" >/dev/null; then
  found=$(grep -El "$reports" "$work"/segnalato-*.log | wc -l)
  echo "avvii con segnalazioni: $found"
  # Each kind of report once, with how many starts had it.
  grep -Eh "^SUMMARY: |QThread: Destroyed while thread|terminate called" "$work"/segnalato-*.log | sort | uniq -c | sort -rn
  echo "i registri sono in $work/segnalato-*.log"
else
  rm -rf "$work"
fi
[ "$clean" -eq "$total" ] && [ "$found" -eq 0 ]
