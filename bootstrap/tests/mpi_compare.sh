#!/usr/bin/env bash
# Runs `PROGRAM ARGS...` (a command line of an EFF_MPI build) alone and under mpirun with NP
# ranks, each in a fresh folder, and fails unless both end with the same exit code, the same
# standard output and standard error, and the same files, byte for byte (the run record, which
# holds the date, and the checksums, which cover the record, aside), and the job's run record
# gives the number of ranks.
# Usage: mpi_compare.sh PROGRAM NP ARGS...
set -u
program=$1
np=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/alone" "$work/job"

(cd "$work/alone" && "$program" "$@" >stdout.txt 2>stderr.txt)
alone_code=$?
(cd "$work/job" &&
  mpirun --oversubscribe --allow-run-as-root -np "$np" "$program" "$@" >stdout.txt 2>stderr.txt)
job_code=$?

status=0
if [ "$alone_code" != "$job_code" ]; then
  echo "exit code alone $alone_code, with $np ranks $job_code"
  status=1
fi
alone_files=$(cd "$work/alone" && ls)
job_files=$(cd "$work/job" && ls)
if [ "$alone_files" != "$job_files" ]; then
  echo "files alone:"; echo "$alone_files"
  echo "files with $np ranks:"; echo "$job_files"
  status=1
fi
compared=0
while IFS= read -r file; do
  case "$file" in *"Run record.csv" | *"Run record.sha256") continue ;; esac
  [ -f "$work/job/$file" ] || continue
  if ! cmp -s "$work/alone/$file" "$work/job/$file"; then
    echo "differs with $np ranks: $file"
    diff "$work/alone/$file" "$work/job/$file" | head -n 10
    status=1
  fi
  compared=$((compared + 1))
done <<<"$alone_files"
# The job's run record gives the number of ranks.
record=$(cd "$work/job" && ls | grep ' Run record.csv$' | head -n 1)
if [ -z "$record" ] || ! grep -q "MPI ranks\"\?,$np" "$work/job/$record"; then
  echo "the job's run record does not give $np MPI ranks"
  status=1
fi
# A run that wrote no report compares nothing worth having.
if [ "$compared" -lt 4 ]; then
  echo "only $compared files compared"
  cat "$work/alone/stderr.txt"
  status=1
fi
[ "$status" = 0 ] && echo "$compared files identical with $np ranks (exit code $job_code)"
exit $status
