#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands where.
# Usage: install-test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/vyl bin/vyl-render bin/vyl-sample share/vyl/Klick.wav share/vyl/Tevla.wav \
         share/vyl/Vario.wav share/vyl/demo-ridges.vyl share/vyl/demo-lakes.vyl \
         share/applications/vyl.desktop share/icons/hicolor/scalable/apps/vyl.svg; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
entry=$prefix/share/applications/vyl.desktop
grep -qx "Exec=$prefix/bin/vyl" "$entry" || { echo "Exec does not name the installed viewer"; cat "$entry"; exit 1; }
grep -qx "Path=$prefix/share/vyl" "$entry" || { echo "Path is not the folder of the sounds"; cat "$entry"; exit 1; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry"
else
  echo "desktop-file-validate not installed"; exit 77
fi
# The installed renderer works from the installed demo map.
QT_QPA_PLATFORM=offscreen "$prefix/bin/vyl-render" "$prefix/share/vyl/demo-ridges.vyl" -o "$prefix/x.png" >/dev/null
echo "installed and valid"
