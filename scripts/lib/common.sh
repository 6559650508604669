# Shared by the scripts: install what the build needs, configure and build a tree.
# Sourced, not run.

ORVENTO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
ORVENTO_JOBS="${ORVENTO_JOBS:-2}"

ORVENTO_PACKAGES=(
  build-essential cmake pkg-config ccache
  qt6-base-dev libgl-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick
)

log() { printf '==> %s\n' "$*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages that are missing; says nothing when all are there.
ensure_packages() {
  local missing=()
  local package
  for package in "${ORVENTO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  log "installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# configure_and_build [--target=NAME] DIR [cmake options...]: the whole tree, or one target.
configure_and_build() {
  local target=()
  case "$1" in --target=*) target=(--target "${1#--target=}") && shift ;; esac
  local dir="$1"
  shift
  local output="$ORVENTO_ROOT/$dir/build.log"
  log "building $dir"
  mkdir -p "$ORVENTO_ROOT/$dir"
  local launcher=()
  # Trees of one checkout (and worktrees beside it) share compiled objects.
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  if ! { cmake -S "$ORVENTO_ROOT" -B "$ORVENTO_ROOT/$dir" "${launcher[@]}" "$@" &&
    cmake --build "$ORVENTO_ROOT/$dir" -j "$ORVENTO_JOBS" "${target[@]}"; } >"$output" 2>&1; then
    cat "$output" >&2
    log "build of $dir failed"
    return 1
  fi
  grep -E 'warning:' "$output" >&2 || true
}
