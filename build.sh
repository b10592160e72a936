#!/usr/bin/env bash
# Vantrel's two commands:
#   ./build.sh run [ARGS...]   install what is missing, build Release into build/, start vantrel
#   ./build.sh test            the same set-up, then every test (CTest), then the core and CLI
#                              tests again under AddressSanitizer + UndefinedBehaviorSanitizer
# and one for developers:
#   ./build.sh fuzz TARGET [SECONDS]   build the libFuzzer targets with clang and run one
set -euo pipefail
cd "$(dirname "$0")"

JOBS=$(nproc 2>/dev/null || echo 2)
QUIET=${CI:-}

log() { printf '==> %s\n' "$*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local wanted missing=()
  wanted=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' deps/debian-packages.txt)
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/tmp/vantrel-apt.log 2>&1 || { cat /tmp/vantrel-apt.log >&2; exit 1; }
}

configure_and_build() {  # DIR, extra cmake arguments...
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    log "configuring $dir"
    cmake -S . -B "$dir" -G Ninja "$@" ${QUIET:+-Wno-dev} >"$dir.configure.log" 2>&1 ||
      { cat "$dir.configure.log" >&2; exit 1; }
  fi
  log "building $dir"
  if [ -n "$QUIET" ]; then
    cmake --build "$dir" -j "$JOBS" >"$dir.build.log" 2>&1 || { tail -n 200 "$dir.build.log" >&2; exit 1; }
  else
    cmake --build "$dir" -j "$JOBS"
  fi
}

release_build() {
  configure_and_build build -DCMAKE_BUILD_TYPE=Release
}

verb=${1:-}
[ $# -gt 0 ] && shift
case "$verb" in
  run)
    install_packages
    release_build
    exec build/bin/vantrel "$@"
    ;;
  test)
    install_packages
    release_build
    export QT_QPA_PLATFORM=offscreen
    mkdir -p build/xdg-runtime && chmod 700 build/xdg-runtime
    log "running the test suite"
    ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 600
    log "building the core and CLI tests with AddressSanitizer + UndefinedBehaviorSanitizer"
    configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DVANTREL_SANITIZE=ON -DVANTREL_BUILD_GUI=OFF -DVANTREL_BUILD_BENCH=OFF
    log "running the core and CLI tests under the sanitizers"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 900 -L 'core|cli'
    ;;
  fuzz)
    target=${1:?usage: ./build.sh fuzz TARGET [SECONDS]}
    seconds=${2:-60}
    install_packages
    CC=clang CXX=clang++ configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVANTREL_BUILD_FUZZ=ON -DVANTREL_BUILD_GUI=OFF -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF
    mkdir -p "build-fuzz/corpus/$target"
    seeds=()
    [ -d "fuzz/corpus/$target" ] && seeds+=("fuzz/corpus/$target")
    exec "build-fuzz/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
      "build-fuzz/corpus/$target" "${seeds[@]}"
    ;;
  *)
    echo "usage: ./build.sh run [ARGS...] | ./build.sh test | ./build.sh fuzz TARGET [SECONDS]" >&2
    exit 2
    ;;
esac
