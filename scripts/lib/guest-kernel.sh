# What the QEMU guests share: Debian's kernel and busybox, as packages downloaded once into
# ${XDG_CACHE_HOME:-~/.cache}/orvento/guest and unpacked, never installed. Sourced, after
# common.sh, by scripts/lib/guest-image and scripts/lib/station-image.

guest_cache="${XDG_CACHE_HOME:-$HOME/.cache}/orvento/guest"

# guest_fetch PACKAGE: prints the newest .deb of PACKAGE in the cache, downloaded when there is
# none; fails with status 3 when it cannot be had (no archive reachable).
guest_fetch() {
  local package="$1"
  local found
  mkdir -p "$guest_cache"
  found="$(ls -t "$guest_cache/${package}_"*.deb 2>/dev/null | head -n 1 || true)"
  if [ -z "$found" ]; then
    # A machine whose package lists were never fetched (or were cleaned) knows no package.
    (cd "$guest_cache" && apt-get download -q "$package" >/dev/null 2>&1) ||
      { as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null 2>&1 &&
        (cd "$guest_cache" && apt-get download -q "$package" >/dev/null 2>&1); } || return 3
    found="$(ls -t "$guest_cache/${package}_"*.deb | head -n 1)"
  fi
  printf '%s\n' "$found"
}

# guest_kernel DIR: unpacks busybox into DIR/busybox and Debian's current kernel package into
# DIR (kept there, named after the package, with the list of its modules' needs) and makes
# DIR/vmlinux; sets guest_busybox to the busybox program and guest_modules to the kernel's
# module folder. Fails with status 3 when a package cannot be had.
guest_kernel() {
  local dir="$1"
  local busybox_deb meta_deb kernel_package kernel_deb unpacked vmlinuz offset
  busybox_deb="$(guest_fetch busybox-static)" || return 3
  rm -rf "$dir/busybox"
  dpkg-deb -x "$busybox_deb" "$dir/busybox"
  guest_busybox="$dir/busybox/bin/busybox"
  meta_deb="$(guest_fetch linux-image-amd64)" || return 3
  kernel_package="$(dpkg-deb -f "$meta_deb" Depends | grep -o 'linux-image-[0-9][^ ,]*' | head -n 1)"
  kernel_deb="$(guest_fetch "$kernel_package")" || return 3
  unpacked="$dir/$(basename "$kernel_deb" .deb)"
  # A folder that an older version of these scripts unpacked lacks the modules' needs.
  if ! compgen -G "$unpacked/lib/modules/*/modules.dep" >/dev/null; then
    rm -rf "$dir"/linux-image-* "$dir/vmlinux"
    dpkg-deb -x "$kernel_deb" "$unpacked.part"
    local release
    release="$(ls "$unpacked.part/lib/modules")"
    "$guest_busybox" depmod -b "$unpacked.part" "$release"
    mv "$unpacked.part" "$unpacked"
  fi
  if [ ! -s "$dir/vmlinux" ]; then
    # QEMU boots the uncompressed kernel directly, which under emulation saves the ten seconds
    # the kernel would spend unpacking itself.
    vmlinuz="$(ls "$unpacked"/boot/vmlinuz-*)"
    offset="$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$vmlinuz" | head -n 1 | cut -d: -f1)"
    tail -c +$((offset + 1)) "$vmlinuz" | xz -dc >"$dir/vmlinux.part" 2>/dev/null || true
    mv "$dir/vmlinux.part" "$dir/vmlinux"
  fi
  guest_modules="$(ls -d "$unpacked"/lib/modules/*)"
}

# guest_initrd_modules ROOT MODULE...: copies the kernel modules (paths below kernel/, without
# .ko) and every module they need into ROOT's module folder, for busybox's modprobe.
guest_initrd_modules() {
  local root="$1"
  shift
  local release needed module
  release="$(basename "$guest_modules")"
  # modules.dep: "kernel/a.ko: kernel/b.ko kernel/c.ko", a module's needs in loading order.
  needed="$(for module in "$@"; do
    grep "^kernel/$module.ko:" "$guest_modules/modules.dep" | tr -d ':' | tr ' ' '\n'
  done | sort -u)"
  for module in $needed; do
    install -D -m644 "$guest_modules/$module" "$root/lib/modules/$release/$module"
  done
  "$guest_busybox" depmod -b "$root" "$release"
}
