#!/usr/bin/env bash
# Runs every block of shell commands of the manual (the fences opened with ```sh; other fences are
# shown, not run), each in a fresh folder holding a copy of the shipped examples, with the built
# programs first on the PATH. Fails, naming the page and line, when a block ends with another exit
# code than 0. In a build without the plots (PLOTS "off") the blocks that draw them (--plots) are
# skipped: such a build refuses --plots by design.
#   run_manual_examples.sh MANUAL_DIR EXAMPLES_DIR PROGRAM_DIRS [PLOTS]
set -uo pipefail
manual="$1" examples="$2" programs="$3" plots="${4:-on}"
export PATH="$programs:$PATH" ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
blocks=0 failed=0
for page in "$manual"/*.md; do
  # Each block as one file: block_<page>_<line>.sh
  awk -v out="$scratch/block_$(basename "$page" .md)_" '
    /^```sh[[:space:]]*$/ { inside = 1; file = out NR ".sh"; printf "" > file; next }
    /^```/ && inside { inside = 0; close(file); next }
    inside { print >> file }' "$page"
done
for block in "$scratch"/block_*.sh; do
  [ -e "$block" ] || continue
  blocks=$((blocks + 1))
  where="$(basename "$block" .sh)"
  if [ "$plots" = off ] && grep -q -- '--plots' "$block"; then
    echo "skipped ${where#block_} (this build has no plots)"
    continue
  fi
  folder="$scratch/run_$blocks"
  mkdir -p "$folder" && cp -r "$examples"/. "$folder"/ && rm -rf "$folder/output"
  if (cd "$folder" && bash -e "$block" >"$folder.out" 2>&1); then
    echo "ran ${where#block_}"
  else
    failed=$((failed + 1))
    echo "FAILED ${where#block_} (page_line), exit $?:"
    sed 's/^/  | /' "$block"
    tail -20 "$folder.out" | sed 's/^/  > /'
  fi
done
echo "$blocks blocks, $failed failed"
[ "$blocks" -gt 0 ] && [ "$failed" -eq 0 ]
