#!/usr/bin/env bash
# Nothing lost when the disk is full or a build is killed: on a small tmpfs mounted by the test
# (as root, or in a user namespace of its own), every kind of file the tools write (a map, a
# partial, a tile's map, a thermal list, a GeoTIFF, a PNG, hotspots, a mosaic) meets a full
# file system while an older one is there: the tool must end with exit status 1, the file's
# name and the system's reason, leave no temporary file, and keep the older file as it was.
# Then a build is killed at several moments: the map is the old one or the whole new one,
# never a part, and nothing else is left. Skipped (77) where no tmpfs can be mounted.
# Usage: full-disk-test.sh VYL_BUILD VYL_EXPORT IGC_DIR
set -u
build=$(realpath "$1")
export_=$(realpath "$2")
logs=$(realpath "$3")
if [ "$(id -u)" -ne 0 ] && [ -z "${VYL_IN_NAMESPACE:-}" ]; then
  VYL_IN_NAMESPACE=1 exec unshare -rm "$0" "$@" 2>/dev/null
  echo "skipped: not root, and no user namespace to mount a tmpfs in"
  exit 77
fi
tmp=$(mktemp -d)
disk=$tmp/disk
mkdir "$disk"
cleanup() {
  umount "$disk" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
mount -t tmpfs -o size=4m tmpfs "$disk" 2>/dev/null || {
  echo "skipped: cannot mount a tmpfs here"
  exit 77
}

failures=0
passed=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The older files, written where there is room: in $tmp/old, as the cases name them.
old=$tmp/old
mkdir -p "$old" "$tmp/logs"
cp "$logs"/*.igc "$tmp/logs/"
origin="--origin 41.59,12.96"
"$build" --quiet $origin "$logs/flight_with_middle_landing.igc" -o "$old/map.vyl" >/dev/null &&
  "$build" --quiet $origin --partial "$old/part.vylp" "$logs/flight_with_middle_landing.igc" >/dev/null &&
  "$build" --quiet --tiles "$old/tiles" "$logs/flight_with_middle_landing.igc" >/dev/null &&
  "$build" --quiet $origin "$logs/flight_with_middle_landing.igc" --thermals "$old/thermals.csv" -o "$old/x.vyl" >/dev/null &&
  "$export_" "$old/map.vyl" --geotiff "$old/map.tif" --png "$old/map.png" \
    --hotspots "$old/spots.cup" --min-time-info 1 --min-climb 0 >/dev/null &&
  "$export_" "$old/map.vyl" --geotiff-dir "$old/gis" --mosaic "$old/gis/all.vrt" >/dev/null ||
  fail "the older files could not be written"
tile=$(cd "$old/tiles" && ls)

# full NAME TARGET COMMAND...: TARGET (a file or a folder under the disk) holds the older
# version, the disk is filled, and COMMAND must fail as it should and leave TARGET as it was.
full() {
  local name=$1 target=$2
  shift 2
  find "$disk" -mindepth 1 -delete
  mkdir -p "$(dirname "$disk/$target")"
  cp -r "$old/$target" "$disk/$target"
  cat /dev/zero >"$disk/filler" 2>/dev/null
  local out status
  out=$("$@" 2>&1)
  status=$?
  [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1: $out"
  grep -q "$disk/" <<<"$out" && grep -qi "no space left on device" <<<"$out" ||
    fail "$name: the message lacks the file or the reason: $out"
  diff -r "$old/$target" "$disk/$target" >/dev/null || fail "$name: the older file changed"
  local left
  left=$(cd "$disk" && find . -type f ! -name filler ! -path "./$target" ! -path "./$target/*")
  [ -z "$left" ] || fail "$name: files left behind: $left"
  [ "$failures" -gt 0 ] || passed=$((passed + 1))
}

full "a map" map.vyl "$build" --quiet $origin "$logs/flight_with_middle_landing.igc" -o "$disk/map.vyl"
full "a partial" part.vylp "$build" --quiet $origin --partial "$disk/part.vylp" "$logs/flight_with_middle_landing.igc"
full "a tile's map" tiles "$build" --quiet --tiles "$disk/tiles" "$logs/flight_with_middle_landing.igc"
full "a thermal list" thermals.csv "$build" --quiet $origin "$logs/flight_with_middle_landing.igc" \
  --thermals "$disk/thermals.csv" -o "$tmp/y.vyl"
full "a GeoTIFF" map.tif "$export_" "$old/map.vyl" --geotiff "$disk/map.tif"
full "a PNG" map.png "$export_" "$old/map.vyl" --png "$disk/map.png"
full "hotspots" spots.cup "$export_" "$old/map.vyl" --hotspots "$disk/spots.cup" \
  --min-time-info 1 --min-climb 0
full "a mosaic" gis "$export_" "$old/map.vyl" --geotiff-dir "$disk/gis" --mosaic "$disk/gis/all.vrt"
[ -n "$tile" ] || fail "no tile's map to start from"

# A build killed at any moment: the map is the old one or the whole new one.
for copy in 1 2 3 4; do
  for f in "$logs"/*.igc; do cp "$f" "$tmp/logs/$copy-$(basename "$f")"; done
done
"$build" --quiet -j 1 $origin "$tmp/logs" -o "$tmp/new.vyl" >/dev/null || fail "the whole build"
find "$disk" -mindepth 1 -delete
for delay in 0.02 0.05 0.1 0.2 0.3 0.5 0.8; do
  cp "$old/map.vyl" "$disk/map.vyl"
  "$build" --quiet -j 1 $origin "$tmp/logs" -o "$disk/map.vyl" >/dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  cmp -s "$disk/map.vyl" "$old/map.vyl" || cmp -s "$disk/map.vyl" "$tmp/new.vyl" ||
    fail "killed after ${delay}s: the map is neither the old one nor the new one"
  left=$(cd "$disk" && find . -type f ! -path ./map.vyl)
  [ -z "$left" ] || fail "killed after ${delay}s: files left behind: $left"
done
[ "$failures" -gt 0 ] || passed=$((passed + 1))

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
