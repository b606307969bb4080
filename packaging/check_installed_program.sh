#!/bin/sh
# Runs an installed dornake-setup from BIN_DIR with its keys in a file, without a
# terminal, as a script would: each case starts it in a fresh folder and checks its exit
# status, what it wrote, the settings file, and what reached the print spooler (a fake
# `lp` first on PATH that records its arguments and the file it was given), and that
# the installed stand-in interpreter gives its version.
# Usage: check_installed_program.sh BIN_DIR VERSION
set -eu
. "$(dirname "$0")/check_lib.sh"

bin_dir=$1
version=$2
# The words of the failure expected, as the program's own table has them.
file_not_found=$("${DORNAKE_FAILURE_WORDS:?the failure_words program of the build}" 53)
examples=$bin_dir/../share/doc/dornake-setup/examples

mkdir "$scratch/spooler"
cat >"$scratch/spooler/lp" <<'EOF'
#!/bin/sh
printf '%s\n' "$@" >"$SPOOLER_RECORD.args"
cat -- "$1" >"$SPOOLER_RECORD.data"
EOF
chmod +x "$scratch/spooler/lp"
# An interpreter of one's own, named by COMSPEC: records the arguments it was started with.
cat >"$scratch/spooler/interpreter" <<'EOF'
#!/bin/sh
printf '%s\n' "$@" >"$SPOOLER_RECORD.interpreter"
EOF
chmod +x "$scratch/spooler/interpreter"
# The same program reached through a symbolic link from another folder: the stand-in
# interpreter is still the one beside the real file.
mkdir "$scratch/linked"
ln -s "$(cd "$bin_dir" && pwd)/dornake-setup" "$scratch/linked/dornake-setup"

enter=$(printf '\r')
enter8="$enter$enter$enter$enter$enter$enter$enter$enter"

begin_case() {
  case_name=$1
  case_keys=
  case_why=
}

case_fail() {
  case_why="$case_why${case_why:+; }$*"
}

end_case() {
  if [ -z "$case_why" ]; then
    pass "$case_name"
  else
    fail "$case_name" "$case_why"
    printf '   (keys:%s)\n' "$(printf '%s' "$case_keys" | od -An -c | tr -s ' ')"
  fi
}

# run PROGRAM CONFIG KEYS STATUS OUTPUT COMSPEC
#   CONFIG: "sample" (the installed example files) or "none" (an empty folder)
#   OUTPUT: text the standard output must hold ("" for no output at all, "-" for any:
#           the stand-in interpreter says in its own words how the printing went)
#   COMSPEC: "unset", or the interpreter it names
# The case's folder is $scratch/$case_name; the spooler records $scratch/$case_name.*.
run() {
  program=$1 config=$2 case_keys=$3 want_status=$4 want_output=$5 comspec=$6
  folder="$scratch/$case_name"
  mkdir "$folder"
  if [ "$config" = sample ]; then
    cp "$examples/DORNAKE.CFG" "$examples/DORNAKE2.DOC" "$folder/"
  fi
  printf '%s' "$case_keys" >"$folder.keys"
  status=0
  # setsid: no controlling terminal, so the program can't draw on the one ctest runs in.
  (
    cd "$folder"
    if [ "$comspec" = unset ]; then unset COMSPEC; else export COMSPEC="$comspec"; fi
    SPOOLER_RECORD="$folder" PATH="$scratch/spooler:/usr/bin:/bin" \
      exec setsid -w "$program" <"$folder.keys" >"$folder.out" 2>&1
  ) || status=$?
  [ "$status" -eq "$want_status" ] || case_fail "exit status $status, expected $want_status"
  if [ "$want_output" = - ]; then
    :
  elif [ -z "$want_output" ]; then
    [ ! -s "$folder.out" ] || case_fail "unexpected output: $(cat "$folder.out")"
  else
    grep -qF -- "$want_output" "$folder.out" ||
      case_fail "output lacks \"$want_output\": $(cat "$folder.out")"
  fi
}

expect_file() {  # expect_file WHAT FILE EXPECTED_FILE
  cmp -s "$2" "$3" || case_fail "$1 ($2) differs from $3"
}

expect_missing() {  # expect_missing WHAT FILE
  [ ! -e "$2" ] || case_fail "$1 exists: $2"
}

printf 'DORNAKE2.DOC\n' >"$scratch/want.args"
printf '/C\nCOPY\nDORNAKE2.DOC\nLPT1:\n' >"$scratch/want.interpreter"
sed '7s/.*/.06\r/' "$examples/DORNAKE.CFG" >"$scratch/want.cfg"

# Keep every setting, save, print through the installed stand-in.
begin_case prints_with_stand_in
run "$bin_dir/dornake-setup" sample "${enter8}YY" 0 - unset
expect_file "the spooler's arguments" "$folder.args" "$scratch/want.args"
expect_file "the printed manual" "$folder.data" "$examples/DORNAKE2.DOC"
expect_file "the saved settings" "$folder/DORNAKE.CFG" "$examples/DORNAKE.CFG"
end_case

begin_case prints_through_link
run "$scratch/linked/dornake-setup" sample "${enter8}YY" 0 - unset
expect_file "the printed manual" "$folder.data" "$examples/DORNAKE2.DOC"
end_case

# COMSPEC names the interpreter; the stand-in is not used then.
begin_case prints_with_comspec
run "$bin_dir/dornake-setup" sample "${enter8}YY" 0 "" "$scratch/spooler/interpreter"
expect_file "the interpreter's arguments" "$folder.interpreter" "$scratch/want.interpreter"
expect_missing "a spooler record" "$folder.args"
end_case

# Change setting 7 by its number, save, don't print.
begin_case changes_setting_7
run "$bin_dir/dornake-setup" sample "${enter8}N7.06${enter}YN" 0 "" unset
expect_file "the saved settings" "$folder/DORNAKE.CFG" "$scratch/want.cfg"
expect_missing "a spooler record" "$folder.args"
end_case

begin_case reports_missing_file
run "$bin_dir/dornake-setup" none "" 1 "$file_not_found in module DRN3SET  at address " unset
expect_missing "DORNAKE.CFG" "$folder/DORNAKE.CFG"
end_case

got=$("$bin_dir/dornake-command" --version)
if [ "$got" = "dornake-command $version" ]; then
  pass command_version
else
  fail command_version "dornake-command --version wrote \"$got\""
fi

finish
