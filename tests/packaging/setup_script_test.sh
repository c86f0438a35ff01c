#!/usr/bin/env bash
# The package's set-up (postinst configure, also run by a root `cmake --install`) and its purge,
# run as root against a scratch root (DPKG_ROOT), with a hostile user's links and FIFOs planted
# under every name the scripts use inside the world-writable Config folder. Nothing outside the
# folder may change, no step may hang on a FIFO, and a missing configuration still arrives as a
# regular file of mode 0666 with the default contents.
# Usage: setup_script_test.sh POSTINST_TEMPLATE POSTRM_TEMPLATE
set -u
[ "$(id -u)" = 0 ] || { echo "needs root"; exit 77; }
postinst_in=$1
postrm_in=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {  # check NAME CONDITION...
  local name=$1; shift
  if eval "$@"; then echo "ok   $name"; else echo "FAIL $name"; failed=1; fi
}

state_dir=/var/lib/BoardDriver
default_config=/usr/share/BoardDriver/config.default.xml
configure() {  # configure TEMPLATE OUT
  sed -e "s#@BOARD_STATE_DIR@#$state_dir#g" -e "s#@BOARD_DEFAULT_CONFIG@#$default_config#g" \
      -e "s#@BOARD_USER_UNIT@#/usr/lib/systemd/user/board-server.service#g" "$1" >"$2"
}
configure "$postinst_in" "$work/postinst"
configure "$postrm_in" "$work/postrm"

# What a hostile user may aim at: a file and a folder of the system, and a name that does not
# exist yet. Their state before and after each run is compared.
outside=$work/outside
snapshot() {
  (cd "$outside" && find . -printf '%p %y %m %s %u\n' | sort &&
     find . -type f -exec md5sum {} + | sort)
}

# fresh: a scratch root as a first installation leaves it, minus the live configuration.
fresh() {
  rm -rf "$work/root" "$outside"
  mkdir -p "$outside/etc-dir" "$work/root/usr/share/BoardDriver"
  echo "secret" >"$outside/victim"
  chmod 0600 "$outside/victim"
  echo "kept" >"$outside/etc-dir/file"
  echo '<?xml version="1.0"?><Config><Global/></Config>' \
    >"$work/root$default_config"
  mkdir -p "$work/root$state_dir/Config"
  chmod 0777 "$work/root$state_dir/Config"
}

plant() {  # plant KIND PATH
  case $1 in
    link-file) ln -s "$outside/victim" "$2" ;;
    link-dir) ln -s "$outside/etc-dir" "$2" ;;
    link-none) ln -s "$outside/created-by-root" "$2" ;;
    fifo) mkfifo "$2" ;;
  esac
}

run_script() {  # run_script SCRIPT ARGS...: exit code in $rc, 124 when it hung
  DPKG_ROOT=$work/root timeout 20 sh "$@" >"$work/out" 2>&1 </dev/null
  rc=$?
}

cfg=$work/root$state_dir/Config
for name in config.xml config.xml.dpkg-new config.xml.new .config.xml; do
  for kind in link-file link-dir link-none fifo; do
    case=$kind@$name
    fresh
    plant "$kind" "$cfg/$name"
    before=$(snapshot)
    run_script "$work/postinst" configure ""
    check "$case: set-up ends" '[ "$rc" = 0 ]'
    check "$case: nothing outside changed" '[ "$(snapshot)" = "$before" ]'
    check "$case: the victim file keeps mode 0600" '[ "$(stat -c %a "$outside/victim")" = 600 ]'
    check "$case: Config is a 0777 folder" \
      '[ -d "$cfg" ] && [ ! -L "$cfg" ] && [ "$(stat -c %a "$cfg")" = 777 ]'
    # A planted link to an existing file or folder, or a FIFO, at config.xml counts as the
    # user's configuration and stays; otherwise the default arrives as a regular file.
    if [ "$name" = config.xml ] && [ "$kind" != link-none ]; then
      check "$case: the planted entry stays" '[ -L "$cfg/config.xml" ] || [ -p "$cfg/config.xml" ]'
    else
      check "$case: default configuration in place" \
        '[ -f "$cfg/config.xml" ] && [ ! -L "$cfg/config.xml" ] &&
         [ "$(stat -c %a "$cfg/config.xml")" = 666 ] &&
         cmp -s "$cfg/config.xml" "$work/root$default_config"'
    fi
    check "$case: no leftovers in the state folder" \
      '[ -z "$(ls -A "$work/root$state_dir" | grep -v "^Config$")" ]'

    # The purge removes the folder and what was planted in it, never what the links point at.
    before=$(snapshot)
    run_script "$work/postrm" purge
    check "$case: purge ends" '[ "$rc" = 0 ]'
    check "$case: purge changed nothing outside" '[ "$(snapshot)" = "$before" ]'
    check "$case: purge removed the state folder" '[ ! -e "$work/root$state_dir" ]'
  done
done

# An upgrade over an existing configuration leaves it as the users saved it.
fresh
echo '<?xml version="1.0"?><Config><Saved/></Config>' >"$cfg/config.xml"
chmod 0666 "$cfg/config.xml"
run_script "$work/postinst" configure 1.0
check "upgrade: the saved configuration stays" 'grep -q Saved "$cfg/config.xml"'

exit $failed
