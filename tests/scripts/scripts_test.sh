#!/usr/bin/env bash
# The suite scripts' counting, run on a copy of the scripts with stand-ins for the builds and for
# ctest: a failed build or a run cut short is never read as a clean one.
#
#   scripts_test.sh SOURCE_DIR SECTION
#
# SECTION: counts (whole runs and stress rounds), cut-tests (runs cut short while tests go on) or
# cut-builds (runs cut short in a build). Each is a test of its own: the scripts start many short
# processes, slow on a busy machine.
set -euo pipefail
src=${1:?usage: scripts_test.sh SOURCE_DIR SECTION}
section=${2:?usage: scripts_test.sh SOURCE_DIR SECTION}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
check() {  # check WHAT GOT WANT
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"
    echo "  got:  $2"
    echo "  want: $3"
    fails=$((fails + 1))
  fi
}
contains() {  # contains WHAT TEXT PART
  case "$2" in
    *"$3"*) ;;
    *) echo "FAIL: $1: no \"$3\" in:"; echo "$2"; fails=$((fails + 1)) ;;
  esac
}

# A tree with the real scripts and stand-ins for what they call.
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/updater/kit" "$work/bin" "$work/runs"
cp "$src/scripts/test" "$src/scripts/ctest-counts" "$src/scripts/stress" "$tree/scripts/"
printf '#!/bin/sh\nexit 0\n' > "$tree/scripts/setup"
printf '#!/bin/sh\nmkdir -p build-win32 build-win64\nexit "${FAKE_WINDOWS_STATUS:-0}"\n' > "$tree/scripts/build-windows"
printf '#!/bin/sh\nexit 0\n' > "$tree/scripts/check-windows-imports"
printf '#!/bin/sh\nexit 0\n' > "$tree/updater/kit/wine_or_skip.sh"
chmod +x "$tree/scripts/"*
# cmake -S . -B DIR ... configures; cmake --build DIR ... fails for the DIRs in FAKE_FAILED_BUILDS,
# and where a FIFO $FAKE_RUNS/<DIR>.build sits, it is a build still going, as a hanging ctest run
# below is.
cat > "$work/bin/cmake" <<'CMAKE'
#!/bin/sh
if [ "$1" = --build ]; then
  case " ${FAKE_FAILED_BUILDS:-} " in *" $2 "*) echo "fake: $2 does not build"; exit 1 ;; esac
  if [ -p "$FAKE_RUNS/$2.build" ]; then
    echo $$ > "$FAKE_RUNS/started"
    exec 3<> "$FAKE_RUNS/$2.build"
    read -r _ <&3
  fi
  exit 0
fi
while [ $# -gt 0 ]; do
  [ "$1" = -B ] && mkdir -p "$2" && touch "$2/CTestTestfile.cmake"
  shift
done
CMAKE
# ctest --test-dir DIR ...: prints $FAKE_RUNS/<name of DIR>.out and exits with the status in .rc.
# Where a FIFO .hang sits beside them, it is a run still going: it writes its pid to the FIFO
# $FAKE_RUNS/started and waits on .hang, which nobody writes, until it is stopped. Where a FIFO
# .ends sits, it writes its pid there as it ends.
cat > "$work/bin/ctest" <<'CTEST'
#!/bin/sh
run=$FAKE_RUNS/$(basename "$2")
cat "$run.out"
if [ -p "$run.hang" ]; then
  echo $$ > "$FAKE_RUNS/started"
  exec 3<> "$run.hang"
  read -r _ <&3
fi
[ ! -p "$run.ends" ] || echo $$ > "$run.ends"
exit "$(cat "$run.rc" 2>/dev/null || echo 0)"
CTEST
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH" FAKE_RUNS=$work/runs

passing() {  # passing NAME COUNT: a ctest run of COUNT passed tests
  local k
  for k in $(seq 1 "$2"); do
    echo "      Start $k: t$k"
    echo "$k/$2 Test  #$k: t$k ..........   Passed    0.01 sec"
  done > "$work/runs/$1.out"
  echo 0 > "$work/runs/$1.rc"
}
# Stopped before its first result: only the tests it started.
printf '      Start  1: slow\n      Start  2: slower\n' > "$work/runs/stopped.out"
echo 8 > "$work/runs/stopped.rc"

# Cut short by a signal while a run is going, in the background (the normal build's tests, waited
# for after the sanitizer build) or in the last steps: the run is stopped, shown and counted with
# its started tests failed, and the count is still the last line. Cut short in a build, with or
# without tests beside it: the build is stopped with all it started.
mkfifo "$work/runs/started"
exec 4<> "$work/runs/started"  # held open, so that neither side blocks on opening it
state() {  # state PID: the process's state letter, empty once it is gone
  sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null || true
}
# True once the process has ended (an orphan may stay a zombie a while): its signal may still be on
# its way when the script is gone.
ended() {  # ended PID
  local i
  for i in $(seq 1 300); do
    case $(state "$1") in ""|Z) return 0 ;; esac
    sleep 0.1
  done
  return 1
}
# True once the script has taken its child's status: the child is reaped and the script sleeps
# again. A signal that ends bash while it reaps a child loses that child's status.
noted() {  # noted SCRIPT-PID CHILD-PID
  local i
  for i in $(seq 1 300); do
    [ -n "$(state "$2")" ] || [ "$(state "$1")" != S ] || return 0
    sleep 0.1
  done
  return 1
}
# HANG is DIR.hang or DIR.build. TESTS, if given, is a build whose tests run in the background
# meanwhile: the run is cut only once they have ended, or their count would depend on the timing.
cut_short() {  # cut_short SIGNAL HANG WANT-LAST-LINE WANT-PART [TESTS]
  local what="cut short by SIG$1 in $2" pid rc=0 run="" tests=${5:-} ctest
  passing build 3
  passing build-asan 2
  passing build-win32 1
  passing build-win64 1
  case $2 in *.hang) cp "$work/runs/stopped.out" "$work/runs/${2%.hang}.out" ;; esac
  mkfifo "$work/runs/$2"
  if [ -n "$tests" ]; then
    mkfifo "$work/runs/$tests.ends"
    exec 5<> "$work/runs/$tests.ends"
  fi
  set -m  # so that the script, started in the background, does not ignore SIGINT
  "$tree/scripts/test" > "$work/cut.out" 2>&1 &
  pid=$!
  set +m
  if ! read -r -t 60 run <&4; then
    echo "FAIL: $what: the run never started"
    fails=$((fails + 1))
    kill "$pid"
  elif [ -n "$tests" ] && ! { read -r -t 60 ctest <&5 && noted "$pid" "$ctest"; }; then
    echo "FAIL: $what: the tests of $tests never ended"
    fails=$((fails + 1))
    kill "$pid"
  else
    kill -s "$1" "$pid"
  fi
  wait "$pid" || rc=$?
  if [ -n "$run" ] && ! ended "$run"; then
    echo "FAIL: $what: the run was left going"
    fails=$((fails + 1))
    kill "$run"
  fi
  rm "$work/runs/$2"
  if [ -n "$tests" ]; then
    exec 5<&-
    rm "$work/runs/$tests.ends"
  fi
  check "$what: status" "$((rc != 0))" 1
  check "$what: last line" "$(tail -n1 "$work/cut.out")" "$3"
  contains "$what: its output" "$(cat "$work/cut.out")" "$4"
}
case $section in
counts)
  # The reader of the runs' output.
  check "run stopped before its first result" "$("$tree/scripts/ctest-counts" "$work/runs/stopped.out")" "0 2 0"
  passing build 3
  check "clean run and stopped run" \
    "$("$tree/scripts/ctest-counts" "$work/runs/build.out" "$work/runs/stopped.out")" "3 2 0"

  # A failed build: the tests already running are shown and counted, the failed build counts, the
  # later steps still run.
  passing build 3
  passing build-win32 1
  passing build-win64 1
  rc=0
  out=$(FAKE_FAILED_BUILDS=build-asan "$tree/scripts/test" 2>&1) || rc=$?
  check "failed build: status" "$rc" 1
  check "failed build: last line" "$(tail -n1 <<<"$out")" \
    "tests: 5 passed, 1 failed, 0 skipped (1 of them a build that failed)"
  contains "failed build: the running tests' output" "$out" "3/3 Test  #3: t3"

  # Windows builds that fail, and a run stopped before its first result.
  cp "$work/runs/stopped.out" "$work/runs/build-asan.out"
  cp "$work/runs/stopped.rc" "$work/runs/build-asan.rc"
  rc=0
  out=$(FAKE_FAILED_BUILDS=build FAKE_WINDOWS_STATUS=1 "$tree/scripts/test" 2>&1) || rc=$?
  check "stopped run: status" "$rc" 1
  check "stopped run: last line" "$(tail -n1 <<<"$out")" \
    "tests: 0 passed, 4 failed, 0 skipped (2 of them builds that failed)"
  contains "stopped run: its output" "$out" "Start  2: slower"

  # ctest that fails with no failed test of its own still fails the run.
  passing build-asan 2
  echo 1 > "$work/runs/build-asan.rc"
  rc=0
  out=$("$tree/scripts/test" 2>&1) || rc=$?
  check "failing ctest: status" "$rc" 1
  check "failing ctest: last line" "$(tail -n1 <<<"$out")" "tests: 7 passed, 1 failed, 0 skipped"

  # All clean.
  echo 0 > "$work/runs/build-asan.rc"
  rc=0
  out=$("$tree/scripts/test" 2>&1) || rc=$?
  check "clean: status" "$rc" 0
  check "clean: last line" "$(tail -n1 <<<"$out")" "tests: 7 passed, 0 failed, 0 skipped"

  # A stress round whose ctest failed with no failed test of its own is a failed round.
  mkdir -p "$tree/failing"
  touch "$tree/failing/CTestTestfile.cmake"
  passing failing 2
  echo 1 > "$work/runs/failing.rc"
  rc=0
  out=$(cd "$tree" && scripts/stress failing 1 2>&1) || rc=$?
  check "stress, failing ctest: status" "$rc" 1
  contains "stress, failing ctest: summary" "$out" ": 2 passed, 1 failed, 0 skipped"

  # A stress round stopped before its first result is a failed round.
  mkdir -p "$tree/stopped"
  touch "$tree/stopped/CTestTestfile.cmake"
  rc=0
  out=$(cd "$tree" && scripts/stress stopped 1 2>&1) || rc=$?
  check "stress, stopped round: status" "$rc" 1
  contains "stress, stopped round: summary" "$out" ": 0 passed, 2 failed, 0 skipped"
  ;;
cut-tests)
  cut_short TERM build.hang "tests: 0 passed, 2 failed, 0 skipped" "Start  2: slower"
  cut_short INT build-win32.hang "tests: 5 passed, 2 failed, 0 skipped" "Start  2: slower"
  cut_short TERM build-win64.hang "tests: 6 passed, 2 failed, 0 skipped" "Start  2: slower"
  ;;
cut-builds)
  cut_short INT build.build "tests: 0 passed, 0 failed, 0 skipped" "== normal build stopped =="
  cut_short TERM build-asan.build "tests: 3 passed, 0 failed, 0 skipped" "== sanitizer build stopped ==" \
    build
  ;;
*)
  echo "scripts_test.sh: unknown section $section" >&2
  exit 2
  ;;
esac

[ "$fails" -eq 0 ] && echo "all checks passed"
exit "$fails"
