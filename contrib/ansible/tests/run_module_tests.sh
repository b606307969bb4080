#!/bin/sh
# The Ansible module against localhost with Debian's ansible-playbook and the built program:
# the settings playbook twice (changed, then not), then the behaviour playbook, folders and
# file arguments, validate.
# Usage: run_module_tests.sh BUILD_DIR SAMPLE_CFG
set -eu
# Ansible refuses a standard input left non-blocking, as a test run beside this one may
# leave the one they share.
exec </dev/null
here=$(cd "$(dirname "$0")" && pwd)
build=$1
sample=$2
command -v ansible-playbook >/dev/null || { echo "FAIL: no ansible-playbook (scripts/install-deps.sh installs ansible-core)"; exit 1; }

scratch=$(mktemp -d)
holder=""
# The lock holder, if one is left, then the scratch folder.
trap '[ -z "$holder" ] || { kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; }; rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM HUP
mkdir "$scratch/shop" "$scratch/ansible"
cp "$sample" "$scratch/shop/DORNAKE.CFG"
printf 'localhost ansible_connection=local ansible_python_interpreter=/usr/bin/python3\n' >"$scratch/hosts"

export ANSIBLE_LIBRARY="$here/.." ANSIBLE_HOME="$scratch/ansible" ANSIBLE_LOCAL_TEMP="$scratch/ansible/tmp"
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_STDOUT_CALLBACK=default
export ANSIBLE_LOCALHOST_WARNING=0 ANSIBLE_INVENTORY_UNPARSED_WARNING=0
# The module finds the program on PATH.
export PATH="$build:$PATH"

# The words of the failures the playbooks expect, as the program's own table has them.
words=${DORNAKE_FAILURE_WORDS:?the failure_words program of the build}
python3 -c 'import json, sys; print(json.dumps(dict(zip(["file_not_found", "input_past_end_of_file", "permission_denied"], sys.argv[1:]))))' \
  "$("$words" 53)" "$("$words" 62)" "$("$words" 70)" >"$scratch/words.json"

failures=0
passes=0
play() {
  ansible-playbook -i "$scratch/hosts" -e "folder=$scratch/shop" -e "@$scratch/words.json" \
    "$here/$1" >"$scratch/log" 2>&1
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

result=ok
{ ansible-doc -t module dornake_config --json >"$scratch/doc.json" &&
  ansible-doc -t module dornake_config >"$scratch/doc.txt" &&
  "$here/check_module_doc.py" "$scratch/doc.json" "$scratch/doc.txt"; } >"$scratch/log" 2>&1 || result=bad
check "ansible-doc shows every option whole" $result

# ansible-test's sanity checks that need nothing from the network, on the module laid out
# as in a collection; validate-modules (the documentation against the options the module declares) where
# python3-voluptuous is installed. Its one finding left: the module is MIT, not GPLv3.
collection="$scratch/ansible_collections/dornake/setup"
mkdir -p "$collection/plugins/modules"
cp "$here/../dornake_config.py" "$collection/plugins/modules/"
printf 'namespace: dornake\nname: setup\nversion: 1.2.0\nreadme: README.md\nauthors: [dornake-setup maintainers]\n' >"$collection/galaxy.yml"
: >"$collection/README.md"
result=ok
(cd "$collection" && HOME="$scratch" ansible-test sanity --local --python "$(python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')" \
  --test compile --test future-import-boilerplate --test metaclass-boilerplate --test shebang \
  --test line-endings --test no-smart-quotes --test use-compat-six --test use-argspec-type-path) >"$scratch/log" 2>&1 || result=bad
check "ansible-test sanity: boilerplate, shebang, compile" $result
validate=/usr/lib/python3/dist-packages/ansible_test/_util/controller/sanity/validate-modules
# Debian's Python, the one its ansible-core and python3-voluptuous are installed for.
if /usr/bin/python3 -c 'import voluptuous' 2>/dev/null && [ -f "$validate/validate.py" ]; then
  result=ok
  (cd "$collection" && PYTHONPATH="$validate:$scratch" /usr/bin/python3 "$validate/validate.py" --format json --arg-spec \
    --collection ansible_collections/dornake/setup --collection-version 1.2.0 plugins/modules/dornake_config.py) >"$scratch/validate.json" 2>"$scratch/log" || true
  python3 - "$scratch/validate.json" >>"$scratch/log" 2>&1 <<'PY' || result=bad
import json, sys
found = [(e['code'], e['msg']) for v in json.load(open(sys.argv[1])).values() for e in v['errors'] + v['warnings']]
found = [f for f in found if f[0] != 'missing-gplv3-license']
for code, msg in found: print(code, msg)
sys.exit(1 if found else 0)
PY
  check "validate-modules: the documentation matches the declared options" $result
else
  echo "SKIP: validate-modules (scripts/install-deps.sh installs python3-voluptuous)"
fi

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

result=ok; play refusals.yml && recap_changed 0 || result=bad
check "numbers, booleans and a line feed refused with the advice, nothing written" $result

mkdir "$scratch/new_shop"
result=ok
ansible-playbook -i "$scratch/hosts" -e "new_shop=$scratch/new_shop" -e "@$scratch/words.json" \
  "$here/provision.yml" >"$scratch/log" 2>&1 && recap_changed 3 || result=bad
check "create and backup" $result

mkdir "$scratch/shops"
result=ok
ansible-playbook -i "$scratch/hosts" -e "new_shop=$scratch/shops" -e "@$scratch/words.json" "$here/file_arguments.yml" >"$scratch/log" 2>&1 && recap_changed 5 || result=bad
check "create makes folders; owner, group and mode; validate with --check --file" $result

# hold_lock: another program (flock(1)) holds DORNAKE.CFG until let_go; returns once it does.
hold_lock() {
  rm -f "$scratch/release" && mkfifo "$scratch/release"
  flock -x "$scratch/shop/DORNAKE.CFG" sh -c 'read line <"$0"' "$scratch/release" &
  holder=$!
  deadline=$(($(date +%s) + 30))
  while flock -n -x "$scratch/shop/DORNAKE.CFG" true; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
let_go() {
  echo >"$scratch/release"
  wait "$holder" || true
  holder=""
}

cp "$scratch/shop/DORNAKE.CFG" "$scratch/before-lock"
result=ok
hold_lock && play locked.yml && recap_changed 0 || result=bad
[ -z "$holder" ] || let_go
check "a locked file: lock_timeout, the refusal, reading" $result
result=ok; cmp "$scratch/before-lock" "$scratch/shop/DORNAKE.CFG" >"$scratch/log" 2>&1 || result=bad
check "the locked file was left as it was" $result

result=ok
if hold_lock; then
  play lock_released.yml &
  playing=$!
  # Let go once the program waits for the lock (or after 30 s, when it may not yet).
  deadline=$(($(date +%s) + 30))
  until pgrep -f -- "--directory=$scratch/shop .*--wait=60" >/dev/null || [ "$(date +%s)" -ge "$deadline" ]; do sleep 0.05; done
  let_go
  wait "$playing" && recap_changed 1 || result=bad
else
  result=bad
fi
check "lock_timeout: a lock let go within the wait is waited for" $result

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
