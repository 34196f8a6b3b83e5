#!/usr/bin/env bash
# The Debian packages take their version from debian/changelog, the programs
# from the version record (resources/VersionInfo.cmake): checks that the
# newest changelog entry is of this package and of the version record's
# version, with a Debian revision.
#   debian-changelog.sh SOURCE_DIR VERSION
set -euo pipefail
src=$1 version=$2

head=$(head -1 "$src/debian/changelog")
# "PACKAGE ([EPOCH:]UPSTREAM-REVISION) DISTRIBUTION; urgency=..."
entry='^([a-z0-9.+-]+) \(([0-9]+:)?([^)]+)-([^)-]+)\) '
if [[ ! $head =~ $entry ]]; then
  echo "FAIL: the first line of debian/changelog is no entry with a Debian revision: $head" >&2
  exit 1
fi
package=${BASH_REMATCH[1]} upstream=${BASH_REMATCH[3]} revision=${BASH_REMATCH[4]}
source=$(sed -n 's/^Source: *//p' "$src/debian/control")
failures=0
if [ "$package" != "$source" ]; then
  echo "FAIL: debian/changelog is of source package '$package', debian/control's is '$source'" >&2
  failures=1
fi
if [ "$upstream" != "$version" ]; then
  echo "FAIL: debian/changelog's newest entry is of version $upstream; the version record says $version" >&2
  failures=1
fi
[ "$failures" -eq 0 ] || exit 1
echo "debian/changelog: $upstream-$revision, the version record's $version"
