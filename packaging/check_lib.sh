# Sourced by the packaging checks: a scratch folder removed at the end, the counting of
# checks, and the closing "N passed, N failed" line.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/dornake-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# What the checks run (lintian, cpack, dpkg-deb) keeps its temporary files here too.
mkdir "$scratch/tmp"
export TMPDIR="$scratch/tmp"
here=$(cd "$(dirname "$0")" && pwd)
passed=0
failed=0

pass() {
  printf 'ok %s\n' "$1"
  passed=$((passed + 1))
}

fail() {  # fail NAME WHY
  printf 'FAIL %s: %s\n' "$1" "$2"
  failed=$((failed + 1))
}

# sub_check SCRIPT ARGS...: another check of this folder, counted as one.
sub_check() {
  sub_status=0
  "$here/$@" || sub_status=$?
  if [ "$sub_status" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

# check_installed ROOT VERSION: the manual pages and the programs installed under ROOT
# (share/man/man1, bin) render and run.
check_installed() {
  for page in dornake-setup dornake-command; do
    sub_check check_manual_page.sh "$1/share/man/man1/$page.1.gz" "$2"
  done
  sub_check check_installed_program.sh "$1/bin" "$2"
}

# must NAME COMMAND...: a step the checks after it need; its failure ends the check.
must() {
  must_name=$1
  shift
  "$@" >"$scratch/$must_name.log" 2>&1 || {
    cat "$scratch/$must_name.log"
    fail "$must_name" "$* failed"
    finish
  }
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] && exit 0
  exit 1
}
