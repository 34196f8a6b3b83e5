#!/usr/bin/env bash
# Builds the Debian package with CPack into an empty folder, checks its
# control fields and contents, and runs the validators a distribution runs:
# desktop-file-validate, appstreamcli and lintian.
#   package.sh CPACK BUILD_DIR VERSION PACKAGES_TXT PROGRAM...
# PROGRAM... are the programs this build tree makes (ruvelt, ruvelt-convert).
# Exits 77 (skipped) when a tool it needs is not installed; the test role of
# scripts/packages.txt installs them all.
set -euo pipefail
cpack=$1 build=$2 version=$3 packages_txt=$4
shift 4
programs=" $* "
builds() { [[ $programs == *" $1 "* ]]; }

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
skipped=()

for tool in dpkg-deb dpkg-shlibdeps file; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (packages dpkg-dev, file); cannot build the package" >&2
    exit 77
  fi
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && "$cpack" -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1) \
  || { cat "$out/cpack.log" >&2; echo "FAIL: cpack did not make the package" >&2; exit 1; }

deb_version=$version-1
arch=$(dpkg --print-architecture)
deb=$out/ruvelt_${deb_version}_${arch}.deb
if [ ! -f "$deb" ]; then
  echo "FAIL: no $(basename "$deb"); cpack made: $(cd "$out" && ls ./*.deb 2>/dev/null)" >&2
  exit 1
fi

# --- control fields -----------------------------------------------------------
while IFS='|' read -r field want; do
  got=$(dpkg-deb -f "$deb" "$field")
  [ "$got" = "$want" ] || fail "control field $field is '$got', expected '$want'"
done <<TABLE
Package|ruvelt
Version|$deb_version
Architecture|$arch
Maintainer|Kestrowe <ruvelt@example.org>
Section|graphics
TABLE
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "package has no description"

# Libraries as dpkg-shlibdeps finds them in the binaries, and the fonts that
# scripts/packages.txt installs for running the programs.
depends=", $(dpkg-deb -f "$deb" Depends | sed 's/ ([^)]*)//g'),"
needed=(libc6 libjpeg62-turbo)
builds ruvelt && needed+=(libqt6widgets6)
while read -r name role _; do
  [[ $name == fonts-* && $role == build ]] && needed+=("$name")
done <"$packages_txt"
for dependency in "${needed[@]}"; do
  [[ $depends == *", $dependency,"* ]] || fail "Depends lacks $dependency: $depends"
done

# --- contents -----------------------------------------------------------------
root=$out/root
dpkg-deb -x "$deb" "$root"
doc=$root/usr/share/doc/ruvelt
[ -f "$doc/copyright" ] || fail "no /usr/share/doc/ruvelt/copyright"
if [ -f "$doc/changelog.Debian.gz" ]; then
  head=$(gzip -dc "$doc/changelog.Debian.gz" | head -1)
  [[ $head == "ruvelt ($deb_version) "* ]] || fail "changelog.Debian.gz begins '$head', not with ruvelt ($deb_version)"
else
  fail "no /usr/share/doc/ruvelt/changelog.Debian.gz"
fi
for program in ruvelt ruvelt-convert; do
  builds "$program" || continue
  binary=$root/usr/bin/$program
  [ -x "$binary" ] || { fail "package lacks /usr/bin/$program"; continue; }
  [[ $(file -b "$binary") == *", stripped"* ]] || fail "/usr/bin/$program is not stripped"
  page=$root/usr/share/man/man1/$program.1.gz
  gzip -t "$page" 2>/dev/null || fail "no compressed man page /usr/share/man/man1/$program.1.gz"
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
if builds ruvelt; then
  validate "desktop entry" desktop-file-validate "$root/usr/share/applications/ruvelt.desktop"
  validate "AppStream metainfo" appstreamcli validate --no-net --no-color \
    "$root/usr/share/metainfo/org.example.Ruvelt.metainfo.xml"
fi
validate "lintian" lintian --fail-on error --tag-display-limit 0 "$deb"
# A hardened build's binaries carry the distribution's hardening: lintian
# names each missing piece in an informational tag.
if [ "${RUVELT_HARDENED:-0}" = 1 ] && command -v lintian >/dev/null; then
  hardening=$(lintian --display-info --tag-display-limit 0 "$deb" 2>/dev/null | grep -E '^[EWI]: [^ ]+ hardening-' || true)
  [ -z "$hardening" ] || fail "binaries lack hardening: $hardening"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
if [ ${#skipped[@]} -gt 0 ]; then
  printf 'SKIPPED: %s\n' "${skipped[@]}" >&2
  exit 77
fi
echo "package $(basename "$deb") made and validated"
