# Shared by the scripts: install what the build needs, configure and build a tree.
# Sourced, not run.

ORVENTO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
ORVENTO_JOBS="${ORVENTO_JOBS:-2}"
# One compiler cache for every checkout: paths below the checkout's folder are hashed relative to
# the build folder, so that a clone elsewhere finds what another one compiled (trees with debug
# information still differ by their folder, which the information names).
export CCACHE_BASEDIR="${ORVENTO_ROOT%/*}"

ORVENTO_PACKAGES=(
  build-essential cmake pkg-config ccache
  qt6-base-dev libgl-dev libsystemd-dev fonts-dejavu-core fonts-liberation2
  clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick
  dbus at-spi2-core python3-pyatspi
  librsvg2-bin icoutils lintian desktop-file-utils appstream
  libhamlib-utils gpredict faketime
  qemu-system-x86 zstd e2fsprogs python3 mmdebstrap
)

log() { printf '==> %s\n' "$*" >&2; }

# The Debian releases the packages are made for, by number; debian_suite prints a release's
# code name, debian_release the release of this machine (or of the root it runs in).
ORVENTO_RELEASES=(12 13)
debian_suite() {
  case "$1" in
    12) echo bookworm ;;
    13) echo trixie ;;
    *) echo "no Debian release $1 is known here" >&2; return 1 ;;
  esac
}
debian_release() { (. /etc/os-release && echo "${VERSION_ID%%.*}"); }
# release_packages RELEASE: what the build needs beside ORVENTO_PACKAGES on RELEASE: systemd's
# pkg-config file, which says where system units go, has a package of its own from Debian 13
# on (Debian 12's systemd holds it).
release_packages() { [ "$1" -lt 13 ] || echo systemd-dev; }

# wait_until SECONDS COMMAND...: runs COMMAND every twentieth of a second until it succeeds;
# fails when SECONDS have passed first. The deadline only bounds a failure, so give a loaded
# machine room.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -le "$deadline" ] || return 1
    sleep 0.05
  done
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# panel_window_shown: whether the panel's window is up, and then the first visible one in
# $panel_window. A search walks the whole window tree, and one that meets a window closing
# meanwhile (wine's own helper windows come and go while it starts) fails with BadWindow: that
# counts as not found yet.
panel_window_shown() {
  panel_window=$(xdotool search --onlyvisible --name 'TEST VORTAN/PIKTOR/RS232' 2>/dev/null |
    head -n 1) || true
  [ -n "$panel_window" ]
}

# package_dependencies PACKAGE.deb: the names of the packages it depends on (Pre-Depends and
# Depends), the first of each set of alternatives, without versions: what a root that is to
# install it without a network must hold.
package_dependencies() {
  local field
  for field in Pre-Depends Depends; do
    dpkg-deb -f "$1" "$field" | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/:any//' | tr -d ' ' |
      sed '/^$/d'
  done
}

# panel_button_centre NAME: a button's centre in the panel's window coordinates, as "X Y".
panel_button_centre() {
  case "$1" in
    F1) echo "86 132" ;;
    F7) echo "86 324" ;;
    '>>') echo "124 428" ;;
    '<<') echo "44 428" ;;
  esac
}

# Installs the Debian packages that are missing; says nothing when all are there.
ensure_packages() {
  local missing=()
  local package
  for package in "${ORVENTO_PACKAGES[@]}" $(release_packages "$(debian_release)"); do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  log "installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# configure_and_build DIR [cmake options...]: builds every target.
configure_and_build() {
  local dir="$1"
  shift
  configure_and_build_target "$dir" all "$@"
}

# configure_and_build_target DIR TARGETS [cmake options...]: TARGETS is one target, or several
# separated by blanks.
configure_and_build_target() {
  local dir="$1"
  local targets
  read -r -a targets <<<"$2"
  shift 2
  local output="$ORVENTO_ROOT/$dir/build.log"
  log "building $dir"
  mkdir -p "$ORVENTO_ROOT/$dir"
  local launcher=()
  # Trees of one checkout (and worktrees beside it) share compiled objects.
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  if ! { cmake -S "$ORVENTO_ROOT" -B "$ORVENTO_ROOT/$dir" "${launcher[@]}" "$@" &&
    cmake --build "$ORVENTO_ROOT/$dir" --target "${targets[@]}" -j "$ORVENTO_JOBS"; } >"$output" 2>&1; then
    cat "$output" >&2
    log "build of $dir failed"
    return 1
  fi
  grep -E 'warning:' "$output" >&2 || true
}

# The fuzzers of fuzz/, built by clang with the test builds' sanitizers into build-fuzz/.
build_fuzzers() {
  configure_and_build_target build-fuzz fuzzers -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DORVENTO_BUILD_FUZZ=ON -DORVENTO_BUILD_TESTS=OFF \
    -DORVENTO_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
}

# with_sanitizer_options COMMAND...: runs the command as every run under AddressSanitizer and
# UndefinedBehaviorSanitizer runs: leaks are looked for (but for the suppressed ones of the
# system's libraries) and the first fault ends the run with its stack.
with_sanitizer_options() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS="suppressions=$ORVENTO_ROOT/scripts/lib/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$@"
}

# run_fuzzers BOUND...: runs each fuzzer (one per seed folder fuzz/corpus/<target>) within
# libFuzzer's bounds, e.g. -max_total_time=180, or a fixed seed and number of runs so that a
# run is repeatable; with the dictionary fuzz/<target>.dict when there is one. Inputs that
# reach new code collect in build-fuzz/corpus/<target>; an input that breaks a rule is kept as
# build-fuzz/findings/<target>-crash-... and fails the run.
run_fuzzers() {
  local bounds=("$@")
  local failed=()
  local seeds name dictionary
  for seeds in "$ORVENTO_ROOT"/fuzz/corpus/*/; do
    name="$(basename "$seeds")"
    dictionary=()
    [ -e "$ORVENTO_ROOT/fuzz/$name.dict" ] && dictionary=(-dict="$ORVENTO_ROOT/fuzz/$name.dict")
    log "fuzzing $name (${bounds[*]})"
    mkdir -p "$ORVENTO_ROOT/build-fuzz/corpus/$name" "$ORVENTO_ROOT/build-fuzz/findings"
    if ! with_sanitizer_options "$ORVENTO_ROOT/build-fuzz/fuzz/$name" "${dictionary[@]}" \
      "${bounds[@]}" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$ORVENTO_ROOT/build-fuzz/findings/$name-" \
      "$ORVENTO_ROOT/build-fuzz/corpus/$name" "$seeds" \
      >"$ORVENTO_ROOT/build-fuzz/$name.log" 2>&1; then
      tail -n 40 "$ORVENTO_ROOT/build-fuzz/$name.log" >&2
      failed+=("$name")
    fi
    grep -E '^stat::number_of_executed_units' "$ORVENTO_ROOT/build-fuzz/$name.log" >&2 || true
  done
  [ "${#failed[@]}" -eq 0 ] || {
    log "rules broken in: ${failed[*]}"
    return 1
  }
}
