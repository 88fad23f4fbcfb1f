#!/usr/bin/env bash
# Runs every block of shell commands of the manual and of the further Markdown pages given (the
# README): the fences opened with ```sh; other fences are shown, not run. Each block runs in a
# fresh folder holding a copy of the shipped examples, with the built programs first on the PATH.
# Fails, naming the page and line, when a block ends with another exit code than 0.
#   run_manual_examples.sh MANUAL_DIR EXAMPLES_DIR PROGRAM_DIRS [WHICH [PAGE...]]
# WHICH chooses the blocks: all (the default), without-plots (those that draw no plots), plots
# (those that draw plots with --plots), or plots-absent (a build without the plots: the blocks
# that draw them are named and the script ends with 77, which ctest reports as skipped).
# A block that builds the suite (it runs cmake or .ci/install-deps, as the README's set-up
# commands at its top do) is named and not run: it needs the sources and root, not a copy of the
# examples, and CI runs those commands itself.
set -uo pipefail
manual="$1" examples="$2" programs="$3" which="${4:-all}"
shift $(($# < 4 ? $# : 4))
case "$which" in
  all | without-plots | plots | plots-absent) ;;
  *) echo "unknown choice of blocks: $which" >&2; exit 2 ;;
esac
export PATH="$programs:$PATH" ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
blocks=0 failed=0 left_out=0
for page in "$manual"/*.md "$@"; do
  [ -f "$page" ] || { echo "no such page: $page" >&2; exit 2; }
  # Each block as one file: block_<page>_<line>.sh
  awk -v out="$scratch/block_$(basename "$page" .md)_" '
    /^```sh[[:space:]]*$/ { inside = 1; file = out NR ".sh"; printf "" > file; next }
    /^```/ && inside { inside = 0; close(file); next }
    inside { print >> file }' "$page"
done
for block in "$scratch"/block_*.sh; do
  [ -e "$block" ] || continue
  where="$(basename "$block" .sh)"
  plots=no
  grep -q -- '--plots' "$block" && plots=yes
  if { [ "$which" = without-plots ] && [ $plots = yes ]; } ||
     { [ "$which" != all ] && [ "$which" != without-plots ] && [ $plots = no ]; }; then
    continue
  fi
  if [ "$which" = plots-absent ]; then
    left_out=$((left_out + 1))
    echo "not run: ${where#block_} draws plots"
    continue
  fi
  if grep -q -E '(^|[;&|([:space:]])(cmake|bash \.ci/install-deps)([[:space:]]|$)' "$block"; then
    echo "not run: ${where#block_} builds the suite"
    continue
  fi
  blocks=$((blocks + 1))
  folder="$scratch/run_$blocks"
  mkdir -p "$folder" && cp -r "$examples"/. "$folder"/ && rm -rf "$folder/output"
  (cd "$folder" && bash -e "$block" >"$folder.out" 2>&1)
  status=$?
  if [ $status -eq 0 ]; then
    echo "ran ${where#block_}"
  else
    failed=$((failed + 1))
    echo "FAILED ${where#block_} (page_line), exit $status:"
    sed 's/^/  | /' "$block"
    tail -20 "$folder.out" | sed 's/^/  > /'
  fi
done
if [ "$which" = plots-absent ]; then
  echo "skipped: the manual's examples that draw plots with --plots ($left_out) need the plots," \
       "which this build has not (-DEFF_BUILD_GUI=OFF leaves out Qt and the plots)"
  exit 77
fi
echo "$blocks blocks, $failed failed"
[ "$blocks" -gt 0 ] && [ "$failed" -eq 0 ]
