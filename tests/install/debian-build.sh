#!/usr/bin/env bash
# Makes the Debian packages as a clean clone makes them: the files of the
# source tree that git knows (committed or not, less those it ignores) are
# copied into OUT/ruvelt, and `dpkg-buildpackage -b` builds there, so that
# the packages land in OUT and nothing is written into the source tree.
#   debian-build.sh SOURCE_DIR OUT
# The package build makes only the programs: the test suite that calls this
# runs the tests itself (nocheck). When OUT already holds the packages of
# exactly these sources, they are used again. Exits 77 (skipped) when
# dpkg-buildpackage or debhelper is not installed; their packages are in the
# test role of scripts/packages.txt. On a failure the end of the build's log
# is shown; all of it is in OUT/build.log.
set -euo pipefail
src=$1 out=$2

for tool in dpkg-buildpackage dh; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (packages dpkg-dev, debhelper); cannot build the packages" >&2
    exit 77
  fi
done

# The files to copy, NUL-separated.
source_files() {
  if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$src" ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do
        # A file deleted but not yet committed as deleted is not copied.
        if [ -e "$src/$file" ] || [ -L "$src/$file" ]; then
          printf '%s\0' "$file"
        fi
      done
  else
    (cd "$src" && find . \( -path './build' -o -path './build-*' -o -path './obj-*' -o -name .git \) -prune \
       -o ! -type d -printf '%P\0')
  fi
}
# The sources as a tar stream. With --fixed, times and owners are left out:
# its checksum names the contents. The copy keeps the files' times, as a
# clone has them: debhelper brings newer ones back to the changelog's date,
# and lintian refuses a package of files from 1970.
source_tar() {
  local fixed=()
  [ "${1:-}" = --fixed ] && fixed=(--mtime=@0 --owner=0 --group=0 --numeric-owner)
  source_files | (cd "$src" && tar -c --null -T - --sort=name "${fixed[@]}")
}

mkdir -p "$out"
key=$(source_tar --fixed | sha256sum | cut -d' ' -f1)
version=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$src/debian/changelog")
version=${version#*:}
arch=$(dpkg --print-architecture)
changes=$out/ruvelt_${version}_${arch}.changes
if [ -f "$out/sources.sha256" ] && [ "$(cat "$out/sources.sha256")" = "$key" ] && [ -f "$changes" ]; then
  echo "packages of these sources already made: $changes"
  exit 0
fi

# A fresh start: the packages, the copy and the log of an earlier build go.
find "$out" -mindepth 1 -delete
mkdir "$out/ruvelt"
source_tar | tar -x -C "$out/ruvelt"

started=$(date +%s)
if ! (cd "$out/ruvelt" &&
      DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b -Pnocheck) \
      >"$out/build.log" 2>&1; then
  tail -40 "$out/build.log" >&2
  echo "FAIL: dpkg-buildpackage did not make the packages (log: $out/build.log)" >&2
  exit 1
fi
[ -f "$changes" ] || { echo "FAIL: the build made no $(basename "$changes")" >&2; exit 1; }
# The compiled objects go; the staged install (debian/tmp) stays for the
# tests to compare the packages with.
rm -rf "$out"/ruvelt/obj-*
echo "$key" >"$out/sources.sha256"
echo "packages made in $(($(date +%s) - started)) s: $changes"
