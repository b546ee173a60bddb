#!/usr/bin/env bash
# Starts the real viewer in an X server and checks that its window shows an 800 x 450 client.
# Usage: xvfb-smoke.sh VYL PROBE SHOT.png
set -u
vyl=$1 probe=$2 shot=$3
if ! command -v xvfb-run >/dev/null; then echo "xvfb-run not installed"; exit 77; fi
export vyl probe shot
xvfb-run -a -s "-screen 0 1600x1300x24" bash -c '
  cd "$(mktemp -d)"
  "$vyl" & pid=$!
  status=1
  for _ in $(seq 1 100); do
    if "$probe" 800 450 "$shot"; then status=0; break; fi
    kill -0 $pid 2>/dev/null || { echo "the viewer exited"; break; }
    sleep 0.1
  done
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
  exit $status'
