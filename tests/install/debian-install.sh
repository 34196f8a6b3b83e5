#!/usr/bin/env bash
# Makes the Debian packages (debian-build.sh) and installs them on this
# machine as a user would, with apt-get: first ruvelt-convert alone, which
# must run with no Qt library loaded, then ruvelt. Checks what dpkg says
# each holds, and that purging both leaves none of their files or folders
# behind. Before that, apt-get works out what each package pulls onto a
# system that has nothing installed: ruvelt-convert no Qt, no X and no fonts.
#   debian-install.sh SOURCE_DIR OUT VERSION
# Exits 77 (skipped) when it cannot install (not root and no sudo without a
# password) or when ruvelt or ruvelt-convert is installed already, which it
# would replace and then remove.
set -euo pipefail
src=$1 out=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "SKIPPED: installing the packages needs root or sudo without a password" >&2
  exit 77
fi
# Whether dpkg has anything of the package: installed, half-installed, or
# its configuration files left (the second letter of dpkg -l's state).
present() {
  local state
  state=$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "${state:1:1}" != n ]
}
for package in ruvelt ruvelt-convert; do
  if present "$package"; then
    echo "SKIPPED: $package is installed on this machine; the test would replace it and remove it" >&2
    exit 77
  fi
done

"$here/debian-build.sh" "$src" "$out" || exit $?

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
skipped=()

arch=$(dpkg --print-architecture)
deb() { echo "$out/${1}_${version}-1_${arch}.deb"; }
apt=(apt-get -q -o DPkg::Lock::Timeout=900 -o APT::Sandbox::User=root)
graphics='^(libqt|qt6-|libxcb|libx11|libgl1|libglx|libegl|libwayland|libfontconfig|libfreetype|fonts-)'

# --- what each package pulls onto an empty system ---------------------------
# apt-get --simulate against an empty list of installed packages: every
# package it names is one the .deb needs, directly or not.
pulled() {
  local status log
  status=$(mktemp) log=$(mktemp)
  "${apt[@]}" --simulate --no-install-recommends -o Dir::State::status="$status" install "$@" >"$log" 2>&1 \
    || cat "$log" >&2
  awk '$1 == "Inst" { print $2 }' "$log" | sort
  rm -f "$status" "$log"
}
if [ -z "$(apt-cache policy libc6 | sed -n 's/^ *Candidate: *//p' | grep -v '(none)')" ]; then
  skipped+=("what the packages pull was not worked out: apt has no package lists (apt-get update)")
else
  converter=$(pulled "$(deb ruvelt-convert)")
  grep -qx ruvelt-convert <<<"$converter" || fail "apt-get cannot install ruvelt-convert on an empty system: $converter"
  if bad=$(grep -E "$graphics" <<<"$converter"); then
    fail "apt-get install ruvelt-convert would pull graphics packages:" $bad
  fi
  window=$(pulled "$(deb ruvelt)")
  for needed in ruvelt libqt6widgets6 fonts-wine fonts-liberation2 fonts-dejavu-core; do
    grep -qx "$needed" <<<"$window" || fail "apt-get install ruvelt would not pull $needed"
  done
  if grep -qx ruvelt-convert <<<"$window"; then
    fail "apt-get install ruvelt would pull ruvelt-convert"
  fi
  echo "an empty system gets $(wc -l <<<"$converter") packages with ruvelt-convert, $(wc -l <<<"$window") with ruvelt"
fi

# --- install, as the README says --------------------------------------------
# The paths each package holds, and which of them the system had before.
manifest=$(mktemp -d)
cleanup() {
  for package in ruvelt ruvelt-convert; do
    if present "$package"; then
      "${as_root[@]}" "${apt[@]}" purge -y "$package" >/dev/null 2>&1 || true
    fi
  done
  rm -rf "$manifest"
}
trap cleanup EXIT
for package in ruvelt-convert ruvelt; do
  dpkg-deb -c "$(deb $package)" | awk '{ sub(/^\./, "", $6); sub(/\/$/, "", $6); if ($6 != "") print $6 }' \
    >"$manifest/$package"
  while read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
  done <"$manifest/$package" >"$manifest/$package.existing"
done

install() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends "$@" \
    >"$manifest/apt.log" 2>&1 || { cat "$manifest/apt.log" >&2; return 1; }
}
if ! install "$(deb ruvelt-convert)"; then
  fail "apt-get install ./$(basename "$(deb ruvelt-convert)") failed"
else
  if loaded=$(ldd /usr/bin/ruvelt-convert | grep -iE 'lib(Qt|xcb|X11|GL|EGL|wayland)'); then
    fail "the installed ruvelt-convert loads graphics libraries: $loaded"
  fi
  got=$(/usr/bin/ruvelt-convert --version 2>&1) || fail "ruvelt-convert --version failed: $got"
  [[ $got == *"$version"* ]] || fail "ruvelt-convert --version does not name $version: $got"
  # A 1 x 1 bitmap of 24 bits, converted from standard input.
  bitmap='BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\x20\x40\xc0\0'
  jpeg=$(printf "$bitmap" | /usr/bin/ruvelt-convert - - | od -An -tx1 -N2 | tr -d ' ') || true
  [ "$jpeg" = ffd8 ] || fail "the installed ruvelt-convert did not convert a bitmap on standard input"
  if command -v man >/dev/null; then
    man -w ruvelt-convert >/dev/null 2>&1 || fail "man does not find the page ruvelt-convert"
  fi
fi
if ! install "$(deb ruvelt)"; then
  fail "apt-get install ./$(basename "$(deb ruvelt)") failed"
else
  # Without a display, the window program gets at least through its start,
  # reading its layouts and pictures from /usr/share/ruvelt.
  runtime=$(mktemp -d)
  status=0
  (cd / && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime timeout 5 /usr/bin/ruvelt >"$manifest/ruvelt.out" 2>&1) \
    || status=$?
  rm -rf "$runtime"
  if [ "$status" -ne 124 ] || grep -q Exception "$manifest/ruvelt.out"; then
    fail "the installed ruvelt did not start (exit status $status): $(cat "$manifest/ruvelt.out")"
  fi
fi

# --- dpkg -L: what dpkg says each package holds ------------------------------
for package in ruvelt-convert ruvelt; do
  present "$package" || continue
  if ! difference=$(diff <(sort "$manifest/$package") <(dpkg -L "$package" | sed '/^\/\.$/d' | sort)); then
    fail "dpkg -L $package differs from the package's contents (< package, > dpkg):"
    echo "$difference" >&2
  fi
done

# --- purge: nothing of theirs is left ----------------------------------------
"${as_root[@]}" "${apt[@]}" purge -y ruvelt ruvelt-convert >"$manifest/apt.log" 2>&1 \
  || { cat "$manifest/apt.log" >&2; fail "apt-get purge ruvelt ruvelt-convert failed"; }
for package in ruvelt-convert ruvelt; do
  if present "$package"; then
    fail "dpkg still has $package after the purge: $(dpkg-query -W -f='${db:Status-Abbrev}' "$package")"
  fi
  while read -r path; do
    grep -qxF "$path" "$manifest/$package.existing" && continue
    if [ -e "$path" ] || [ -L "$path" ]; then fail "$path is left after the purge"; fi
  done <"$manifest/$package"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
if [ ${#skipped[@]} -gt 0 ]; then
  printf 'SKIPPED: %s\n' "${skipped[@]}" >&2
  exit 77
fi
echo "ruvelt-convert and ruvelt installed, checked and purged without a trace"
