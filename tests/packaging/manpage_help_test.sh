#!/usr/bin/env bash
# The options and environment variables that `board-server --help` prints are the ones its
# manual page documents, no more, no fewer. Both sides are read, neither is written down here.
# Usage: manpage_help_test.sh BOARD_SERVER MANUAL_PAGE(roff)
set -u
server=$1 page=$2
work=$(mktemp -d /tmp/board-manhelp.XXXXXX)
trap 'rm -rf "$work"' EXIT

# --help must not need a display (administrators read it over ssh).
env -u DISPLAY "$server" --help >"$work/help" 2>&1
rc=$?
[ $rc = 0 ] || { cat "$work/help"; echo "FAIL: board-server --help exited with $rc"; exit 1; }

# From --help: every long option (--word) anywhere; environment variables are the upper-case
# names that open a line in the part after the line that mentions the environment.
grep -oE '(^|[^[:alnum:]-])--[a-z][a-z0-9-]*' "$work/help" | sed 's/^[^-]*//' | sort -u >"$work/help.opts"
awk 'tolower($0) ~ /environment/ { env = 1; next }
     env && match($0, /^[[:space:]]*[A-Z][A-Z0-9_]+([[:space:]]|=|$)/) {
       name = substr($0, RSTART, RLENGTH); gsub(/[[:space:]=]/, "", name); print name }' \
  "$work/help" | sort -u >"$work/help.env"

# From the manual page: the tagged items of OPTIONS and ENVIRONMENT (.TP, then the tag line).
items() {
  awk -v want="$1" '
    /^\.SH/ { sub(/^\.SH[[:space:]]+/, ""); gsub(/"/, ""); section = $0; next }
    section == want && /^\.TP/ { tag = 1; next }
    section == want && tag { print; tag = 0 }' "$page" |
    sed -E 's/^\.[A-Z]+[[:space:]]*//; s/\\-/-/g; s/"//g; s/,/ /g'
}
items OPTIONS | grep -oE '(^|[[:space:]])--[a-z][a-z0-9-]*' | tr -d ' ' | sort -u >"$work/man.opts"
items ENVIRONMENT | tr ' ' '\n' | grep -E '^[A-Z][A-Z0-9_]+$' | sort -u >"$work/man.env"

status=0
for kind in opts env; do
  if [ ! -s "$work/help.$kind" ]; then
    echo "FAIL: found no $kind in board-server --help:"; cat "$work/help"; status=1; continue
  fi
  if ! diff -u --label "board-server --help ($kind)" --label "$(basename "$page") ($kind)" \
       "$work/help.$kind" "$work/man.$kind"; then
    echo "FAIL: the $kind of --help and of the manual page differ"
    status=1
  fi
done
[ $status = 0 ] && echo "--help and manual page agree: $(tr '\n' ' ' <"$work/help.opts")$(tr '\n' ' ' <"$work/help.env")"
exit $status
