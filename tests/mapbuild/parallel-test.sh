#!/usr/bin/env bash
# The README's batch recipe with GNU parallel: one partial per log, on this machine and through
# --sshloginfile (a login file naming only this machine, ":"), then one merge; the map must be
# the one that a single run builds, byte for byte. Skipped (77) where parallel is missing.
# Usage: parallel-test.sh VYL_BUILD IGC_DIR
set -eu
build=$(realpath "$1")
logs=$(realpath "$2")
command -v parallel >/dev/null || { echo "GNU parallel is not installed: skipped"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
mkdir logs parts
cp "$logs/napret.igc" "$logs/new_date_format.igc" logs/
cp logs/napret.igc logs/napret-again.igc
origin=46.2,12.8
export PATH=$(dirname "$build"):$PATH

vyl-build --quiet --origin $origin logs -o whole.vyl >/dev/null

# On this machine: every core runs one log at a time.
find logs -iname '*.igc' |
  parallel --will-cite vyl-build --quiet -j 1 --origin $origin --partial parts/{#}.vylp {} >/dev/null
vyl-build --merge parts/*.vylp -o local.vyl >/dev/null
cmp whole.vyl local.vyl

# Across machines: the logs go out, the partials come back.
echo : >nodes
find logs -iname '*.igc' |
  parallel --will-cite --sshloginfile nodes --transferfile {} --return {#}.vylp --cleanup \
    vyl-build --quiet -j 1 --origin $origin --partial {#}.vylp {} >/dev/null 2>&1
vyl-build --merge [0-9]*.vylp -o remote.vyl >/dev/null
cmp whole.vyl remote.vyl
echo "1 passed, 0 failed"
