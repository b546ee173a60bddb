#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary folder and checks it with dpkg-deb:
# what it installs and where, that every program has its manual page and the page names every
# option of the program's --help, the desktop entry for /usr, and the dependencies.
# Usage: deb-package-test.sh BUILD_DIR CPACK
set -eu
build=$1
cpack=$2
fail() { echo "$*"; exit 1; }
missing=()
for tool in dpkg-deb dpkg-shlibdeps dpkg-query; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then echo "not installed: ${missing[*]} (package dpkg-dev)"; exit 77; fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack failed"; }
debs=("$out"/vyl_*_amd64.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then ls "$out"; fail "no single vyl_VERSION_amd64.deb"; fi
deb=${debs[0]}
version=$(sed -n 's/^project(vyl VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
[ "$(basename "$deb")" = "vyl_${version}_amd64.deb" ] || fail "named $(basename "$deb"), not vyl_${version}_amd64.deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vyl ] || fail "Package is \"$(field Package)\""
[ "$(field Version)" = "$version" ] || fail "Version is \"$(field Version)\", not $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is \"$(field Architecture)\""
if [ -z "$(field Maintainer)" ] || [ -z "$(field Description)" ]; then fail "no Maintainer or Description"; fi

# Dependencies: what dpkg-shlibdeps found (Qt, the C++ runtime) and GDAL, which the terrain code
# opens with dlopen; every name one that dpkg knows on this Debian, so none is misspelt.
depends=$(field Depends)
names=$(echo "$depends" | tr ',' '\n' | sed 's/[[:space:]]*\([^ (]*\).*/\1/' | sed '/^$/d')
for need in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 \
            libqt6printsupport6 libgdal32; do
  echo "$names" | grep -qx "$need" || fail "Depends lacks $need: $depends"
done
for name in $names; do
  dpkg-query -W "$name" >/dev/null 2>&1 || fail "Depends names $name, which is not a package here"
done

# No maintainer scripts: Debian's triggers refresh the desktop, MIME, icon and manual databases.
for script in preinst postinst prerm postrm; do
  if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx "./$script"; then
    fail "the package has a $script"
  fi
done

list=$(dpkg-deb -c "$deb")
files=$(echo "$list" | awk '{print $NF}' | sed 's#^\./#/#')
if echo "$list" | awk '{print $2}' | grep -vqx root/root; then fail "files not owned by root"; fi
outside=$(echo "$files" | grep -v '^/$' | grep -v '^/usr/' | grep -vx /usr || true)
[ -z "$outside" ] || fail "installed outside /usr: $outside"
programs=(vyl vyl-build vyl-export vyl-render vyl-sample)
for f in "${programs[@]/#//usr/bin/}" "${programs[@]/#//usr/share/man/man1/}" \
         /usr/share/vyl/{Klick,Tevla,Vario}.wav /usr/share/vyl/demo-{ridges,lakes}.vyl \
         /usr/share/applications/vyl.desktop /usr/share/icons/hicolor/scalable/apps/vyl.svg \
         /usr/share/mime/packages/vyl.xml; do
  case $f in /usr/share/man/*) f=$f.1.gz ;; esac
  echo "$files" | grep -qx "$f" || fail "the package lacks $f"
done
# Every program the package carries has a manual page, and no page lacks its program.
bins=$(echo "$files" | sed -n 's#^/usr/bin/\(..*\)#\1#p' | sort)
pages=$(echo "$files" | sed -n 's#^/usr/share/man/man1/\(.*\)\.1\.gz$#\1#p' | sort)
[ "$bins" = "$pages" ] || fail "programs and manual pages differ: $(diff <(echo "$bins") <(echo "$pages") | tr '\n' ' ')"

root=$out/root
dpkg-deb -x "$deb" "$root"
entry=$root/usr/share/applications/vyl.desktop
grep -qx "Exec=/usr/bin/vyl %f" "$entry" || { cat "$entry"; fail "Exec does not start /usr/bin/vyl"; }
grep -qx "Path=/usr/share/vyl" "$entry" || { cat "$entry"; fail "Path is not /usr/share/vyl"; }
# The package of the GDAL library the programs open by name (nothing links it) is among the
# dependencies.
soname=$(grep -ao 'libgdal\.so\.[0-9]*' "$root/usr/bin/vyl-build" | head -n1 || true)
[ -n "$soname" ] || fail "vyl-build names no GDAL library to open"
gdal_file=$(ldconfig -p | sed -n "s/^[[:space:]]*$soname .*=> \(.*\)$/\1/p" | head -n1)
[ -n "$gdal_file" ] || fail "$soname is not installed here"
gdal=$(dpkg-query -S "$(readlink -f "$gdal_file")" | cut -d: -f1)
echo "$names" | grep -qx "$gdal" || fail "GDAL here ($gdal_file) is in $gdal, which Depends does not name: $depends"
# The programs are stripped: no debugging sections in what a pilot installs.
for b in $bins; do
  if objdump -h "$root/usr/bin/$b" | grep -q '\.debug_info'; then fail "$b is not stripped"; fi
done
# Each page names every option its program's --help gives (manual pages escape - as \-).
for b in $bins; do
  help=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/$b" --help 2>&1) || fail "$b --help failed: $help"
  page=$(gzip -dc "$root/usr/share/man/man1/$b.1.gz" | sed 's/\\-/-/g')
  for option in $(echo "$help" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    echo "$page" | grep -qE -- "$option([^a-z-]|$)" || fail "the manual page of $b lacks $option"
  done
done
echo "$(basename "$deb"): ${#programs[@]} programs with manual pages, Depends: $depends"
