#!/bin/sh
# The benchmarks of make bench:
#   bench/run.sh VALSCOPE TOOLS
# VALSCOPE is the program measured, TOOLS the directory with the bench
# programs (bench_input, bench_run, bench_floor, bench_terminal and the
# micro-benchmarks).
#
# 1. Batch: BENCH_LINES generated lines (1,000,000 by default) through
#    VALSCOPE, through bench_floor (the same job done with no run time),
#    through bench/valscope.awk (which writes the same bytes) and through cat
#    of the expected output, in turns, BENCH_ROUNDS times (5). Each run reads
#    a file and writes a file. The output of valscope must equal the floor
#    program's and the awk program's byte for byte. Printed: the median wall
#    time of each, the ratios valscope / awk and valscope / cat, the median of
#    the rounds' ratios valscope / floor, and valscope's peak resident memory
#    for 10 lines and for all of them. The large files are removed at the end.
#    When valgrind is installed, callgrind counts VALSCOPE's instructions on
#    100,000 and on 10 of the generated lines: the instructions a line,
#    (count for 100,000 - count for 10) / 99,990, and the start-up (with the
#    end of the run), the count for 10 lines less 10 lines' instructions.
#    Unlike the wall times these do not move with the machine's load, so a
#    figure can be compared across machines.
# 2. Terminal: a scripted session on a pseudo-terminal: bytes and write(2)
#    calls sent to the terminal.
# 3. The micro-benchmarks (Google Benchmark).
# AWK chooses the awk (default: awk). The exit status is 1 when the outputs
# differ or a step fails.
set -eu

valscope=$1
tools=$2
rounds=${BENCH_ROUNDS:-5}
lines=${BENCH_LINES:-1000000}
awk=${AWK:-awk}
script=$(dirname "$0")/valscope.awk
work=$tools/data
mkdir -p "$work"

"$tools/bench_input" "$lines" >"$work/input.txt"
"$tools/bench_input" 10 >"$work/input10.txt"

# The address of valscope's report of error 62, which the awk program repeats.
: >"$work/empty.txt"
"$tools/bench_run" "$work/empty.txt" "$work/report.txt" "$valscope" >/dev/null
address=$(tr -d '\r' <"$work/report.txt" | sed -n 's/^Error 62 .* at address //p')
if [ -z "$address" ]; then
  echo "no report of error 62 from $valscope" >&2
  exit 1
fi

# The expected output, for cat.
"$awk" -v address="$address" -f "$script" <"$work/input.txt" >"$work/expected.txt"

median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One measured run: bench_run INPUT OUTPUT COMMAND [ARGUMENT...]. Leaves its
# wall time in $time and its peak resident memory in $kib.
measure() {
  if ! result=$("$tools/bench_run" "$@"); then
    echo "round $round: $3 failed" >&2
    exit 1
  fi
  set -- $result
  time=$1
  kib=$2
}

# Stops the run when valscope's output is not the same as another's.
same_output() {
  if ! cmp -s "$work/valscope.out" "$work/$1.out"; then
    echo "round $round: valscope's output differs from $2:" >&2
    cmp "$work/valscope.out" "$work/$1.out" >&2 || true
    exit 1
  fi
}

: >"$work/valscope.times"
: >"$work/floor.times"
: >"$work/awk.times"
: >"$work/cat.times"
: >"$work/ratio.times"
peak=0
round=1
while [ "$round" -le "$rounds" ]; do
  measure "$work/input.txt" "$work/valscope.out" "$valscope"
  echo "$time" >>"$work/valscope.times"
  tv=$time
  [ "$kib" -gt "$peak" ] && peak=$kib
  measure "$work/input.txt" "$work/floor.out" "$tools/bench_floor" "$address"
  echo "$time" >>"$work/floor.times"
  awk -v tv="$tv" -v tf="$time" 'BEGIN { print (tf > 0 ? tv / tf : 0) }' >>"$work/ratio.times"
  measure "$work/input.txt" "$work/awk.out" "$awk" -v address="$address" -f "$script"
  echo "$time" >>"$work/awk.times"
  measure "$work/expected.txt" "$work/cat.out" cat
  echo "$time" >>"$work/cat.times"
  same_output floor "the floor program's (bench_floor)"
  same_output awk "the awk program's ($script)"
  round=$((round + 1))
done

peak10=0
for round in 1 2 3; do
  measure "$work/input10.txt" "$work/valscope10.out" "$valscope"
  [ "$kib" -gt "$peak10" ] && peak10=$kib
done

tv=$(median <"$work/valscope.times")
tf=$(median <"$work/floor.times")
ta=$(median <"$work/awk.times")
tc=$(median <"$work/cat.times")
rf=$(median <"$work/ratio.times")
size=$(wc -c <"$work/valscope.out")
awk -v lines="$lines" -v rounds="$rounds" -v tv="$tv" -v tf="$tf" -v ta="$ta" -v tc="$tc" \
  -v rf="$rf" -v awkname="$awk" -v size="$size" -v peak="$peak" -v peak10="$peak10" 'BEGIN {
  printf "batch: %d lines in, %d bytes out; median of %d rounds, taken in turns\n", lines, size, rounds
  printf "  valscope   %7.3f s   (output equal to the floor'"'"'s and the awk program'"'"'s, byte for byte)\n", tv
  printf "  floor      %7.3f s   (bench_floor: the same job with no run time)\n", tf
  printf "  %-10s %7.3f s\n", awkname, ta
  printf "  cat        %7.3f s   (of the expected output)\n", tc
  printf "  valscope / floor %6.2f   (median of the rounds'"'"' ratios) goal at or below 2.0: %s\n", rf,
    (rf > 0 && rf <= 2.0 ? "met" : "NOT MET")
  printf "  valscope / awk   %6.2f   goal below 1.0: %s\n", tv / ta, (tv < ta ? "met" : "NOT MET")
  printf "  valscope / cat   %6.2f\n", (tc > 0 ? tv / tc : 0)
  same = peak10 > 0 && (peak - peak10) / peak10 <= 0.10 && (peak10 - peak) / peak10 <= 0.10
  printf "peak resident memory: %d KiB for 10 lines, %d KiB for %d lines\n", peak10, peak, lines
  printf "  the same within 10 percent and below 5 MiB: %s\n", (same && peak < 5120 ? "met" : "NOT MET")
}'
# The instructions of a line and of the start-up, by callgrind.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$valscope" <"$1" 2>&1 >/dev/null |
    sed -n 's/^.*Collected : *\([0-9][0-9]*\).*$/\1/p'
}
if command -v valgrind >/dev/null 2>&1; then
  "$tools/bench_input" 100000 >"$work/input100k.txt"
  many=$(instructions "$work/input100k.txt")
  few=$(instructions "$work/input10.txt")
  if [ -n "$many" ] && [ -n "$few" ]; then
    awk -v many="$many" -v few="$few" 'BEGIN {
      line = (many - few) / 99990
      printf "instructions (callgrind): %.0f a line, goal at or below 1,400: %s\n", line,
        (line <= 1400 ? "met" : "NOT MET")
      start = (few - 10 * line) / 1e6
      printf "  start-up and end %.2f million, goal at or below 2.2: %s (%d for 10 lines, %d for 100,000)\n",
        start, (start <= 2.2 ? "met" : "NOT MET"), few, many
    }'
  else
    echo "instructions (callgrind): no count from valgrind" >&2
    exit 1
  fi
  rm -f "$work/input100k.txt"
else
  echo "instructions (callgrind): valgrind is not installed, not counted"
fi

# The inputs and outputs of the batch: 10,000,000 lines make some 4 GB.
rm -f "$work"/input.txt "$work"/expected.txt "$work"/*.out

"$tools/bench_terminal" "$valscope"

for micro in "$tools"/bench_field_scanner "$tools"/bench_number_text "$tools"/bench_line_editor; do
  "$micro"
done
