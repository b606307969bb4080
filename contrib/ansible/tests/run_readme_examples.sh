#!/bin/sh
# Every administrator's example of the README and of contrib/ansible, run as written: the
# README's command-line block, its ad-hoc commands, its inventory and playbook (checked, run,
# run again), example-playbook.yml, and the module's own EXAMPLES. Each README block follows
# a line "<!-- example: NAME -->". The shops are inventory hosts reached by
# ansible_connection=local; the paths they name (/srv/...) are rebased into a scratch root,
# one root per inventory host, as if each were its own machine.
# Usage: run_readme_examples.sh BUILD_DIR README SAMPLE_CFG
set -eu
exec </dev/null
here=$(cd "$(dirname "$0")" && pwd)
build=$1
readme=$2
sample=$3
command -v ansible-playbook >/dev/null || { echo "FAIL: no ansible-playbook (scripts/install-deps.sh installs ansible-core)"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM HUP
export ANSIBLE_LIBRARY="$here/.." ANSIBLE_HOME="$scratch/ansible" ANSIBLE_LOCAL_TEMP="$scratch/ansible/tmp"
export ANSIBLE_REMOTE_TEMP="$scratch/ansible/remote"
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_STDOUT_CALLBACK=default
export ANSIBLE_LOCALHOST_WARNING=0 ANSIBLE_INVENTORY_UNPARSED_WARNING=0 ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3
export PATH="$build:$PATH"
# The inventory's hosts are this machine.
local_hosts="-e ansible_connection=local -e ansible_python_interpreter=/usr/bin/python3"

failures=0
passes=0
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

# example NAME: the fenced block after the README's marker of that name.
example() {
  awk -v name="$1" '
    index($0, "<!-- example: " name " ") == 1 || $0 == "<!-- example: " name " -->" { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$readme"
}
# rebase ROOT: the text on standard input, its /srv/ within ROOT.
rebase() {
  sed "s#/srv/#$1/srv/#g"
}
# Each command of a block, comments off, alone on its line.
commands() {
  sed -e 's/[[:space:]]\{2,\}#.*$//' -e '/^[[:space:]]*$/d'
}
# recap HOST CHANGED: the last run's recap line for HOST says so, and nothing failed.
recap() {
  grep -Eq "^$1 +: ok=[0-9]+ +changed=$2 +unreachable=0 +failed=0" "$scratch/log"
}
for name in command-line ad-hoc inventory playbook playbook-runs; do
  [ -n "$(example "$name")" ] || { echo "FAIL: README has no example \"$name\""; exit 1; }
done

# The command line, on a shop whose DORNAKE.CFG is there already.
root="$scratch/cli"
mkdir -p "$root/srv/dornake" "$scratch/cli-work"
cp "$sample" "$root/srv/dornake/DORNAKE.CFG"
example command-line | rebase "$root" >"$scratch/command-line.sh"
result=ok
(cd "$scratch/cli-work" && sh -eu "$scratch/command-line.sh") >"$scratch/log" 2>&1 || result=bad
[ "$(tail -n 1 "$scratch/log")" = Venice ] || result=bad
[ -f "$root/srv/shop/DORNAKE.CFG" ] || result=bad
ls "$root/srv/dornake" | grep -q '^DORNAKE\.CFG\..*~$' || result=bad
check "the README's command-line block runs, every command with status 0" $result

# The ad-hoc commands, on a machine with no /srv/shop yet.
root="$scratch/adhoc"
example ad-hoc | rebase "$root" | commands >"$scratch/ad-hoc.sh"
result=ok
sh -eu "$scratch/ad-hoc.sh" >"$scratch/log" 2>&1 || result=bad
grep -q '^localhost | CHANGED' "$scratch/log" || result=bad
[ "$(dornake-setup -C "$root/srv/shop" --get city 2>&1)" = Venice ] || result=bad
check "the README's ad-hoc commands make the shop and its folder" $result

# The inventory and the playbook: checked, run, run again.
play="$scratch/play"
mkdir "$play"
example inventory >"$play/inventory.yml"
example playbook | sed 's#/srv/#'"$scratch"'/shops/{{ inventory_hostname }}/srv/#g' >"$play/shops.yml"
example playbook-runs | commands >"$scratch/runs"
[ "$(wc -l <"$scratch/runs")" -eq 2 ] || { echo "FAIL: the README's playbook runs are not two commands"; exit 1; }
hosts="north.example.com south.example.com east.example.com"
run_line() {
  (cd "$play" && eval "$(sed -n "$1p" "$scratch/runs") $local_hosts") >"$scratch/log" 2>&1
}
all_recaps() {
  for host in $hosts; do recap "$host" "$1" || return 1; done
}
result=ok
run_line 1 && all_recaps 1 || result=bad
[ ! -e "$scratch/shops" ] || result=bad
check "the README's playbook in check mode: changed in each shop, nothing made" $result
result=ok
run_line 2 && all_recaps 1 || result=bad
for pair in north.example.com:1001 south.example.com:2001 east.example.com:3001; do
  folder="$scratch/shops/${pair%%:*}/srv/dornake"
  [ "$(dornake-setup -C "$folder" --get first_invoice_number 2>&1)" = "${pair#*:}" ] || result=bad
  [ "$(stat -c %a "$folder/DORNAKE.CFG")" = 644 ] || result=bad
done
check "the README's playbook: changed in each shop, each with its own first invoice" $result
result=ok
run_line 2 && all_recaps 0 || result=bad
check "the README's playbook again: changed=0" $result

# What the README says of INI inventories: a quoted number is an integer there, a leading
# zero keeps a string.
printf '[shops]\nnorth.example.com first_invoice=%s\nsouth.example.com first_invoice=%s\n' "'1001'" "'01001'" >"$play/shops.ini"
result=ok
(cd "$play" && eval "ansible-playbook -i shops.ini shops.yml --check $local_hosts") >"$scratch/log" 2>&1 && result=bad
grep -Eq '^north.example.com +: .*failed=1' "$scratch/log" || result=bad
grep -q 'the value is an integer (1001)' "$scratch/log" || result=bad
recap south.example.com 1 || result=bad
check "an INI inventory turns '1001' into an integer, which the module refuses" $result

# example-playbook.yml, for the same inventory.
sed 's#/srv/#'"$scratch"'/example/{{ inventory_hostname }}/srv/#g' "$here/../example-playbook.yml" >"$play/example-playbook.yml"
result=ok
(cd "$play" && eval "ansible-playbook -i inventory.yml example-playbook.yml $local_hosts") >"$scratch/log" 2>&1 && all_recaps 1 || result=bad
(cd "$play" && eval "ansible-playbook -i inventory.yml example-playbook.yml $local_hosts") >"$scratch/log" 2>&1 && all_recaps 0 || result=bad
check "example-playbook.yml: changed, then changed=0" $result

# The module's EXAMPLES, as tasks of one play, on a machine with /srv/dornake.
root="$scratch/examples"
mkdir -p "$root/srv/dornake"
cp "$sample" "$root/srv/dornake/DORNAKE.CFG"
result=ok
ansible-doc -t module dornake_config --json >"$scratch/doc.json" 2>"$scratch/log" || result=bad
{ printf -- '- name: The module'"'"'s examples\n  hosts: localhost\n  gather_facts: false\n  tasks:\n'
  /usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["dornake_config"]["examples"])' "$scratch/doc.json" |
    sed 's/^/    /' | rebase "$root"; } >"$play/examples.yml"
ansible-playbook "$play/examples.yml" >"$scratch/log" 2>&1 && recap localhost 2 || result=bad
grep -q '"msg": ".06"' "$scratch/log" || result=bad
ansible-playbook "$play/examples.yml" >"$scratch/log" 2>&1 && recap localhost 0 || result=bad
check "the module's examples: changed, then changed=0" $result

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
