#!/usr/bin/env bash
# Builds the transfer agent and its tests with a sanitizer and runs them:
#   scripts/sanitize.sh thread    -> build-tsan/
#   scripts/sanitize.sh address   -> build-asan/ (with UndefinedBehaviorSanitizer)
# The agent's tests start shuttle64 as a child whose standard error is the
# reply pipe, so every process writes its reports to files in the build
# folder; any report fails the run, as does a failing test.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: scripts/sanitize.sh thread|address}
case "$kind" in
  thread) out=build-tsan; flags="-fsanitize=thread" ;;
  address) out=build-asan; flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined" ;;
  *) echo "unknown sanitizer: $kind" >&2; exit 2 ;;
esac
flags="$flags -fno-omit-frame-pointer -g"
cmake -S . -B $out -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
cmake --build $out -j "${JOBS:-4}" --target shuttle_agent_unit_tests transfer_unit_tests transfer_vocab_unit_tests
reports=$PWD/$out/reports
rm -rf "$reports" && mkdir -p "$reports"
export TSAN_OPTIONS="log_path=$reports/tsan second_deadlock_stack=1"
export ASAN_OPTIONS="log_path=$reports/asan detect_leaks=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan print_stacktrace=1"
status=0
(cd $out && ctest --output-on-failure -j "${JOBS:-4}" -R '^(shuttle_agent|transfer)\.') || status=1
if compgen -G "$reports/*" >/dev/null; then
  echo "Sanitizer reports ($kind):"
  cat "$reports"/*
  status=1
fi
exit $status
