#!/usr/bin/env bash
# The README's recipe across machines, over ssh for real: an sshd of the test's own on 127.0.0.1
# (a free high port, a host key and a user key made for the test, public keys only) stands for a
# node; GNU parallel sends it each job's logs packed in a tar with rsync and gets a tiled
# partial back, the local machine (":") takes its share, and the merge must give the tiles a
# single run writes, byte for byte. Then the node fails: its first job killed midway, and in
# another run its sshd stopped during the run: with the recipe's retries the tiles are still
# the same; without them the merge, given the jobs' lists with --expect, refuses and names the
# logs that did not come back.
# The node is a folder of the test: the login's commands run there, with the build's vyl-build
# first on the PATH. Skipped (77) where parallel, ssh or rsync is missing or sshd cannot start.
# Usage: ssh-test.sh VYL_BUILD IGC_DIR
set -u
build=$(realpath "$1")
logs=$(realpath "$2")
skip() {
  echo "skipped: $*"
  exit 77
}
command -v parallel >/dev/null || skip "GNU parallel is not installed (Debian's parallel)"
command -v rsync >/dev/null || skip "rsync is not installed"
command -v ssh >/dev/null && command -v ssh-keygen >/dev/null ||
  skip "the ssh client is not installed (Debian's openssh-client)"
sshd=$(PATH=$PATH:/usr/sbin:/sbin command -v sshd) ||
  skip "sshd is not installed (Debian's openssh-server)"

tmp=$(mktemp -d)
sshd_pid=
made_privsep=false
cleanup() {
  if [ -n "$sshd_pid" ]; then
    kill "$sshd_pid" 2>/dev/null
    wait "$sshd_pid" 2>/dev/null
  fi
  if $made_privsep; then rmdir /run/sshd 2>/dev/null; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
cd "$tmp"
user=$(id -un)
# Run as root, sshd wants the folder it confines its unprivileged half to; the packaged service
# makes it at start, and the test removes it again when it made it.
if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then
  mkdir -m 0755 /run/sshd || skip "cannot make /run/sshd, which sshd needs when run as root"
  made_privsep=true
fi

ssh-keygen -q -t ed25519 -N '' -C vyl-test-host -f host_key || skip "ssh-keygen failed"
ssh-keygen -q -t ed25519 -N '' -C vyl-test-user -f user_key || skip "ssh-keygen failed"
cp user_key.pub authorized_keys
mkdir node home
# Every command of the login, rsync's too, runs in the node's folder with the build's vyl-build.
cat >sshd_config <<EOF
ListenAddress 127.0.0.1
HostKey $tmp/host_key
PidFile none
AuthorizedKeysFile $tmp/authorized_keys
# The keys lie under /tmp, which anybody may write to.
StrictModes no
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin prohibit-password
AllowUsers $user
AllowTcpForwarding no
X11Forwarding no
PrintMotd no
ForceCommand cd $tmp/node && HOME=$tmp/node PATH=$tmp/faults:$(dirname "$build"):/usr/local/bin:/usr/bin:/bin exec /bin/sh -c "\$SSH_ORIGINAL_COMMAND"
EOF
port=
for attempt in 1 2 3 4 5 6 7 8; do
  try=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
  # Bounded in time as well, should the test itself be killed before its cleanup.
  timeout 900 "$sshd" -D -e -f "$tmp/sshd_config" -p "$try" 2>sshd.log &
  sshd_pid=$!
  for _ in $(seq 100); do
    grep -q "Server listening on 127.0.0.1 port $try" sshd.log && break
    kill -0 "$sshd_pid" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q "Server listening on 127.0.0.1 port $try" sshd.log; then
    port=$try
    break
  fi
  kill "$sshd_pid" 2>/dev/null
  wait "$sshd_pid" 2>/dev/null
  sshd_pid=
  grep -q "Address already in use" sshd.log || break
done
[ -n "$port" ] || skip "sshd cannot start here: $(grep -v '^$' sshd.log | tail -n 3 | tr '\n' ' ')"
echo "$sshd_pid" >sshd.pid

# The node's vyl-build: the build's, unless the test armed a fault for the node's next job
# (the first job to take the arming file has it): "kill" kills the job midway, before its
# partial is written; "stop" stops the node's sshd as well, as a node that goes away does.
mkdir faults
cat >faults/vyl-build <<EOF
#!/bin/sh
if mv $tmp/armed $tmp/fired 2>/dev/null; then
  "$build" "\$@" & pid=\$!
  kill -9 \$pid
  wait \$pid 2>/dev/null
  grep -qx stop $tmp/fired && kill \$(cat $tmp/sshd.pid)
  exit 137
fi
exec "$build" "\$@"
EOF
chmod +x faults/vyl-build

cat >ssh_config <<EOF
Host vylnode
  HostName 127.0.0.1
  Port $port
  User $user
  IdentityFile $tmp/user_key
  IdentitiesOnly yes
  HostKeyAlias vylnode
  UserKnownHostsFile $tmp/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  PasswordAuthentication no
  LogLevel ERROR
EOF
echo "vylnode $(cut -d' ' -f1,2 host_key.pub)" >known_hosts
# The local parallel keeps its own files under this HOME, not the user's.
export HOME=$tmp/home
export PATH=$(dirname "$build"):$PATH

# An account that cannot log in (no shell, locked) is this machine's setup, not the recipe's.
login=$(ssh -F ssh_config vylnode true 2>&1) ||
  skip "cannot log in to the test's sshd as $user: $login $(grep -v '^$' sshd.log | tail -n 3 | tr '\n' ' ')"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
out=$(ssh -F ssh_config vylnode 'pwd; command -v vyl-build' 2>&1)
[ "$out" = "$tmp/node
$tmp/faults/vyl-build" ] || fail "the node's login runs in its folder with the build's vyl-build: \"$out\""
ssh-keygen -q -t ed25519 -N '' -f stranger_key
sed "s|$tmp/user_key|$tmp/stranger_key|" ssh_config >stranger_config
ssh -F stranger_config vylnode true 2>/dev/null && fail "a login with another key is refused"

# The README's recipe, two logs a job; the nodes file holds the login and ":". Run in a folder
# of its own; RETRIES "yes" for the recipe's retries (a failed job again on another machine,
# a job whose partial did not come back again), FAULT the node's fault (or none).
mkdir logs
cp "$logs"/*.igc logs/
cp logs/napret.igc logs/napret-again.igc
printf 'ssh -F %s vylnode\n:\n' "$tmp/ssh_config" >nodes
vyl-build --quiet --tiles direct logs >direct.log || fail "the direct build: $(cat direct.log)"
recipe() { # recipe FOLDER RETRIES FAULT
  mkdir "$1" && cd "$1" && ln -s ../logs logs && cp ../nodes .
  rm -f "$tmp/fired"
  [ "$3" = none ] || echo "$3" >"$tmp/armed"
  local retries=()
  [ "$2" = yes ] && retries=(--retries 3)
  run() { # JOBLOG: the jobs' tars on standard input
    parallel --will-cite "${retries[@]}" --joblog "$1" --sshloginfile nodes --transferfile {} \
      --return {.}.vylp --cleanup 'mkdir {.}.d && tar -xf {} -C {.}.d &&
        (cd {.}.d && vyl-build --quiet -j 1 --tiled --partial ../{.}.vylp .); s=$?; rm -rf {.}.d; exit $s'
  }
  find logs/ -iname '*.igc' | split -l 2 -d -a 5 - job-
  ls job-????? | parallel --will-cite tar -chf {}.tar -T {}
  ls job-?????.tar | run jobs.log >jobs.out 2>&1
  local status=$?
  # A node gone after its job ran but before its partial came back: parallel counts the job
  # done; the recipe runs every job whose partial is missing again.
  if [ "$2" = yes ]; then
    for j in job-?????; do [ -e "$j.vylp" ] || echo "$j.tar"; done | run again.log >>jobs.out 2>&1
    status=$?
  fi
  vyl-build --merge --tiles tiles job-?????.vylp $(printf -- '--expect %s ' job-?????) \
    >merge.log 2>&1
  local merged=$?
  cd "$tmp"
  return $((status != 0 || merged != 0))
}

recipe ok no none || fail "parallel or the merge: $(tail -n 20 ok/jobs.out ok/merge.log)"
diff -r direct ok/tiles >/dev/null || fail "the tiles from the nodes differ from the direct build"
[ "$(ls direct | wc -l)" -ge 2 ] || fail "the logs lie on several tiles"
# Both the node and this machine ran jobs, and the node was left clean.
awk -F'\t' 'NR > 1 { print $2 }' ok/jobs.log | sort -u >hosts
grep -q vylnode hosts || fail "no job ran on the node: $(cat ok/jobs.log)"
grep -qx : hosts || fail "no job ran on this machine: $(cat ok/jobs.log)"
[ -z "$(find node -type f)" ] || fail "files left on the node: $(find node -type f)"
# The partials came back over the link: as many as there were jobs.
jobs=$(ls ok/job-?????.tar | wc -l)
[ "$jobs" -ge 3 ] && [ "$(ls ok/job-?????.vylp | wc -l)" -eq "$jobs" ] &&
  [ "$(awk 'NR > 1' ok/jobs.log | wc -l)" -eq "$jobs" ] ||
  fail "a partial per job: $(ls ok/*.vylp) against $(cat ok/jobs.log)"

# The node's first job killed midway: retried on the other machine, nothing lost.
recipe retried yes kill || fail "with retries, a killed job: $(tail -n 20 retried/jobs.out retried/merge.log)"
[ -e fired ] || fail "the node's fault did not fire: $(cat retried/jobs.log)"
diff -r direct retried/tiles >/dev/null || fail "with retries, the tiles differ from the direct build"
# Without retries the killed job's logs are missing, and the merge says which.
recipe lost no kill && fail "without retries, a killed job went unnoticed"
grep -q "in no partial map" lost/merge.log && grep -q "logs/" lost/merge.log &&
  grep -q "job-0000" lost/merge.log || fail "the merge does not name the lost logs: $(cat lost/merge.log)"
[ -d lost/tiles ] && fail "a merge that lacks logs wrote tiles"
# The node's sshd stopped during the run: its jobs go to this machine.
recipe gone yes stop || fail "with retries, a node gone: $(tail -n 20 gone/jobs.out gone/merge.log)"
kill -0 "$sshd_pid" 2>/dev/null && fail "the node's sshd was not stopped"
diff -r direct gone/tiles >/dev/null || fail "with the node gone, the tiles differ from the direct build"

if [ "$failures" -eq 0 ]; then echo "4 passed, 0 failed"; else echo "$failures failed"; fi
[ "$failures" -eq 0 ]
