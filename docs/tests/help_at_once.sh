#!/usr/bin/env bash
# Three programs open their help at the same moment on an empty help cache: each must find the
# whole manual (contents, search and index), one collection must stand in the cache for the
# manual, and no half-made one may be left behind.
# Usage: help_at_once.sh HELP_WINDOW_TEST
set -u
test_program="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
pids=()
for k in 1 2 3; do
  HOME="$home" "$test_program" searchFindsLabels >"$home/run$k.log" 2>&1 &
  pids+=($!)
done
status=0
for k in 0 1 2; do
  if ! wait "${pids[k]}"; then
    echo "help window $((k + 1)) failed:"
    cat "$home/run$((k + 1)).log"
    status=1
  fi
done
collections="$(find "$home" -name effsuite.qhc | wc -l)"
if [ "$collections" -ne 1 ]; then
  echo "expected one help collection in the cache, found $collections:"
  find "$home" -name effsuite.qhc
  status=1
fi
if [ -n "$(find "$home" -name 'making-*')" ]; then
  echo "a half-made collection was left behind:"
  find "$home" -name 'making-*'
  status=1
fi
exit "$status"
