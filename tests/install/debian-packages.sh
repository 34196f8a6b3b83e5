#!/usr/bin/env bash
# Makes the Debian packages (debian-build.sh) and checks each one as built:
# its control fields against the version record, its dependencies against
# what its programs link, its files and their modes, its debug symbols, and
# the validators a distribution runs (desktop-file-validate, appstreamcli,
# lintian with no error or warning).
#   debian-packages.sh SOURCE_DIR BUILD_DIR OUT VERSION COMPANY DESCRIPTION PACKAGES_TXT
# BUILD_DIR is the CMake build tree, for the window program's data files;
# COMPANY and DESCRIPTION are the version record's maker and description.
set -euo pipefail
src=$1 build=$2 out=$3 version=$4 company=$5 description=$6 packages_txt=$7
here=$(cd "$(dirname "$0")" && pwd)

"$here/debian-build.sh" "$src" "$out" || exit $?

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
skipped=()

deb_version=$version-1
arch=$(dpkg --print-architecture)
deb() { echo "$out/${1}_${deb_version}_${arch}.deb"; }
for package in ruvelt ruvelt-convert ruvelt-dbgsym ruvelt-convert-dbgsym; do
  [ -f "$(deb $package)" ] || fail "no $(basename "$(deb $package)")"
done
[ "$failures" -eq 0 ] || exit 1

root=$out/contents
rm -rf "$root"
for package in ruvelt ruvelt-convert; do
  mkdir -p "$root/$package"
  dpkg-deb -x "$(deb $package)" "$root/$package"
done

# --- control fields: the version record's version, maker and description ----
while IFS='|' read -r package field want; do
  got=$(dpkg-deb -f "$(deb "$package")" "$field")
  [ "$got" = "$want" ] || fail "$package: control field $field is '$got', expected '$want'"
done <<TABLE
ruvelt|Version|$deb_version
ruvelt|Architecture|$arch
ruvelt|Maintainer|$company <ruvelt@example.org>
ruvelt|Section|graphics
ruvelt|Recommends|qt6-wayland
ruvelt-convert|Version|$deb_version
ruvelt-convert|Source|ruvelt
ruvelt-convert|Architecture|$arch
ruvelt-convert|Maintainer|$company <ruvelt@example.org>
ruvelt-convert|Section|graphics
TABLE
synopsis=$(dpkg-deb -f "$(deb ruvelt)" Description | sed -n 1p)
[ "$synopsis" = "$description" ] || fail "ruvelt: description '$synopsis', the version record's is '$description'"

# --- dependencies: the packages of the libraries each program loads, ----------
# and for the window program the fonts it draws with, which
# scripts/packages.txt installs for building and running it.
depends_of() {
  dpkg-deb -f "$(deb "$1")" Depends | tr ',' '\n' | sed 's/([^)]*)//; s/^ *//; s/ *$//' | sed '/^$/d' | sort -u
}
# The package that holds a library file; a merged /usr holds it under /usr
# while dpkg knows it by its /lib name, or the other way round.
library_package() {
  local path=$1 owner
  for candidate in "$path" "${path#/usr}" "/usr$path" "$(readlink -f "$path")"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | sed -n 1p) && [ -n "$owner" ] && { echo "${owner%%:*}"; return; }
  done
  echo "unowned:$path"
}
# The packages of the libraries a program names itself (ELF NEEDED), found
# where the dynamic loader finds them.
linked_packages() {
  local program=$1 soname path
  readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | while read -r soname; do
    path=$(ldd "$program" | awk -v name="$soname" '$1 == name && $2 == "=>" { print $3 }')
    library_package "${path:-$soname}"
  done | sort -u
}
fonts=$(awk '$1 ~ /^fonts-/ && $2 == "build" { print $1 }' "$packages_txt" | sort -u)
for package in ruvelt-convert ruvelt; do
  linked=$(linked_packages "$root/$package/usr/bin/$package")
  want=$linked
  [ "$package" = ruvelt ] && want=$(printf '%s\n%s\n' "$linked" "$fonts" | sort -u)
  if ! difference=$(diff <(echo "$want") <(depends_of "$package")); then
    fail "$package: Depends is not the packages of what it links$([ "$package" = ruvelt ] && echo " and its fonts") (< missing, > extra):"
    echo "$difference" >&2
  fi
done
# Captured whole, so that no grep that stops early cuts a pipe short.
converter_depends=$(depends_of ruvelt-convert)
window_depends=$(depends_of ruvelt)
qt_or_x='^(libqt|qt6|libxcb|libx11|libgl1|libglx|libegl|libwayland|libfontconfig|libfreetype|fonts-)'
if bad=$(grep -E "$qt_or_x" <<<"$converter_depends"); then
  fail "ruvelt-convert depends on a graphics package: $bad"
fi
if bad=$(readelf -d "$root/ruvelt-convert/usr/bin/ruvelt-convert" | grep -iE 'NEEDED.*\[lib(Qt|xcb|X11|GL|EGL|wayland)'); then
  fail "ruvelt-convert links a graphics library: $bad"
fi
grep -qx libqt6widgets6 <<<"$window_depends" || fail "ruvelt does not depend on Qt 6 Widgets"
if grep -qx ruvelt-convert <<<"$window_depends"; then
  fail "ruvelt depends on ruvelt-convert, which it needs nothing of"
fi

# --- files: exactly these, owned by root, none writable but by root -----------
expected_files() {
  local package=$1 data size
  echo "usr/share/doc/$package/copyright"
  echo "usr/share/doc/$package/changelog.Debian.gz"
  echo "usr/share/doc/$package/README.md.gz"
  echo "usr/bin/$package"
  echo "usr/share/man/man1/$package.1.gz"
  echo "usr/share/lintian/overrides/$package"
  if [ "$package" = ruvelt-convert ]; then
    # Shell completion, where the install rules put one.
    for data in usr/share/bash-completion/completions/ruvelt-convert usr/share/zsh/vendor-completions/_ruvelt-convert; do
      [ -e "$out/ruvelt/debian/tmp/$data" ] && echo "$data"
    done
  else
    echo usr/share/applications/ruvelt.desktop
    echo usr/share/metainfo/org.example.Ruvelt.metainfo.xml
    echo usr/share/icons/hicolor/scalable/apps/ruvelt.svg
    for size in 32 48 64 128 256; do
      echo "usr/share/icons/hicolor/${size}x${size}/apps/ruvelt.png"
    done
    (cd "$build/share/ruvelt" && find . ! -type d | sed 's|^\./|usr/share/ruvelt/|')
  fi
  return 0
}
for package in ruvelt-convert ruvelt; do
  if ! difference=$(diff <(expected_files "$package" | sort) \
                         <(cd "$root/$package" && find . ! -type d | sed 's|^\./||' | sort)); then
    fail "$package: files differ from the expected ones (< missing, > unexpected):"
    echo "$difference" >&2
  fi
  # dpkg-deb -c: MODE OWNER/GROUP SIZE DATE TIME PATH
  while read -r mode owner _ _ _ path _; do
    [ "$owner" = root/root ] || fail "$package: $path is owned by $owner"
    case $mode in
      d*) [ "$mode" = drwxr-xr-x ] || fail "$package: folder $path has mode $mode" ;;
      *) [[ $mode == -rw-r--r-- || ($mode == -rwxr-xr-x && $path == ./usr/bin/*) ]] \
           || fail "$package: $path has mode $mode" ;;
    esac
  done < <(dpkg-deb -c "$(deb $package)")
done
for package in ruvelt-convert ruvelt; do
  page=$root/$package/usr/share/man/man1/$package.1.gz
  title=$(gzip -dc "$page" | sed -n 1p)
  [[ $title == *"$version"* ]] || fail "$package: man page does not name version $version: $title"
  head=$(gzip -dc "$root/$package/usr/share/doc/$package/changelog.Debian.gz" | sed -n 1p)
  [[ $head == "ruvelt ($deb_version) "* ]] || fail "$package: changelog.Debian.gz begins '$head'"
done

# --- programs stripped, their debug symbols in the dbgsym packages ------------
build_id() { readelf -n "$1" | sed -n 's/^ *Build ID: *//p'; }
for package in ruvelt-convert ruvelt; do
  binary=$root/$package/usr/bin/$package
  [[ $(file -b "$binary") == *", stripped"* ]] || fail "/usr/bin/$package is not stripped"
  id=$(build_id "$binary")
  [ "$(dpkg-deb -f "$(deb "$package-dbgsym")" Build-Ids)" = "$id" ] \
    || fail "$package-dbgsym does not hold the symbols of build $id"
  symbols=$(dpkg-deb -c "$(deb "$package-dbgsym")")
  grep -q "usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" <<<"$symbols" \
    || fail "$package-dbgsym lacks usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
done

# --- validators ---------------------------------------------------------------
# validate NAME TOOL ARGS...: runs a validator, or notes it as skipped.
validate() {
  local name=$1
  shift
  if ! command -v "$1" >/dev/null; then
    skipped+=("$name ($1 is not installed)")
    return
  fi
  echo "--- $name"
  "$@" || fail "$name reports errors"
}
validate "desktop entry" desktop-file-validate "$root/ruvelt/usr/share/applications/ruvelt.desktop"
validate "AppStream metainfo" appstreamcli validate --no-net --no-color \
  "$root/ruvelt/usr/share/metainfo/org.example.Ruvelt.metainfo.xml"
# Every finding down to the pedantic ones is shown; errors and warnings
# fail, and so does any missing hardening (informational tags).
changes=$out/ruvelt_${deb_version}_${arch}.changes
if command -v lintian >/dev/null; then
  echo "--- lintian"
  status=0
  findings=$(lintian --fail-on error,warning --display-info --pedantic --tag-display-limit 0 "$changes" 2>&1) \
    || status=$?
  [ -z "$findings" ] || echo "$findings"
  [ "$status" -eq 0 ] || fail "lintian reports errors or warnings"
  if hardening=$(grep -E '^[EWI]: [^ ]+ hardening-' <<<"$findings"); then
    fail "binaries lack hardening: $hardening"
  fi
else
  skipped+=("lintian (lintian is not installed)")
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
if [ ${#skipped[@]} -gt 0 ]; then
  printf 'SKIPPED: %s\n' "${skipped[@]}" >&2
  exit 77
fi
echo "packages ruvelt and ruvelt-convert $deb_version made and validated"
