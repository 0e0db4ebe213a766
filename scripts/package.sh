#!/usr/bin/env bash
# Builds the Debian package deskmemo_<version>_<arch>.deb from a release build and runs lintian on it.
#
#   scripts/package.sh            release build in build/release (Debian's hardening flags), the
#                                 package in build/package, lintian
#   scripts/package.sh --check    package whatever BUILD_DIR already holds (the test build), unpack
#                                 it into a scratch root and run the installed programs from there
#
# Depends are what dpkg-shlibdeps finds the programs and libraries need, plus the Korean fonts and
# Qt's Korean translations the program shows its texts with.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi

if ((check)); then
  build=${BUILD_DIR:?--check packages an existing build: set BUILD_DIR}
  [ -f "$build/CMakeCache.txt" ] || { echo "package.sh: $build is not a configured build" >&2; exit 1; }
else
  scripts/deps.sh
  build=${BUILD_DIR:-build/release}
  export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
  CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
  export CFLAGS CXXFLAGS LDFLAGS
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DDM_TESTS=OFF -DDM_BENCH=OFF -DDM_FUZZ=OFF -DDM_SANITIZE=OFF -DDM_GUI=ON
  cmake --build "$build" -j"$(nproc)"
fi
build=$(cd "$build" && pwd)
out=${OUT_DIR:-$build/package}
mkdir -p "$out"
out=$(cd "$out" && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# dpkg-shlibdeps takes libraries under debian/<package> as the package's own.
root=$work/debian/deskmemo
strip=(--strip)
((check)) && strip=() # the sanitizer build keeps its symbols for readable reports
DESTDIR=$root cmake --install "$build" --prefix /usr "${strip[@]}" >/dev/null

docdir=$root/usr/share/doc/deskmemo
mkdir -p "$docdir" "$root/DEBIAN"
cp "$source/data/copyright" "$docdir/copyright"
{
  echo "deskmemo ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- deskmemo maintainers <maintainers@deskmemo.invalid>  $(date -R -d @"${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}")"
} | gzip -9n >"$docdir/changelog.gz"
find "$root/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9nf {} +

cat >"$work/debian/control" <<EOF
Source: deskmemo

Package: deskmemo
Architecture: any
EOF
elves=()
while IFS= read -r -d '' f; do
  if [ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then elves+=("$f"); fi
done < <(find "$root/usr" -type f -print0)
shlibs=$(cd "$work" && dpkg-shlibdeps -O "${elves[@]}" 2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p') || {
  cat "$work/shlibdeps.log" >&2
  exit 1
}
installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: deskmemo
Version: $version
Architecture: $arch
Maintainer: deskmemo maintainers <maintainers@deskmemo.invalid>
Installed-Size: $installed_size
Depends: $shlibs, fonts-nanum, qt6-translations-l10n
Section: utils
Priority: optional
Description: desktop memos and office messaging for Korean-language offices
 deskmemo keeps memos as small coloured windows on the desktop, in rich text
 or drawn in ink, one file per memo. Memos, chat and broadcasts travel between
 the desktops of an office over TCP without a server, compatible with the
 Windows desktops and handhelds colleagues use.
 .
 The package holds the desktop program, the memotool command-line tool, the
 handheld memo program and the libraries they load.
EOF

deb=$out/deskmemo_${version}_${arch}.deb
compress=(-Zxz)
((check)) && compress=(-Zgzip -z1) # the check only unpacks it again
dpkg-deb --root-owner-group "${compress[@]}" --build "$root" "$deb" >/dev/null
echo "package.sh: $deb"

if ((!check)); then
  # Errors fail the build; the warnings that remain are explained in docs/packaging.md.
  lintian --fail-on error --suppress-tags-from-file "$source/data/lintian-explained" "$deb"
  exit 0
fi

# The check: the package unpacked into a scratch root must run from there, not from the build tree.
scratch=$work/scratch
dpkg -x "$deb" "$scratch"
fail() {
  echo "package check: $*" >&2
  exit 1
}
bin=$scratch/usr/bin
for program in deskmemo memotool pocketmemo todayhost deskmemo-updater deskmemo-dirserver deskmemo-sync; do
  [ -x "$bin/$program" ] || fail "$program is not installed"
  zcat "$scratch/usr/share/man/man1/$program.1.gz" 2>/dev/null | grep -q '^\.SH OPTIONS\|^\.SH DESCRIPTION' ||
    fail "no man page for $program"
done
for elf in $(find "$scratch/usr" -type f -perm -u+x) $(find "$scratch/usr" -name '*.so*'); do
  runpath=$(readelf -d "$elf" 2>/dev/null | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
  [ -z "$runpath" ] && continue
  IFS=: read -ra entries <<<"$runpath"
  for entry in "${entries[@]}"; do
    [[ $entry == '$ORIGIN'* ]] || fail "$elf searches $entry for libraries"
  done
done
unset LD_LIBRARY_PATH
export ASAN_OPTIONS=detect_leaks=0
"$bin/memotool" --help | grep -q '^usage: memotool' || fail "the installed memotool --help printed no usage"
"$bin/deskmemo" --version | grep -qF "$version" || fail "deskmemo --version does not name version $version"
# The sync service registers the providers installed with it, not the ones of the build tree.
registry=$work/registry
VANTREL_REGISTRY=$registry DESKMEMO_DEVICE_ROOT=$work/device "$bin/deskmemo-sync" --register ||
  fail "the installed deskmemo-sync --register failed"
grep -rqF "$scratch/usr/lib/" "$registry" || fail "deskmemo-sync registered providers outside the scratch root"
# Every library the installed programs link resolves, and the private ones from the scratch root.
for elf in "$bin"/*; do
  ! ldd "$elf" | grep -q 'not found' || fail "$elf: $(ldd "$elf" | grep 'not found')"
  while read -r lib; do
    [[ $lib == "$scratch"/* ]] || fail "$elf loads its own library $lib from outside the scratch root"
  done < <(ldd "$elf" | awk '$3 ~ /\/deskmemo\// || $1 ~ /^lib(dmprompter|netcomp|updatesvc|calendarlib|supportlib|supportui|memoutil|filterhost|vlimgman)\.so/ {print $3}')
done
apps=$scratch/usr/share/applications
desktop-file-validate "$apps"/*.desktop || fail "desktop entry is not valid"
grep -qx 'StartupWMClass=deskmemo' "$apps"/*.desktop || fail "desktop entry does not match the window class"
appstreamcli validate --no-net "$scratch"/usr/share/metainfo/*.metainfo.xml >/dev/null || fail "metainfo is not valid"
[ -f "$scratch/usr/share/icons/hicolor/scalable/apps/deskmemo.svg" ] || fail "no scalable icon"
[ -f "$scratch/usr/share/icons/hicolor/48x48/apps/deskmemo.png" ] || fail "no 48x48 icon"
# The completion offers the commands of the installed memotool.
completion=$scratch/usr/share/bash-completion/completions/memotool
words=$(bash -c 'source "$1"; COMP_WORDS=("$2" ab); COMP_CWORD=1; _memotool; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$bin/memotool")
grep -qx abook <<<"$words" || fail "completion does not offer abook (got: $words)"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-nanum' || fail "Depends lacks fonts-nanum"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries"
echo "package check: the installed programs run from the scratch root"
