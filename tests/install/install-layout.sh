#!/usr/bin/env bash
# Installs the build tree into an empty prefix and checks that each file is
# where the desktop, the shell and man(1) look for it, and that nothing else
# is installed.
#   install-layout.sh CMAKE BUILD_DIR VERSION PROGRAM...
# PROGRAM... are the programs this build tree makes (ruvelt, ruvelt-convert).
set -euo pipefail
cmake=$1 build=$2 version=$3
shift 3
programs=" $* "
builds() { [[ $programs == *" $1 "* ]]; }

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# --- every installed file, and only those ---------------------------------
icon_sizes=(32 48 64 128 256)
expected=(share/doc/ruvelt/README.md share/doc/ruvelt/LICENSE)
if builds ruvelt-convert; then
  expected+=(bin/ruvelt-convert share/man/man1/ruvelt-convert.1
    share/bash-completion/completions/ruvelt-convert share/zsh/vendor-completions/_ruvelt-convert)
fi
if builds ruvelt; then
  expected+=(bin/ruvelt share/man/man1/ruvelt.1
    share/applications/ruvelt.desktop
    share/metainfo/org.example.Ruvelt.metainfo.xml
    share/icons/hicolor/scalable/apps/ruvelt.svg)
  # The files the window program reads at run time, as the build lays them
  # out beside its bin/ folder.
  while IFS= read -r data; do
    expected+=("share/ruvelt/$data")
  done < <(cd "$build/share/ruvelt" && find . ! -type d | sed 's|^\./||')
  for size in "${icon_sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/ruvelt.png")
  done
fi
if ! layout=$(diff <(printf '%s\n' "${expected[@]}" | sort) \
                   <(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)); then
  fail "installed files differ from the expected layout (< missing, > unexpected):"
  echo "$layout" >&2
fi

# --- the programs run from the prefix, on installed libraries only ----------
for program in ruvelt ruvelt-convert; do
  builds "$program" || continue
  file=$prefix/bin/$program
  [ -x "$file" ] || { fail "bin/$program is not executable"; continue; }
  if missing=$(LD_LIBRARY_PATH='' ldd "$file" | grep 'not found'); then
    fail "bin/$program needs libraries that are not installed: $missing"
  fi
  if readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "bin/$program still searches the build tree for libraries"
  fi
done
if builds ruvelt-convert; then
  if ! out=$("$prefix/bin/ruvelt-convert" --version); then
    fail "installed ruvelt-convert --version failed"
  elif [[ $out != *"$version"* ]]; then
    fail "ruvelt-convert --version does not name version $version: $out"
  fi
fi

# --- the desktop entry --------------------------------------------------------
desktop=$prefix/share/applications/ruvelt.desktop
if [ -f "$desktop" ]; then
  # The keys of the [Desktop Entry] group, one "key=value" a line.
  entry=$(awk '/^\[/ { group = $0; next } group == "[Desktop Entry]" && /=/' "$desktop")
  value() { sed -n "s/^$1=//p" <<<"$entry"; }
  while IFS='|' read -r key want; do
    got=$(value "$key")
    [ "$got" = "$want" ] || fail "desktop entry: $key is '$got', expected '$want'"
  done <<'TABLE'
Type|Application
Name|Ruvelt
Comment|Converts Bitmaps to Jpegs
Exec|ruvelt
Icon|ruvelt
Terminal|false
StartupWMClass|Ruvelt
TABLE
  categories=$(value Categories)
  [[ ";$categories" == *";Graphics;"* ]] || fail "desktop entry: Categories '$categories' lack Graphics"
fi

# --- the window program starts from the prefix, with the window class -----
# that the desktop entry promises. A layout or picture it cannot find there
# is a start-up failure, reported on standard error while the failure box
# waits.
window_class() {
  # Starts $1 on a private X server; prints the WM_CLASS of its first window.
  local program=$1 display server pid window= tries
  exec 3>"$runtime/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  server=$!
  exec 3>&-
  for tries in $(seq 50); do
    display=$(cat "$runtime/display")
    [ -n "$display" ] && break
    sleep 0.1
  done
  (cd / && DISPLAY=:$display XDG_RUNTIME_DIR=$runtime exec "$program") >"$runtime/out" 2>&1 &
  pid=$!
  for tries in $(seq 100); do
    window=$(DISPLAY=:$display xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] && DISPLAY=:$display xprop -id "$window" WM_CLASS
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}
skipped=
if builds ruvelt; then
  runtime=$(mktemp -d)
  trap 'rm -rf "$prefix" "$runtime"' EXIT
  chmod 700 "$runtime"
  if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xprop >/dev/null; then
    got=$(window_class "$prefix/bin/ruvelt")
    want="WM_CLASS(STRING) = \"ruvelt\", \"$(value StartupWMClass)\""
    if grep -q 'Exception' "$runtime/out"; then
      fail "installed ruvelt failed to start: $(cat "$runtime/out")"
    elif [ -z "$got" ]; then
      fail "installed ruvelt showed no window: $(cat "$runtime/out")"
    elif [ "$got" != "$want" ]; then
      fail "the window's class does not match the desktop entry's StartupWMClass: $got"
    fi
  else
    # Without an X server to hand, at least see it get through start-up.
    status=0
    (cd / && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime \
       timeout 5 "$prefix/bin/ruvelt" >"$runtime/out" 2>&1) || status=$?
    if [ "$status" -ne 124 ] || grep -q 'Exception' "$runtime/out"; then
      fail "installed ruvelt did not start (exit status $status): $(cat "$runtime/out")"
    fi
    skipped="the window class was not checked: Xvfb, xdotool or xprop is not installed"
  fi
fi

# --- the icon: each PNG as large as the folder it is in -----------------------
png_size() {
  if command -v identify >/dev/null; then
    identify -format '%wx%h' "$1"
  else
    # Width and height are the big-endian words at bytes 16 and 20 (IHDR).
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
  fi
}
if builds ruvelt; then
  for size in "${icon_sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/ruvelt.png
    [ -f "$png" ] || continue
    got=$(png_size "$png")
    [ "$got" = "${size}x${size}" ] || fail "icon in ${size}x${size}/ is $got"
  done
fi

# --- the AppStream record names this release and the installed entry ---------
metainfo=$prefix/share/metainfo/org.example.Ruvelt.metainfo.xml
if [ -f "$metainfo" ]; then
  grep -q '<id>org.example.Ruvelt</id>' "$metainfo" || fail "metainfo id does not match its file name"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
  [ -f "$prefix/share/applications/$launchable" ] || fail "metainfo launches '$launchable', which is not installed"
fi

# --- the man pages: this version, and groff renders them without a warning ----
for page in "$prefix"/share/man/man1/*.1; do
  [ -f "$page" ] || continue
  name=$(basename "$page" .1)
  head -1 "$page" | grep -qi "^\.TH \"*$name\"* 1 .*$version" \
    || fail "man page $name.1 does not head itself $name(1), version $version"
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "man page $name.1: $warnings"
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
if [ -n "$skipped" ]; then
  echo "SKIPPED: $skipped" >&2
  exit 77
fi
echo "installed layout as expected: ${#expected[@]} files"
