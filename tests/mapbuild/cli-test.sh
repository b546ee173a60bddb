#!/usr/bin/env bash
# vyl-build as a user meets it: exit codes and messages for bad options and inputs, an
# existing map left alone when none could be built, and the same map from one run as from
# partials merged.
# Usage: cli-test.sh VYL_BUILD IGC_DIR
set -u
build=$1
logs=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
passed=0

# expect STATUS TEXT -- COMMAND...: the command exits with STATUS and its output holds TEXT.
expect() {
  local status=$1 text=$2
  shift 3
  local out
  out=$("$@" 2>&1)
  local got=$?
  if [ "$got" -ne "$status" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: $* -> exit $got (want $status), output lacks \"$text\":"
    echo "$out" | head -20
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

check() { # check DESCRIPTION CONDITION...
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

napret=$logs/napret.igc
short=$logs/new_date_format.igc
middle=$logs/flight_with_middle_landing.igc
nz=$logs/new_zealand.igc

expect 0 "Usage:" -- "$build" --help
expect 2 "no flight logs given" -- "$build" -o "$tmp/m.vyl"
expect 2 "give the map to write" -- "$build" "$napret"
expect 2 "unknown option --bogus" -- "$build" --bogus "$napret" -o "$tmp/m.vyl"
expect 2 "--origin must look like LAT,LON" -- "$build" --origin 46.2 "$napret" -o "$tmp/m.vyl"
expect 2 "--origin must be a latitude north from 0 to 90" -- "$build" --origin -38.6,176.1 "$nz" -o "$tmp/m.vyl"
expect 2 "from 1 to 1024" -- "$build" -j 0 "$napret" -o "$tmp/m.vyl"
expect 2 "--polar \"1,2\"" -- "$build" --polar 1,2 "$napret" -o "$tmp/m.vyl"
expect 2 "no polar of that name" -- "$build" --polar "LS 9" "$napret" -o "$tmp/m.vyl"
expect 0 "Paraglider EN-B" -- "$build" --list-polars
expect 2 "--partial needs --origin" -- "$build" --partial "$tmp/p.vylp" "$napret"
expect 2 "give one of" -- "$build" --partial "$tmp/p.vylp" --origin 46,12 "$napret" -o "$tmp/m.vyl"
expect 2 "-o needs a value" -- "$build" "$napret" -o
check "no map after bad options" test ! -e "$tmp/m.vyl"

# Nothing to build from: an existing map stays as it was.
echo keep >"$tmp/keep.vyl"
expect 1 "south of the equator" -- "$build" --quiet "$nz" -o "$tmp/keep.vyl"
expect 1 "missing.cup" -- "$build" --quiet --airports "$tmp/missing.cup" "$napret" -o "$tmp/keep.vyl"
expect 1 "no flight logs (*.igc, *.gpx)" -- "$build" --quiet "$tmp" -o "$tmp/keep.vyl"
# Files named as logs that hold no fix: said so, not blamed on the equator.
mkdir "$tmp/notlogs"
echo "not a log" >"$tmp/notlogs/a.igc"
cp "$logs/LICENSE" "$tmp/notlogs/b.IGC"
expect 1 "no map written: none of the 2 files given holds a flight log's fixes" -- \
  "$build" --quiet "$tmp/notlogs" -o "$tmp/keep.vyl"
rm -r "$tmp/notlogs"
# An output that cannot be written is said before any log is read, with the right reason.
expect 1 "the map $tmp cannot be written: it is a folder" -- "$build" --quiet "$napret" -o "$tmp"
expect 1 "$tmp/keep.vyl is a file, not a folder" -- \
  "$build" --quiet "$napret" -o "$tmp/keep.vyl/sub/x.vyl"
expect 1 "the folder $tmp/nowhere does not exist" -- \
  "$build" --quiet "$napret" --thermals "$tmp/nowhere/t.csv" -o "$tmp/x.vyl"
check "existing map untouched" test "$(cat "$tmp/keep.vyl")" = keep
check "no temporary file left" test "$(ls "$tmp")" = keep.vyl

# A map with a problem log beside a good one: written, and the summary names both.
printf 'name,code,country,lat,lon,elev,style\n"Feltre, Arsie",FEL,IT,4601.500N,01156.800E,270m,5\n' \
  >"$tmp/a.cup"
expect 0 "LICENSE: no flight used" -- "$build" --quiet -j 2 --airports "$tmp/a.cup" \
  --thermals "$tmp/t.csv" "$napret" "$logs/LICENSE" -o "$tmp/m.vyl"
check "no progress bar off a terminal" test -z "$("$build" -j 1 "$napret" -o "$tmp/plain.vyl" 2>&1 >/dev/null)"
check "map size" test "$(stat -c %s "$tmp/m.vyl")" -eq 1441000
check "airport flag set" test "$(head -c 1 "$tmp/m.vyl")" = 1
check "thermal list header" test "$(head -n 1 "$tmp/t.csv")" = \
  "file,flight,start_utc,duration_s,lat,lon,climb_ms,gain_m"
check "thermal rows" grep -qE "^$napret,1,20[0-9-]+T[0-9:]+Z,[0-9]+,4[0-9]\.[0-9]{6},1[0-9]\.[0-9]{6}," "$tmp/t.csv"

# Polars: without --polar the log's type (here one the table does not know) leaves the kind of
# aircraft to its flight, a paraglider's, and the summary says so; a polar given by name makes
# another map.
expect 0 "aircraft: 1 paraglider (by flight)" -- \
  "$build" --quiet --origin 46.2,12.8 "$napret" -o "$tmp/by-type.vyl"
expect 0 "polar: LS 8, 70 km/h 0.51 m/s" -- \
  "$build" --quiet --origin 46.2,12.8 --polar "ls 8" "$napret" -o "$tmp/ls8.vyl"
check "another polar, another map" \
  test "$(tail -c 1440000 "$tmp/by-type.vyl" | md5sum)" != "$(tail -c 1440000 "$tmp/ls8.vyl" | md5sum)"
check "information text names the polar setting" grep -qa "Polar by aircraft type or flight (default 80 km/h" \
  "$tmp/by-type.vyl"

# One run against the merge of one partial per log (one log given twice), byte for byte.
origin=--origin=46.2,12.8
expect 0 "map written" -- "$build" --quiet $origin "$napret" "$short" "$middle" "$short" \
  -o "$tmp/whole.vyl"
i=0
for log in "$napret" "$short" "$middle" "$short"; do
  i=$((i + 1))
  expect 0 "partial map written" -- "$build" --quiet -j 1 $origin --partial "$tmp/$i.vylp" "$log"
done
expect 0 "counted once already" -- "$build" --merge "$tmp/4.vylp" "$tmp/2.vylp" "$tmp/1.vylp" \
  "$tmp/3.vylp" -o "$tmp/merged.vyl"
check "merge equals the whole" cmp -s "$tmp/whole.vyl" "$tmp/merged.vyl"
# A merge of merges (a partial of partials) gives the same map too.
expect 0 "partial map written" -- "$build" --merge "$tmp/1.vylp" "$tmp/2.vylp" --partial "$tmp/12.vylp"
expect 0 "map written" -- "$build" --merge "$tmp/3.vylp" "$tmp/12.vylp" -o "$tmp/tree.vyl"
check "tree merge equals the whole" cmp -s "$tmp/whole.vyl" "$tmp/tree.vyl"
# Every log accounted for: lists of the logs the jobs were given, and partials naming theirs
# (merges of merges too), used or not.
printf '%s\n' "$napret" "$short" >"$tmp/job-1"
printf '%s\n' "${middle%/*}//${middle##*/}" "$nz" >"$tmp/job-2"
expect 0 "map written" -- "$build" --merge "$tmp/12.vylp" "$tmp/3.vylp" --expect "$tmp/job-1" \
  -o "$tmp/expected.vyl"
expect 1 "1 log is in no partial map (its job did not come back, or its partial is not given): $nz ($tmp/job-2); run the jobs of $tmp/job-2 again" -- \
  "$build" --merge "$tmp/12.vylp" "$tmp/3.vylp" --expect "$tmp/job-1" --expect "$tmp/job-2" \
  -o "$tmp/refused.vyl"
check "no map from a merge that lacks logs" test ! -e "$tmp/refused.vyl"
expect 1 "$tmp/job-3" -- "$build" --merge "$tmp/1.vylp" --expect "$tmp/job-3" -o "$tmp/refused.vyl"
expect 2 "--expect goes with --merge" -- "$build" --expect "$tmp/job-1" "$napret" -o "$tmp/refused.vyl"

# Without --origin: partials built around the centre the summary names give the same map.
out=$("$build" --quiet "$napret" "$short" -o "$tmp/auto.vyl")
centre=$(sed -n 's/^  centre: \([0-9.]*,[0-9.]*\),.*/\1/p' <<<"$out")
check "centre named" test -n "$centre"
expect 0 "partial map written" -- "$build" --quiet --origin "$centre" --partial "$tmp/a1.vylp" "$napret"
expect 0 "partial map written" -- "$build" --quiet --origin "$centre" --partial "$tmp/a2.vylp" "$short"
expect 0 "map written" -- "$build" --merge "$tmp/a2.vylp" "$tmp/a1.vylp" -o "$tmp/auto-merged.vyl"
check "merge around the chosen centre equals the whole" cmp -s "$tmp/auto.vyl" "$tmp/auto-merged.vyl"

# Partials that do not belong together, or are no partials.
expect 0 "partial map written" -- "$build" --quiet --origin 47.5,13 --partial "$tmp/far.vylp" "$napret"
expect 1 "partials of different origins cannot be merged" -- \
  "$build" --merge "$tmp/1.vylp" "$tmp/far.vylp" -o "$tmp/x.vyl"
expect 0 "partial map written" -- "$build" --quiet $origin --polar 90,0.7,130,1.1,170,2.0 \
  --partial "$tmp/polar.vylp" "$napret"
expect 1 "$tmp/polar.vylp: built with another polar setting" -- \
  "$build" --merge "$tmp/1.vylp" "$tmp/polar.vylp" -o "$tmp/x.vyl"
# The default polar given for every log is another setting than the polar by aircraft.
expect 0 "partial map written" -- "$build" --quiet $origin --polar 80,0.63,120,1.0,160,1.8 \
  --partial "$tmp/default.vylp" "$napret"
expect 1 "than $tmp/1.vylp (by aircraft type or flight" -- \
  "$build" --merge "$tmp/1.vylp" "$tmp/default.vylp" -o "$tmp/x.vyl"
# A time filter goes into the partial and the map's information text; partials of another
# filter do not merge.
expect 0 "time filter (Apr)" -- "$build" --quiet $origin --months 4 "$napret" "$middle" \
  -o "$tmp/april.vyl"
check "the filter in the information text" grep -qa "Apr. Polar by aircraft type or flight" "$tmp/april.vyl"
expect 0 "partial map written" -- "$build" --quiet $origin --months 4 --partial "$tmp/s1.vylp" "$napret"
expect 0 "partial map written" -- "$build" --quiet $origin --months 4 --partial "$tmp/s2.vylp" "$middle"
expect 0 "map written" -- "$build" --merge "$tmp/s2.vylp" "$tmp/s1.vylp" -o "$tmp/april-merged.vyl"
check "filtered merge equals the filtered whole" cmp -s "$tmp/april.vyl" "$tmp/april-merged.vyl"
expect 1 "built with no time filter, $tmp/s1.vylp with time filter Apr" -- \
  "$build" --merge "$tmp/s1.vylp" "$tmp/1.vylp" -o "$tmp/x.vyl"
expect 2 "--months \"13-2\"" -- "$build" --months 13-2 "$napret" -o "$tmp/x.vyl"
# Trigger points need a terrain model, and a model that cannot be used is named with the
# reason. They go into the information text and the partial; partials with and without them
# do not merge, and partials with them merge to the whole.
expect 2 "--trigger-points needs a terrain model" -- "$build" --trigger-points "$napret" \
  -o "$tmp/x.vyl"
expect 1 "$tmp/none.tif: cannot be used as a terrain model: No such file or directory" -- \
  "$build" --quiet --terrain "$tmp/none.tif" "$napret" -o "$tmp/x.vyl"
expect 1 "$tmp/a.cup: cannot be used as a terrain model: " -- \
  "$build" --quiet --terrain "$tmp/a.cup" "$napret" -o "$tmp/x.vyl"
expect 2 "--merge takes the trigger points" -- "$build" --merge --terrain "$tmp/a.cup" \
  "$tmp/1.vylp" -o "$tmp/x.vyl"
if command -v gdal_translate >/dev/null; then
  # A plane rising to the east over the logs' region, 0.01 degrees a pixel.
  { printf 'ncols 300\nnrows 200\nxllcorner 11.5\nyllcorner 45\ncellsize 0.01\n'
    for _ in $(seq 200); do seq -s ' ' 100 5 1595; done; } >"$tmp/dem.asc"
  gdal_translate -q -a_srs EPSG:4326 "$tmp/dem.asc" "$tmp/dem.tif"
  expect 0 "trigger points (dem.tif): " -- "$build" --quiet $origin --terrain "$tmp/dem.tif" \
    --trigger-points "$napret" "$short" -o "$tmp/trig.vyl"
  check "trigger points in the information text" grep -qa ", trigger points (dem.tif). Polar" \
    "$tmp/trig.vyl"
  check "trigger points move climbs" \
    test "$(tail -c 1440000 "$tmp/trig.vyl" | md5sum)" != "$(tail -c 1440000 "$tmp/whole.vyl" | md5sum)"
  for log in napret short; do
    expect 0 "partial map written" -- "$build" --quiet $origin --terrain "$tmp/dem.tif" \
      --trigger-points --partial "$tmp/moved-$log.vylp" "${!log}"
  done
  expect 0 "map written" -- "$build" --merge "$tmp/moved-short.vylp" "$tmp/moved-napret.vylp" \
    -o "$tmp/trig-merged.vyl"
  check "merge with trigger points equals the whole" cmp -s "$tmp/trig.vyl" "$tmp/trig-merged.vyl"
  expect 1 "$tmp/moved-napret.vylp: built with trigger points (dem.tif), $tmp/1.vylp with thermals where flown" -- \
    "$build" --merge "$tmp/1.vylp" "$tmp/moved-napret.vylp" -o "$tmp/x.vyl"
  expect 0 "thermals listed" -- "$build" --quiet $origin --terrain "$tmp/dem.tif" "$napret" \
    --thermals "$tmp/agl.csv" -o "$tmp/agl.vyl"
  check "heights above the ground listed" test "$(head -n 1 "$tmp/agl.csv")" = \
    "file,flight,start_utc,duration_s,lat,lon,climb_ms,gain_m,trigger_lat,trigger_lon,base_agl_m,top_agl_m"
  check "thermal rows with their trigger point and heights" \
    grep -qE ",4[0-9]\.[0-9]{6},1[0-9]\.[0-9]{6},-?[0-9]+,-?[0-9]+$" "$tmp/agl.csv"
else
  echo "gdal_translate missing: the trigger-point cases with a terrain model are skipped"
fi
# Tiles: each tile's map is the map of its centre; tiled partials of single logs, merged,
# give the same tiles.
expect 0 "tile maps written in $tmp/tiles" -- "$build" --quiet --tiles "$tmp/tiles" "$logs"
tiles=0
while read -r name centre; do
  tiles=$((tiles + 1))
  expect 0 "map written" -- "$build" --quiet --origin "$centre" "$logs" -o "$tmp/centre.vyl"
  check "$name is the map of its centre" cmp -s "$tmp/tiles/$name.vyl" "$tmp/centre.vyl"
done < <("$build" --quiet --tiles "$tmp/tiles2" "$logs" |
  sed -n 's/^  \(tile-[0-9-]*\): .*, centre \([0-9.,]*\)$/\1 \2/p')
check "several tiles" test "$tiles" -ge 2
i=0
for log in "$logs"/*.igc; do
  i=$((i + 1))
  expect 0 "partial map written" -- "$build" --quiet --tiled --partial "$tmp/t$i.vylp" "$log"
  [ "$log" = "$nz" ] && south=$tmp/t$i.vylp
done
ls "$logs"/*.igc >"$tmp/all-logs"
expect 0 "tile maps written" -- "$build" --merge --tiles "$tmp/tiles-merged" "$tmp"/t*.vylp \
  --expect "$tmp/all-logs"
check "merged tiles equal the tiles" diff -r "$tmp/tiles" "$tmp/tiles-merged"
# A job whose logs touch no tile (a flight south of the equator) still names them.
check "a partial naming the logs of no tile" test -s "$south"
mv "$south" "$tmp/south.vylp"
expect 1 "$nz ($tmp/all-logs)" -- "$build" --merge --tiles "$tmp/tiles-refused" "$tmp"/t*.vylp \
  --expect "$tmp/all-logs"
mv "$tmp/south.vylp" "$south"
expect 0 "partial map written: $tmp/all-tiles.vylp ($tiles tiles)" -- \
  "$build" --quiet --tiled --partial "$tmp/all-tiles.vylp" "$logs"
expect 1 "merge it with --tiles" -- "$build" --merge "$tmp/all-tiles.vylp" -o "$tmp/x.vyl"
expect 1 "no tile's" -- "$build" --merge --tiles "$tmp/x" "$tmp/1.vylp"
expect 2 "not by --origin" -- "$build" --tiles "$tmp/x" $origin "$napret"

cp "$tmp/1.vylp" "$tmp/v9.vylp"
printf '\x09' | dd of="$tmp/v9.vylp" bs=1 seek=8 conv=notrunc status=none
expect 1 "version 9" -- "$build" --merge "$tmp/1.vylp" "$tmp/v9.vylp" -o "$tmp/x.vyl"
expect 1 "not a partial map" -- "$build" --merge "$tmp/whole.vyl" -o "$tmp/x.vyl"
expect 2 "--merge takes the origin" -- "$build" --merge $origin "$tmp/1.vylp" -o "$tmp/x.vyl"
check "no map from a refused merge" test ! -e "$tmp/x.vyl"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
