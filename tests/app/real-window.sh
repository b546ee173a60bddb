#!/usr/bin/env bash
# Runs a test program that needs a real X server inside a fresh Xvfb with room for the
# largest window. Usage: real-window.sh PROGRAM [ARGS...]
set -u
if ! command -v xvfb-run >/dev/null; then echo "xvfb-run not installed"; exit 77; fi
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1600x1300x24" "$@"
