#!/usr/bin/env bash
# Times the measure bootstrap of effscope alone and under mpirun with 2 ranks, one thread per
# rank: vrs input E1, the smoothed procedure with a fixed seed, on Cobb-Douglas data with 2
# inputs and 2 outputs. Reports wall seconds, the CPU seconds of all processes (mpirun and its
# ranks included) and those of the busiest rank (what bounds the wall time on free cores, and
# robust when other work shares the machine), and checks that the summary files are identical.
# Usage: bench/mpi_scaling.sh EFFSCOPE [units] [iterations]   (an EFF_MPI build; 2000 2000)
set -euo pipefail
effscope=$(realpath "$1")
units=${2:-2000}
iterations=${3:-2000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/1" "$work/2"

# Inputs uniform on [1, 10], frontier output volume x1^0.4 x2^0.4, exponential inefficiency
# (mean 0.25 in logs), each output a random share of the volume.
awk -v n="$units" 'BEGIN {
  srand(20240); printf "Cobb-Douglas\nunit,x1-,x2-,y1+,y2+\n"
  for (r = 1; r <= n; ++r) {
    x1 = 1 + 9 * rand(); x2 = 1 + 9 * rand(); v = exp(0.4 * log(x1) + 0.4 * log(x2) + 0.25 * log(rand()))
    printf "u%d,%.17g,%.17g,%.17g,%.17g\n", r, x1, x2, v * (0.3 + rand()), v * (0.3 + rand())
  }
}' >"$work/cd.csv"

args=(run "$work/cd.csv" --measures E1 --bootstrap --iterations "$iterations" --seed 12345
      --threads 1)
timed() {  # folder, command...: prints "wall cpu"
  local folder=$1
  shift
  (cd "$folder" && /usr/bin/time -f "%e %U %S" -o time.txt "$@" >/dev/null 2>err.txt)
  awk '{ printf "%.2f %.2f", $1, $2 + $3 }' "$folder/time.txt"
}
read -r wall1 cpu1 <<<"$(timed "$work/1" "$effscope" "${args[@]}")"
# Each rank timed on its own too.
read -r wall2 cpu2 <<<"$(timed "$work/2" mpirun --oversubscribe --allow-run-as-root -np 2 \
  bash -c '/usr/bin/time -f "%U %S" -o "rank$OMPI_COMM_WORLD_RANK.txt" "$0" "$@"' \
  "$effscope" "${args[@]}")"
busiest=$(cat "$work"/2/rank*.txt | awk '{ c = $1 + $2; if (c > m) m = c } END { printf "%.2f", m }')
echo "vrs input E1, smoothed bootstrap, $units units, $iterations iterations, 1 thread per rank"
printf "%-8s %10s %10s %18s\n" ranks "wall s" "CPU s" "busiest rank CPU s"
printf "%-8s %10s %10s %18s\n" 1 "$wall1" "$cpu1" "$cpu1" 2 "$wall2" "$cpu2" "$busiest"
awk -v a="$wall1" -v b="$wall2" 'BEGIN { printf "speed-up of the wall time: %.2f\n", a / b }'
if cmp -s "$work/1/cd Summary vrs inputsaving results.csv" \
          "$work/2/cd Summary vrs inputsaving results.csv"; then
  echo "summary files identical"
else
  echo "SUMMARY FILES DIFFER"
  exit 1
fi
