#!/usr/bin/env bash
# Regenerates every fuzz seed corpus into a fresh folder and compares it with
# the committed corpus folders (fuzz/<area>/corpus/ and
# links/<link>/fuzz/corpus/): a seed that changed, one the generator no
# longer makes, or one it makes that is not committed fails.
# Usage: check_seeds.sh FUZZ_SEEDS_PROGRAM SOURCE_ROOT
set -u
generator=$1
committed=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$generator" "$out" || { echo "fuzz_seeds failed"; exit 1; }
status=0
corpora() { (cd "$1" && ls -d fuzz/*/corpus links/*/fuzz/corpus) 2>/dev/null; }
areas=$( (corpora "$committed"; corpora "$out") | sort -u)
for corpus in $areas; do
  if [ ! -d "$committed/$corpus" ]; then
    echo "$corpus: generated but not committed"; status=1; continue
  fi
  if [ ! -d "$out/$corpus" ]; then
    echo "$corpus: committed but made by no generator"; status=1; continue
  fi
  diff -r "$out/$corpus" "$committed/$corpus" || status=1
done
if [ $status -ne 0 ]; then
  echo "The committed seeds differ from their generators. Regenerate them with:"
  echo "  rm -rf fuzz/*/corpus links/*/fuzz/corpus && build/tests/fuzz_seeds ."
fi
exit $status
