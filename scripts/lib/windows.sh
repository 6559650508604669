# The Windows cross build's pieces for ./scripts/windows: packages, Qt for the target, the wine
# prefix, the panel under wine against the receiver simulator. Sourced after common.sh.

ORVENTO_WINDOWS_PACKAGES=(
  ninja-build xz-utils wine wine64 g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
  qt6-base-dev-tools nsis
)
ORVENTO_WINDOWS_BUILD=build-windows
ORVENTO_WINDOWS_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/orvento"
# Every wine run of the build happens in the build's own prefix, never in the user's ~/.wine.
export WINEPREFIX="$ORVENTO_ROOT/$ORVENTO_WINDOWS_BUILD/wineprefix"
export WINEDEBUG=-all
# No offers to install wine's .NET and HTML engines: nothing here needs them. No menu entries
# on the host's desktop for the shortcuts the installer makes.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
source "$ORVENTO_ROOT/scripts/lib/wine-line"

# Qt for Windows of the host tools' version, the same that build-qt-mingw makes.
windows_qt_name() {
  printf 'qt-%s-mingw64-static' "$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/[+-].*//')"
}

# The folder of prepared toolchains beside the repository: beside its main checkout when this
# is a worktree of it, which may lie anywhere.
windows_toolchains() {
  local common
  common="$(git -C "$ORVENTO_ROOT" rev-parse --path-format=absolute --git-common-dir 2>/dev/null)" ||
    common="$ORVENTO_ROOT/.git"
  printf '%s/../shared/toolchains' "$(dirname "$common")"
}

# ensure_windows_qt BUILD: sets ORVENTO_WINDOWS_QT to Qt's prefix in the cache, unpacking the
# prepared copy beside the repository (windows_toolchains) or, when BUILD is 1 and there is
# none, building Qt with build-qt-mingw. Leaves ORVENTO_WINDOWS_QT empty when there is no Qt
# and BUILD is 0; any other failure ends the script. Another checkout may be after the same Qt
# at this moment: one at a time holds the cache, and Qt takes its final name only when whole.
ensure_windows_qt() {
  local build="$1" name lock
  name="$(windows_qt_name)"
  ORVENTO_WINDOWS_QT="$ORVENTO_WINDOWS_CACHE/$name"
  mkdir -p "$ORVENTO_WINDOWS_CACHE"
  exec {lock}>"$ORVENTO_WINDOWS_QT.lock"
  flock "$lock"
  if [ ! -f "$ORVENTO_WINDOWS_QT/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    local tarball
    tarball="$(windows_toolchains)/$name.tar.xz"
    [ -f "$tarball" ] || tarball="$ORVENTO_WINDOWS_CACHE/$name.tar.xz"
    if [ ! -f "$tarball" ] && [ "$build" -eq 1 ]; then build_windows_qt "$tarball"; fi
    if [ -f "$tarball" ]; then unpack_windows_qt "$tarball"; else ORVENTO_WINDOWS_QT=""; fi
  fi
  exec {lock}>&-
}

# build_windows_qt OUT.tar.xz: the recipe needs root for apt, so it runs as root; what it
# leaves in the user's cache is handed back to the user (the tarball) or removed (its work).
build_windows_qt() {
  local tarball="$1" work="$ORVENTO_WINDOWS_CACHE/qt-build"
  local output="$ORVENTO_WINDOWS_CACHE/qt-build.log"
  log "building Qt for Windows (about 45 minutes; log: $output)"
  if ! as_root env ORVENTO_JOBS="$ORVENTO_JOBS" "$ORVENTO_ROOT/scripts/lib/build-qt-mingw" \
    "$tarball" "$work" >"$output" 2>&1; then
    tail -n 50 "$output" >&2
    log "the build of Qt for Windows failed"
    exit 1
  fi
  as_root chown "$(id -u):$(id -g)" "$tarball"
  as_root rm -rf "$work"
}

# unpack_windows_qt TARBALL: into a folder of its own, renamed to ORVENTO_WINDOWS_QT when whole.
unpack_windows_qt() {
  local tarball="$1" scratch
  log "unpacking $(basename "$tarball") into $ORVENTO_WINDOWS_CACHE"
  scratch="$(mktemp -d "$ORVENTO_WINDOWS_CACHE/unpacking.XXXXXX")"
  tar -C "$scratch" -xJf "$tarball"
  rm -rf "$ORVENTO_WINDOWS_QT"
  mv "$scratch/$(basename "$ORVENTO_WINDOWS_QT")" "$ORVENTO_WINDOWS_QT"
  rmdir "$scratch"
}

# boot_wine_prefix: creates or updates the prefix and waits until wine is idle in it.
boot_wine_prefix() {
  log "wine prefix $WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i >/dev/null 2>&1
  wineserver -w
}

# run_panel_under_wine DIR PROGRAM.EXE: on a virtual display, with COM1 mapped to the receiver
# simulator (DIR/receiver.log), starts the panel, clicks a few buttons, saves
# DIR/screenshot.png and closes the panel as a user does. Fails when the receiver does not get
# the commands the clicks ask for.
run_panel_under_wine() {
  local dir="$1" program="$2"
  wine_line_start "$dir" COM1 "$ORVENTO_ROOT/build/tools/orvento-receiver-sim" || return 1
  local status=0
  # The program folder is the panel's working folder, as when a user starts it from Explorer.
  (cd "$(dirname "$program")" &&
    xvfb-run -a -s "-screen 0 800x640x24" "$ORVENTO_ROOT/scripts/lib/demo-clicks" \
      --close "wine taskkill /im $(basename "$program")" "$dir" wine "$(basename "$program")") ||
    status=$?
  wine_line_stop
  return "$status"
}

# The host's receiver simulator, which the panel under wine talks to.
build_host_simulator() {
  configure_and_build_target build orvento-receiver-sim -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

# remove_scratch DIR: removes a scratch folder and the wine prefix in it, once the prefix's
# wine server, which writes the registry out as it ends, has ended.
remove_scratch() {
  WINEPREFIX="$1/wineprefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$1/wineprefix" wineserver -w 2>/dev/null || true
  rm -rf "$1"
}

# windows_package KIND: the path of this version's zip (KIND win64.zip) or installer (KIND
# setup.exe) in the build folder, named as the build's CMake cache says; those of older
# versions that lie beside it are never picked.
windows_package() {
  local cache="$ORVENTO_ROOT/$ORVENTO_WINDOWS_BUILD/CMakeCache.txt" name version
  name="$(sed -n 's/^CMAKE_PROJECT_NAME:STATIC=//p' "$cache")"
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cache")"
  printf '%s/%s-%s-%s\n' "$ORVENTO_ROOT/$ORVENTO_WINDOWS_BUILD" "$name" "$version" "$1"
}

# The zipped program by itself: unpacked into a fresh folder, run in a fresh wine prefix.
check_zip_in_fresh_prefix() (
  local build="$ORVENTO_ROOT/$ORVENTO_WINDOWS_BUILD" zip scratch
  zip="$(windows_package win64.zip)"
  scratch="$(mktemp -d)"
  trap 'remove_scratch "$scratch"' EXIT
  log "$(basename "$zip") in a fresh wine prefix"
  cd "$scratch"
  cmake -E tar xf "$zip"
  export WINEPREFIX="$scratch/wineprefix"
  boot_wine_prefix
  run_panel_under_wine "$scratch/line" "$(echo "$scratch/$(basename "$zip" .zip)"/*.exe)" ||
    { log "the zipped program did not run by itself"; return 1; }
  cp "$scratch/line/screenshot.png" "$build/zip-screenshot.png"
  log "the zipped program ran in a fresh prefix: $ORVENTO_WINDOWS_BUILD/zip-screenshot.png"
)

# The installer as a user runs it, in a fresh wine prefix: a silent install and another over
# it, and what they made (package_test's Installed tests); the installed program tuning the
# receiver simulator, and its start-up beside the floor's; a silent uninstall, and what it left
# (the Removed tests).
check_installer_in_fresh_prefix() (
  local build="$ORVENTO_ROOT/$ORVENTO_WINDOWS_BUILD" setup scratch folder
  setup="$(windows_package setup.exe)"
  scratch="$(mktemp -d)"
  trap 'remove_scratch "$scratch"' EXIT
  log "$(basename "$setup") in a fresh wine prefix"
  export WINEPREFIX="$scratch/wineprefix"
  boot_wine_prefix
  local package_test=(wine "$build/tests/package/package_test.exe")
  wine "$setup" /S
  # Again over the installed one, as an upgrade runs: the installed version's uninstaller
  # first, then the files in place.
  wine "$setup" /S
  wineserver -w
  "${package_test[@]}" --gtest_filter='Installed.*'
  folder="$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%\Programs\Orvento' | tr -d '\r')")"
  run_panel_under_wine "$scratch/line" "$folder/Orvento.exe" ||
    { log "the installed program did not tune the receiver"; return 1; }
  print_startup_figure "$scratch/startup" "$folder/Orvento.exe"
  wine "$folder/Uninstall.exe" /S
  # The uninstaller goes on from a copy of itself in the temporary folder: wait for it.
  wineserver -w
  "${package_test[@]}" --gtest_filter='Removed.*'
  log "the installer installed, ran and removed the program in a fresh prefix"
)

# print_startup_figure DIR PROGRAM.EXE: the program's start-up beside the floor's
# (bench/startup), on a virtual display with COM1 on the receiver simulator. A figure, not a
# test.
print_startup_figure() {
  local dir="$1" program="$2" status=0
  wine_line_start "$dir" COM1 "$ORVENTO_ROOT/build/tools/orvento-receiver-sim" || return 1
  xvfb-run -a -s "-screen 0 800x640x24" "$ORVENTO_ROOT/scripts/lib/startup-figure" \
    "$dir/receiver.log" 9 "$program" "$ORVENTO_ROOT/$ORVENTO_WINDOWS_BUILD/startup_floor.exe" ||
    status=$?
  wine_line_stop
  return "$status"
}

# --demo: the built panel in a demo prefix of its own, so that its settings stay apart from
# the tests'; prints what the receiver got.
run_windows_demo() {
  local demo="$ORVENTO_ROOT/$ORVENTO_WINDOWS_BUILD/demo"
  export WINEPREFIX="$demo/wineprefix"
  boot_wine_prefix
  log "the Windows panel under wine on a virtual display, COM1 on the receiver simulator"
  run_panel_under_wine "$demo" "$ORVENTO_ROOT/$ORVENTO_WINDOWS_BUILD/Orvento.exe" || {
    cat "$demo/receiver.log" >&2
    return 1
  }
  log "what the receiver got:"
  cat "$demo/receiver.log"
  log "screenshot: $ORVENTO_WINDOWS_BUILD/demo/screenshot.png"
}
