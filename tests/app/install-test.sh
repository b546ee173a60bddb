#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands where, the desktop entry,
# and that the desktop finds .vyl files as our type and opens them with the viewer.
# Usage: install-test.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "$*"; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/vyl bin/vyl-render bin/vyl-sample bin/vyl-export share/vyl/Klick.wav \
         share/vyl/Tevla.wav share/vyl/Vario.wav share/vyl/demo-ridges.vyl \
         share/vyl/demo-lakes.vyl share/applications/vyl.desktop \
         share/icons/hicolor/scalable/apps/vyl.svg share/mime/packages/vyl.xml; do
  [ -e "$prefix/$f" ] || fail "missing after install: $f"
done
entry=$prefix/share/applications/vyl.desktop
grep -qx "Exec=$prefix/bin/vyl %f" "$entry" || { cat "$entry"; fail "Exec does not start the installed viewer with the file"; }
grep -qx "Path=$prefix/share/vyl" "$entry" || { cat "$entry"; fail "Path is not the folder of the sounds"; }
grep -qx "MimeType=application/x-vyl;" "$entry" || { cat "$entry"; fail "the entry does not name the map type"; }
# Exactly one main category, so that menus list the viewer once.
main=0
for c in $(sed -n 's/^Categories=//p' "$entry" | tr ';' ' '); do
  case $c in
    AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility)
      main=$((main + 1)) ;;
  esac
done
[ "$main" -eq 1 ] || fail "the entry has $main main categories"

missing=()
for tool in desktop-file-validate update-mime-database update-desktop-database xdg-mime gio; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then echo "not installed: ${missing[*]}"; exit 77; fi
# Not even a hint: a hint is how the validator reports a second main category.
report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report"; fail "the desktop entry is not valid"; }
[ -z "$report" ] || { echo "$report"; fail "desktop-file-validate has remarks"; }

# The installed type, seen the way a file manager sees it (through GIO, as on a GNOME desktop),
# with nothing of this machine's own settings in the way.
export XDG_DATA_HOME=$prefix/share XDG_DATA_DIRS=$prefix/share:/usr/share \
       XDG_CONFIG_HOME=$prefix/config XDG_CURRENT_DESKTOP=GNOME
update-mime-database "$prefix/share/mime"
update-desktop-database "$prefix/share/applications"
grep -qx "application/x-vyl:vyl" "$prefix/share/mime/icons" || fail "the type has not our icon"
maps=$prefix/maps
mkdir -p "$maps"
cp "$prefix/share/vyl/demo-ridges.vyl" "$maps/ridges.vyl"
cp "$prefix/share/vyl/demo-lakes.vyl" "$maps/LAKES.VYL"
echo "not a map" > "$maps/notes.txt"
for f in ridges.vyl LAKES.VYL; do
  type=$(xdg-mime query filetype "$maps/$f")
  [ "$type" = application/x-vyl ] || fail "$f is of type \"$type\", not application/x-vyl"
done
type=$(xdg-mime query filetype "$maps/notes.txt")
[ "$type" != application/x-vyl ] || fail "a text file was taken for a map"
app=$(xdg-mime query default application/x-vyl)
[ "$app" = vyl.desktop ] || fail "maps open with \"$app\", not the viewer"

# The installed programs work from the installed demo map.
QT_QPA_PLATFORM=offscreen "$prefix/bin/vyl-render" "$prefix/share/vyl/demo-ridges.vyl" -o "$prefix/x.png" >/dev/null
"$prefix/bin/vyl-export" "$maps/ridges.vyl" --hotspots "$prefix/x.cup" >/dev/null
echo "installed and valid; .vyl files are application/x-vyl and open with vyl.desktop"
