#!/usr/bin/env bash
# libFuzzer runs of the fuzz targets in tests/fuzz (clang, ASan and UBSan).
#
#   tools/fuzz.sh build                 configure and build build/fuzz
#   tools/fuzz.sh run NAME [SECONDS]    fuzz one target (default 60 s), niced; new inputs go to
#                                       build/fuzz/work/NAME, findings to build/fuzz/findings/NAME
#   tools/fuzz.sh list                  the target names
#
# The corpus kept in the repository (tests/fuzz/corpus/NAME) seeds each run and is not
# changed; the normal build replays it through CTest. Keep at most four runs going at once on a
# shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build/fuzz
targets() { sed -n 's/^zv_fuzz_target(\([a-z0-9_]*\) .*/\1/p' tests/fuzz/CMakeLists.txt; }

case "${1:-}" in
  build)
    command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is not installed" >&2; exit 1; }
    launcher=()
    if command -v ccache >/dev/null; then
      launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DZV_FUZZ=ON -DZV_SANITIZE=ON -DZV_BUILD_TESTS=OFF -DZV_BUILD_BENCH=OFF "${launcher[@]}"
    mapfile -t names < <(targets)
    cmake --build "$BUILD" -j"${FUZZ_JOBS:-4}" --target "${names[@]/#/fuzz_}"
    ;;
  run)
    name="${2:?usage: tools/fuzz.sh run NAME [SECONDS]}"
    seconds="${3:-60}"
    exe="$BUILD/tests/fuzz/fuzz_$name"
    [ -x "$exe" ] || { echo "fuzz.sh: $exe is not built (tools/fuzz.sh build)" >&2; exit 1; }
    mkdir -p "$BUILD/work/$name" "$BUILD/findings/$name"
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    exec nice -n 19 "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$BUILD/findings/$name/" -print_final_stats=1 \
      "$BUILD/work/$name" "tests/fuzz/corpus/$name"
    ;;
  list)
    targets
    ;;
  *)
    sed -n '2,12p' "$0"
    exit 2
    ;;
esac
