#!/usr/bin/env bash
# Starts the real viewer with a map on its command line in an X server and checks that the
# window shows an 800 x 450 client with the map drawn. Keeps the screenshot.
# Usage: xvfb-open-map.sh VYL PROBE VYL-SAMPLE SHOT.png
set -u
vyl=$1 probe=$2 sample=$3 shot=$4
if ! command -v xvfb-run >/dev/null; then echo "xvfb-run not installed"; exit 77; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$sample" --dir "$work" >/dev/null || { echo "vyl-sample failed"; exit 1; }
export vyl probe shot work
# Waits for the window as long as the viewer runs; the limit only ends a hang (a sanitizer
# build starts slowly).
xvfb-run -a -s "-screen 0 1600x1300x24" bash -c '
  cd "$work"
  "$vyl" "$work/demo-ridges.vyl" & pid=$!
  status=1
  while :; do
    if "$probe" 800 450 "$shot" map; then status=0; break; fi
    kill -0 $pid 2>/dev/null || { echo "the viewer exited"; break; }
    [ $SECONDS -lt 180 ] || { echo "no window after 180 s"; break; }
    sleep 0.2
  done
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
  exit $status'
