#!/bin/sh
# The module over real SSH: an sshd of the test's own on a free port of 127.0.0.1 (its own
# host key, one authorized key), three inventory hosts on it, the playbook run twice:
# changed on all three, then on none. Skipped (status 77) where sshd cannot be started.
# Usage: run_ssh_tests.sh BUILD_DIR
set -eu
# Ansible refuses a standard input left non-blocking, as a test run beside this one may
# leave the one they share.
exec </dev/null
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
skip() { echo "SKIP: $1"; exit 77; }
command -v ansible-playbook >/dev/null || { echo "FAIL: no ansible-playbook (scripts/install-deps.sh installs ansible-core)"; exit 1; }
sshd=$(command -v sshd || echo /usr/sbin/sshd)
[ -x "$sshd" ] || skip "no sshd (scripts/install-deps.sh installs openssh-server)"
command -v ssh >/dev/null || skip "no ssh client (openssh-client)"

scratch=$(mktemp -d)
sshd_pid=""
stop() {
  # The server and every session it still has; then the scratch folder.
  if [ -n "$sshd_pid" ]; then
    kill -TERM -- "-$sshd_pid" 2>/dev/null || kill -TERM "$sshd_pid" 2>/dev/null || true
    while kill -0 "$sshd_pid" 2>/dev/null; do sleep 0.05; done
  fi
  rm -rf "$scratch"
}
trap stop EXIT
trap 'exit 1' INT TERM HUP

ssh-keygen -q -t ed25519 -N '' -f "$scratch/host_key" -C dornake-test-host
ssh-keygen -q -t ed25519 -N '' -f "$scratch/user_key" -C dornake-test-user
cp "$scratch/user_key.pub" "$scratch/authorized_keys"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user=$(id -un)
cat >"$scratch/sshd_config" <<CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $scratch/host_key
PidFile $scratch/sshd.pid
AuthorizedKeysFile $scratch/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers $user
StrictModes no
UsePAM no
Subsystem sftp internal-sftp
CONFIG
# sshd's privilege separation needs its empty folder.
[ -d /run/sshd ] || mkdir -p /run/sshd 2>/dev/null || true
"$sshd" -t -f "$scratch/sshd_config" >"$scratch/sshd.log" 2>&1 ||
  skip "sshd refuses its configuration: $(cat "$scratch/sshd.log")"
# In a process group of its own, so that stop() ends its sessions with it.
setsid "$sshd" -D -e -f "$scratch/sshd_config" >>"$scratch/sshd.log" 2>&1 &
sshd_pid=$!

printf '[127.0.0.1]:%s %s\n' "$port" "$(cut -d' ' -f1,2 "$scratch/host_key.pub")" >"$scratch/known_hosts"
ssh_options="-o UserKnownHostsFile=$scratch/known_hosts -o StrictHostKeyChecking=yes -o IdentitiesOnly=yes -o BatchMode=yes -o ControlMaster=no -o ControlPath=none"
# The server takes connections within the deadline, or the test is skipped.
deadline=$(($(date +%s) + 20))
until ssh $ssh_options -i "$scratch/user_key" -p "$port" "$user@127.0.0.1" true 2>"$scratch/ssh.log"; do
  kill -0 "$sshd_pid" 2>/dev/null || skip "sshd ended at start: $(cat "$scratch/sshd.log")"
  [ "$(date +%s)" -lt "$deadline" ] || skip "sshd takes no connection: $(cat "$scratch/ssh.log")"
  sleep 0.1
done

{
  echo '[shops]'
  number=0
  for shop in north south east; do
    number=$((number + 1))
    mkdir "$scratch/$shop"
    # Quoted: unquoted, the inventory makes a number of it, which the module refuses.
    echo "$shop ansible_host=127.0.0.1 shop_folder=$scratch/$shop first_invoice='0${number}001'"
  done
  echo '[shops:vars]'
  echo "ansible_port=$port"
  echo "ansible_user=$user"
  echo "ansible_ssh_private_key_file=$scratch/user_key"
  echo "ansible_python_interpreter=/usr/bin/python3"
  echo "program=$build/dornake-setup"
} >"$scratch/hosts"

export ANSIBLE_LIBRARY="$here/.." ANSIBLE_HOME="$scratch/ansible" ANSIBLE_LOCAL_TEMP="$scratch/ansible/tmp"
export ANSIBLE_REMOTE_TEMP="$scratch/ansible/remote" ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0
export ANSIBLE_STDOUT_CALLBACK=default ANSIBLE_SSH_ARGS="$ssh_options" ANSIBLE_HOST_KEY_CHECKING=1
export ANSIBLE_PIPELINING=0 ANSIBLE_FORKS=3

failures=0
run() {
  ansible-playbook -i "$scratch/hosts" "$here/shops.yml" >"$scratch/log" 2>&1 || true
  for shop in north south east; do
    grep -Eq "^$shop +: ok=1 +changed=$1 +unreachable=0 +failed=0" "$scratch/log" || return 1
  done
}
if run 1; then echo "PASS: the first run changes all three shops"; else
  failures=$((failures + 1)); echo "FAIL: the first run changes all three shops"; cat "$scratch/log"; fi
number=0
for shop in north south east; do
  number=$((number + 1))
  printf '"Smith, Jones & Co"\r\n\r\nBradenton\r\nFL 34208\r\n\r\n0%s001\r\n.07\r\n\r\n' "$number" >"$scratch/expected"
  if cmp -s "$scratch/expected" "$scratch/$shop/DORNAKE.CFG"; then echo "PASS: $shop holds its settings"; else
    failures=$((failures + 1)); echo "FAIL: $shop holds:"; od -c "$scratch/$shop/DORNAKE.CFG" 2>&1 | head; fi
done
if run 0; then echo "PASS: the second run changes none"; else
  failures=$((failures + 1)); echo "FAIL: the second run changes none"; cat "$scratch/log"; fi
[ "$failures" -eq 0 ]
