#!/bin/sh
# The Ansible module against localhost with Debian's ansible-playbook and the built program:
# the settings playbook twice (changed, then not), then the behaviour playbook.
# Usage: run_module_tests.sh BUILD_DIR SAMPLE_CFG
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1
sample=$2
command -v ansible-playbook >/dev/null || { echo "FAIL: no ansible-playbook (scripts/install-deps.sh installs ansible-core)"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/shop" "$scratch/ansible"
cp "$sample" "$scratch/shop/DORNAKE.CFG"
printf 'localhost ansible_connection=local ansible_python_interpreter=/usr/bin/python3\n' >"$scratch/hosts"

export ANSIBLE_LIBRARY="$here/.." ANSIBLE_HOME="$scratch/ansible" ANSIBLE_LOCAL_TEMP="$scratch/ansible/tmp"
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_STDOUT_CALLBACK=default
export ANSIBLE_LOCALHOST_WARNING=0 ANSIBLE_INVENTORY_UNPARSED_WARNING=0
# The module finds the program on PATH.
export PATH="$build:$PATH"

failures=0
passes=0
play() {
  ansible-playbook -i "$scratch/hosts" -e "folder=$scratch/shop" "$here/$1" >"$scratch/log" 2>&1
}
check() {
  if [ "$2" = ok ]; then
    passes=$((passes + 1))
    echo "PASS: $1"
  else
    failures=$((failures + 1))
    echo "FAIL: $1"
    cat "$scratch/log"
  fi
}
recap_changed() {
  grep -Eq "^localhost +: ok=[0-9]+ +changed=$1 +unreachable=0 +failed=0" "$scratch/log"
}

result=ok; ansible-doc -t module dornake_config >"$scratch/log" 2>&1 && grep -q 'tax_percent' "$scratch/log" || result=bad
check "the module's documentation reads" $result

result=ok; play apply.yml && recap_changed 1 || result=bad
check "the first run changes the file" $result

# Café Ñandú in code page 437; the name with a comma and the ZIP code with leading blanks
# in double quotes, the name with double quotes of its own as it is.
printf '"Smith, Jones & Co"\r\n1428 Tamiami Trail\r\nCaf\202 \245and\243\r\n"  FL 34208"\r\n(941) 555-0142\r\n1001\r\n.06\r\nSmith "Jr" & Sons\r\n' >"$scratch/expected"
result=ok; cmp "$scratch/expected" "$scratch/shop/DORNAKE.CFG" >"$scratch/log" 2>&1 || result=bad
check "the file holds the values" $result

touch -d '2001-09-09 01:46:40' "$scratch/shop/DORNAKE.CFG"
result=ok; play apply.yml && recap_changed 0 || result=bad
check "the second run changes nothing" $result
result=ok; [ "$(stat -c %Y "$scratch/shop/DORNAKE.CFG")" = 1000000000 ] || result=bad
check "the second run does not write the file" $result

result=ok; play behaviour.yml && recap_changed 1 || result=bad
check "check mode, diff mode, reading and failures" $result

# Another program's lock, held until the play is over.
cp "$scratch/shop/DORNAKE.CFG" "$scratch/before-lock"
# The holder is the sleep itself, so that killing it lets the lock go and leaves nothing.
(exec 9<>"$scratch/shop/DORNAKE.CFG" && flock -x 9 && exec sleep 300) &
holder=$!
trap 'kill $holder 2>/dev/null || true; wait $holder 2>/dev/null || true; rm -rf "$scratch"' EXIT
until [ -n "$(flock -n -x "$scratch/shop/DORNAKE.CFG" true 2>/dev/null || echo held)" ]; do :; done
result=ok; play locked.yml && recap_changed 0 || result=bad
check "a locked file: lock_timeout, the refusal, reading" $result
kill $holder 2>/dev/null; wait $holder 2>/dev/null || true
result=ok; cmp "$scratch/before-lock" "$scratch/shop/DORNAKE.CFG" >"$scratch/log" 2>&1 || result=bad
check "the locked file was left as it was" $result

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
