#!/usr/bin/env bash
# Checks scripts/fuzz on stand-ins for the fuzz targets: a planted crash
# input is kept under fuzz-findings/ and its printed replay command crashes
# again; a missing target fails the run; clean targets pass. The check
# (--check) gives the same result twice, leaves the corpus alone, names a
# crash input of the corpus and fails on a target without its fixed run.
set -euo pipefail
clang=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# One stand-in per fuzz_*.cpp; each aborts on exactly the planted input.
mkdir -p "$work/build/tests/fuzz" "$work/seeds"
cat >"$work/standin.cpp" <<'CPP'
#include <cstdint>
#include <cstdlib>
// By a hash of the whole input, so the fuzzer cannot find the input itself.
constexpr std::uint64_t hash(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 14695981039346656037ULL;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ULL;
  return h;
}
constexpr std::uint8_t kPlanted[] = {'p', 'l', 'a', 'n', 't', 'e', 'd', ' ', 'c', 'r', 'a', 's', 'h'};
// Some ways to go, so that a fuzzer's path depends on its seed.
volatile int sink;
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint64_t planted = hash(kPlanted, sizeof kPlanted);
  if (hash(data, size) == planted) std::abort();
  for (std::size_t i = 0; i < size && i < 8; ++i) {
    switch (data[i] % 5) {
      case 0: sink = 1; break;
      case 1: sink = 2; break;
      case 2: if (i > 2 && data[i - 1] == data[i]) sink = 3; break;
      default: sink = 4;
    }
  }
  return 0;
}
CPP
"$clang" -g -fsanitize=fuzzer -o "$work/standin" "$work/standin.cpp"
names=()
for src in "$root"/tests/fuzz/fuzz_*.cpp; do
  n=$(basename "$src" .cpp)
  names+=("$n")
  cp "$work/standin" "$work/build/tests/fuzz/$n"
  mkdir -p "$work/seeds/$n"
  echo "harmless" >"$work/seeds/$n/seed"
done
[ ${#names[@]} -gt 0 ] || fail "no fuzz targets in tests/fuzz"

for n in "${names[@]}"; do echo "$n 1 3000"; done >"$work/runs"

run() {
  QV_FUZZ_BUILD="$work/build" QV_FUZZ_SKIP_BUILD=1 QV_FUZZ_OUT="$work/out" \
    QV_FUZZ_SEEDS="$work/seeds" QV_FUZZ_RUNS="$work/runs" "$root/scripts/fuzz" "${1:-2}" \
    >"$work/log" 2>&1
}

# Clean stand-ins: the run passes and keeps nothing.
run || { cat "$work/log"; fail "a clean run failed"; }
[ -z "$(find "$work/out/fuzz-findings" -type f)" ] || fail "a clean run kept findings"

# A planted crash in one target's seeds: the run fails, the input is kept.
target=${names[0]}
printf 'planted crash' >"$work/seeds/$target/planted"
if run; then cat "$work/log"; fail "a run with a crash passed"; fi
kept=$(find "$work/out/fuzz-findings/$target" -type f -name 'crash-*')
[ -n "$kept" ] || { cat "$work/log"; fail "the crash input was not kept"; }
[ "$(cat "$kept")" = "planted crash" ] || fail "the kept input is not the crash input"
replay=$(grep -A1 'replay with:' "$work/log" | tail -1)
[ "$replay" = "  $work/build/tests/fuzz/$target $kept" ] || { cat "$work/log"; fail "no replay command"; }
if $replay >/dev/null 2>&1; then fail "the replay command did not crash"; fi
rm "$work/seeds/$target/planted"

# The check: twice the same coverage after the same runs, and the corpus as it was.
before=$(find "$work/seeds" -type f | sort)
run --check || { cat "$work/log"; fail "a clean check failed"; }
grep -q "${names[0]}: corpus: 1 inputs, Done 3000 runs" "$work/log" || { cat "$work/log"; fail "no fixed run"; }
sed 's/ in [0-9]* seconds//' "$work/log" >"$work/first"
run --check || { cat "$work/log"; fail "a clean check failed the second time"; }
sed 's/ in [0-9]* seconds//' "$work/log" | diff "$work/first" - || fail "two checks differ"
[ "$(find "$work/seeds" -type f | sort)" = "$before" ] || fail "the check changed the corpus"
# A crash input in the corpus fails the check, which names it.
printf 'planted crash' >"$work/seeds/$target/planted"
if run --check; then cat "$work/log"; fail "a check with a crash input passed"; fi
grep -q "fuzz: $target: FINDING" "$work/log" || { cat "$work/log"; fail "the check named no finding"; }
replay=$(grep -A1 "corpus input $work/seeds/$target/planted fails; replay with:" "$work/log" | tail -1)
[ "$replay" = "  $work/build/tests/fuzz/$target $work/seeds/$target/planted" ] ||
  { cat "$work/log"; fail "the check named no replay of the crash input"; }
rm "$work/seeds/$target/planted"
# A target without its fixed run fails the check, named.
grep -v "^$target " "$work/runs" >"$work/runs.less" && mv "$work/runs.less" "$work/runs"
if run --check; then cat "$work/log"; fail "a check without a fixed run passed"; fi
grep -q "$target: no line" "$work/log" || { cat "$work/log"; fail "the target without a fixed run is not named"; }

# A target missing from the build: the run fails and names it.
rm "$work/build/tests/fuzz/${names[-1]}"
if run; then cat "$work/log"; fail "a run with a missing target passed"; fi
grep -q "${names[-1]}: MISSING" "$work/log" || { cat "$work/log"; fail "the missing target is not named"; }
echo "ok"
