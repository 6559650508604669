# What the QEMU guests share: Debian's kernel and busybox, as packages downloaded once into
# ${XDG_CACHE_HOME:-~/.cache}/orvento/guest and unpacked, never installed. Sourced, after
# common.sh, by scripts/lib/guest-image and scripts/lib/station-image.
#
# The packages come from the machine's own archive, so their layout is that of the machine's
# release, and it is read from what the packages hold: Debian 12 has busybox in bin/, the
# modules in lib/modules/ as .ko and the kernel compressed with xz; Debian 13 (merged /usr) has
# busybox in usr/bin/, the modules in usr/lib/modules/ as .ko.xz and the kernel compressed
# with zstd.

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

# guest_first PATTERN...: prints the first path that matches one of the glob PATTERNs, tried
# in order; fails when none matches.
guest_first() {
  local pattern found
  for pattern in "$@"; do
    if found="$(compgen -G "$pattern")"; then
      printf '%s\n' "${found%%$'\n'*}"
      return 0
    fi
  done
  return 1
}

# guest_module_folder UNPACKED: prints the module folder (…/lib/modules/RELEASE) of the kernel
# package unpacked in UNPACKED.
guest_module_folder() {
  guest_first "$1/lib/modules/*" "$1/usr/lib/modules/*"
}

# guest_vmlinux VMLINUZ FILE: writes the kernel that VMLINUZ carries, uncompressed, to FILE.
# The boot header says where the compressed kernel lies (payload_offset and payload_length at
# 0x248, counted from the end of the setup sectors, whose number is at 0x1f1); the build ends it
# with the uncompressed size in four bytes, which tells a whole kernel from a cut one.
guest_vmlinux() {
  local vmlinuz="$1" file="$2"
  local setup_sectors payload_offset payload_length start size magic package
  local decompress=()
  if [ "$(dd if="$vmlinuz" iflag=skip_bytes skip=$((0x202)) bs=4 count=1 status=none 2>/dev/null)" \
    != HdrS ]; then
    echo "$vmlinuz has no kernel boot header" >&2
    return 1
  fi
  setup_sectors="$(od -An -tu1 -j $((0x1f1)) -N1 "$vmlinuz")"
  read -r payload_offset payload_length < <(od -An -tu4 -j $((0x248)) -N8 "$vmlinuz")
  start=$(((setup_sectors + 1) * 512 + payload_offset))
  if [ "$(stat -c %s "$vmlinuz")" -lt $((start + payload_length)) ]; then
    echo "$vmlinuz is cut short: its header says the kernel ends past its end" >&2
    return 1
  fi
  magic="$(od -An -tx1 -j "$start" -N4 "$vmlinuz" | tr -d ' \n')"
  case "$magic" in
    fd377a58) decompress=(xz -dc) package=xz-utils ;;
    28b52ffd) decompress=(zstd -dc) package=zstd ;;
    *)
      echo "$vmlinuz holds no kernel compressed with xz or zstd where its header says" >&2
      return 1
      ;;
  esac
  if ! command -v "${decompress[0]}" >/dev/null; then
    echo "The kernel in $vmlinuz is compressed with ${decompress[0]}, and that program is" \
      "missing: install the package $package" >&2
    return 1
  fi
  size="$(od -An -tu4 -j $((start + payload_length - 4)) -N4 "$vmlinuz" | tr -d ' ')"
  # A failure shows as a size that differs; the program has said why on its error output.
  dd if="$vmlinuz" iflag=skip_bytes,count_bytes skip="$start" count=$((payload_length - 4)) \
    status=none | "${decompress[@]}" >"$file.part" || true
  if [ "$(stat -c %s "$file.part")" != "$size" ]; then
    echo "Unpacking the kernel in $vmlinuz with ${decompress[0]} gave" \
      "$(stat -c %s "$file.part") bytes, not $size" >&2
    rm -f "$file.part"
    return 1
  fi
  mv "$file.part" "$file"
}

# guest_kernel DIR: unpacks busybox into DIR/busybox and Debian's current kernel package into
# DIR (kept there, named after the package, with the list of its modules' needs) and makes
# DIR/vmlinux; sets guest_busybox to the busybox program and guest_modules to the kernel's
# module folder. Fails with status 3 when a package cannot be had, 1 when one lacks what the
# guest needs.
guest_kernel() {
  local dir="$1"
  local busybox_deb meta_deb kernel_package kernel_deb unpacked
  busybox_deb="$(guest_fetch busybox-static)" || return 3
  rm -rf "$dir/busybox"
  dpkg-deb -x "$busybox_deb" "$dir/busybox"
  guest_busybox="$(guest_first "$dir/busybox/bin/busybox" "$dir/busybox/usr/bin/busybox")" ||
    { echo "$busybox_deb holds no bin/busybox or usr/bin/busybox" >&2; return 1; }
  meta_deb="$(guest_fetch linux-image-amd64)" || return 3
  kernel_package="$(dpkg-deb -f "$meta_deb" Depends | grep -o 'linux-image-[0-9][^ ,]*' | head -n 1)"
  kernel_deb="$(guest_fetch "$kernel_package")" || return 3
  unpacked="$dir/$(basename "$kernel_deb" .deb)"
  # A folder that an older version of these scripts unpacked lacks the modules' needs.
  if ! guest_first "$unpacked/lib/modules/*/modules.dep" \
    "$unpacked/usr/lib/modules/*/modules.dep" >/dev/null; then
    rm -rf "$dir"/linux-image-* "$dir/vmlinux"
    dpkg-deb -x "$kernel_deb" "$unpacked.part"
    local modules
    modules="$(guest_module_folder "$unpacked.part")" ||
      { echo "$kernel_deb holds no lib/modules or usr/lib/modules" >&2; return 1; }
    # busybox's depmod reads BASE/lib/modules/RELEASE; it reads .ko.xz modules as well.
    "$guest_busybox" depmod -b "${modules%/lib/modules/*}" "$(basename "$modules")"
    mv "$unpacked.part" "$unpacked"
  fi
  if [ ! -s "$dir/vmlinux" ]; then
    # QEMU boots the uncompressed kernel directly, which under emulation saves the ten seconds
    # the kernel would spend unpacking itself.
    local vmlinuz
    vmlinuz="$(guest_first "$unpacked/boot/vmlinuz-*")" ||
      { echo "$kernel_deb holds no boot/vmlinuz-*" >&2; return 1; }
    guest_vmlinux "$vmlinuz" "$dir/vmlinux" || return 1
  fi
  guest_modules="$(guest_module_folder "$unpacked")"
}

# guest_initrd_modules ROOT MODULE...: copies the kernel modules (paths below kernel/, without
# .ko) and every module they need into ROOT's module folder, for busybox's modprobe. A module
# that this kernel has built in is left out; the list of those goes along, so that modprobe
# takes it as loaded.
guest_initrd_modules() {
  local root="$1"
  shift
  local release folder module line
  local needed=() line_modules=()
  release="$(basename "$guest_modules")"
  folder="$root/lib/modules/$release"
  mkdir -p "$folder"
  cp "$guest_modules/modules.builtin" "$folder/"
  for module in "$@"; do
    grep -qx "kernel/$module.ko" "$guest_modules/modules.builtin" && continue
    # modules.dep: "kernel/a.ko: kernel/b.ko kernel/c.ko", a module's needs in loading order.
    line="$(grep -E "^kernel/$module\.ko(\.xz)?:" "$guest_modules/modules.dep")" ||
      { echo "The kernel in $guest_modules has no module kernel/$module.ko or .ko.xz" >&2; return 1; }
    read -r -a line_modules <<<"${line/:/}"
    needed+=("${line_modules[@]}")
  done
  for module in $(printf '%s\n' "${needed[@]}" | sort -u); do
    mkdir -p "$(dirname "$folder/$module")"
    case "$module" in
      # Uncompressed, a module loads whatever decompressors busybox's modprobe was built with;
      # the initrd is compressed as a whole anyway.
      *.xz) xz -dc "$guest_modules/$module" >"$folder/${module%.xz}" ;;
      *) install -m644 "$guest_modules/$module" "$folder/$module" ;;
    esac
  done
  "$guest_busybox" depmod -b "$root" "$release"
}
