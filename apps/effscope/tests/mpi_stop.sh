#!/usr/bin/env bash
# How a job of effscope ranks ends early.
#   mpi_stop.sh EFFSCOPE EXAMPLES cancel: SIGUSR1 to mpirun (which forwards it to every rank)
#     during a bootstrap: exit code 130 and the completed iterations 1..m in the per-iteration
#     file, equal to those of a run alone with the same seed.
#   mpi_stop.sh EFFSCOPE EXAMPLES fail: rank 1 cannot read the data file: every rank stops, the
#     job ends with exit code 3 and the message of rank 1, and no summary is written.
set -u
effscope=$1
examples=$2
mode=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/alone" "$work/job"
mpi=(mpirun --oversubscribe --allow-run-as-root)

if [ "$mode" = fail ]; then
  args=(--exclude region --measures E1 --bootstrap --iterations 40 --seed 3)
  (cd "$work/job" && "${mpi[@]}" -np 1 "$effscope" run "$examples/hospitals.csv" "${args[@]}" : \
    -np 1 "$effscope" run "$work/missing.csv" "${args[@]}" >stdout.txt 2>stderr.txt)
  code=$?
  status=0
  [ "$code" = 3 ] || { echo "exit code $code, not 3"; status=1; }
  grep -q "effscope (rank 1): .*missing.csv" "$work/job/stderr.txt" ||
    { echo "no message of rank 1:"; cat "$work/job/stderr.txt"; status=1; }
  if ls "$work/job" | grep -q "Summary"; then echo "a summary was written"; status=1; fi
  exit $status
fi

args=(run "$examples/hospitals.csv" --exclude region --measures E1,E3 --bootstrap --seed 99
      --full-report --threads 1)
(cd "$work/job" &&
  exec "${mpi[@]}" -np 2 "$effscope" "${args[@]}" --iterations 10000 >stdout.txt 2>stderr.txt) &
job=$!
# Stop once the ranks are in their iterations: the draws file is complete (its last descriptive
# row written).
for _ in $(seq 1 200); do
  sleep 0.05
  [ -f "$work/job/RandomTheta.csv" ] && grep -q '^Max,' "$work/job/RandomTheta.csv" && break
done
sleep 0.3
kill -USR1 "$job"
wait "$job"
code=$?
status=0
[ "$code" = 130 ] || { echo "exit code $code, not 130"; cat "$work/job/stderr.txt"; exit 1; }
completed=$(sed -n 's/.*bootstrap cancelled after \([0-9]*\) iterations.*/\1/p' "$work/job/stderr.txt")
[ -n "$completed" ] || { echo "no cancel message:"; cat "$work/job/stderr.txt"; exit 1; }
[ "$completed" -lt 10000 ] || { echo "cancelled after all iterations"; exit 1; }
[ "$completed" -gt 0 ] || { echo "cancelled before the first iteration: nothing to compare"; exit 0; }
# Iteration k's draws do not depend on the iteration count, so a run alone of the completed
# iterations (at least the 20 the command line takes) repeats them.
(cd "$work/alone" &&
  "$effscope" "${args[@]}" --iterations $((completed < 20 ? 20 : completed)) >stdout.txt 2>stderr.txt)
for measure in E1 E3; do
  file="$measure Boot FullBootest.csv"
  rows=$(grep -c '^"\?iter' "$work/job/$file")
  [ "$rows" = "$completed" ] || { echo "$file: $rows iterations, not $completed"; status=1; }
  if ! cmp -s <(grep '^"\?iter' "$work/job/$file") \
      <(grep '^"\?iter' "$work/alone/$file" | head -n "$completed"); then
    echo "$file: the completed iterations differ from those of a run alone"
    status=1
  fi
done
grep -q "with $completed iterations (cancelled)" "$work/job/hospitals Summary vrs inputsaving results.csv" ||
  { echo "the summary does not say it was cancelled after $completed iterations"; status=1; }
[ "$status" = 0 ] && echo "cancelled after $completed of 10000 iterations; they match a run alone"
exit $status
