#!/bin/sh
# The release is named alike everywhere: NEWS.md's newest section is this version with its
# date, the manual pages carry both, the Debian changelog's top entry is this version of
# that day, and the Ansible module requires a released version no newer than this one.
# Usage: check_release.sh SOURCE_DIR VERSION
set -eu
. "$(dirname "$0")/check_lib.sh"

source=$1
version=$2
newest=$(grep -m 1 '^## ' "$source/NEWS.md" || true)
date=$(printf '%s\n' "$newest" | sed -n 's/^## [^ ]* (\([0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\))$/\1/p')
if [ "${newest#"## $version "}" != "$newest" ] && [ -n "$date" ]; then
  pass news_newest_section
else
  fail news_newest_section "NEWS.md's newest section is \"$newest\", not \"## $version (YYYY-MM-DD)\""
  finish
fi

for page in dornake-setup dornake-command; do
  heading=$(grep -m 1 '^\.TH' "$source/doc/$page.1")
  if printf '%s\n' "$heading" | grep -Fq "\"$date\" \"dornake-setup $version\""; then
    pass "manual_page_$page"
  else
    fail "manual_page_$page" "$heading: not \"$date\" \"dornake-setup $version\""
  fi
done

# The changelog's signature line in RFC 5322's form, its day the day of NEWS.
changelog=$source/debian/changelog
top=$(dpkg-parsechangelog -l "$changelog" -S Version)
day=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%Y-%m-%d)
if [ "$top" = "$version-1" ] && [ "$day" = "$date" ]; then
  pass debian_changelog
else
  fail debian_changelog "top entry $top of $day, expected $version-1 of $date"
fi

required=$(sed -n 's/^  - dornake-setup \([0-9.]*\) or later.*/\1/p' "$source/contrib/ansible/dornake_config.py")
if [ -n "$required" ] && grep -q "^## $required (" "$source/NEWS.md" &&
  dpkg --compare-versions "$required" le "$version"; then
  pass module_requirement
else
  fail module_requirement "the module requires \"$required\": no released version up to $version"
fi
# An option's version_added is a release too.
for added in $(sed -n 's/^ *version_added: "\(.*\)"$/\1/p' "$source/contrib/ansible/dornake_config.py"); do
  if grep -q "^## $added (" "$source/NEWS.md" && dpkg --compare-versions "$added" le "$version"; then
    pass "module_version_added_$added"
  else
    fail "module_version_added_$added" "no release $added up to $version in NEWS.md"
  fi
done
finish
