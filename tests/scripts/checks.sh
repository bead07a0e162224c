# The scripts' tests' checks, sourced: each prints "ok: <what>", or says what it got instead and
# sets `failed` to 1.

# The scratch folder the stand-ins for Wine and its server are written into: an absolute path, since
# with none they would be written over the system's own (/bin/wineserver).
scratch_folder() {
  case "$1" in
    /?*) echo "$1" ;;
    *) echo "the scratch folder must be an absolute path, not '$1'" >&2; exit 2 ;;
  esac
}
failed=0
check() {  # <what> <expected> <actual>
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1: expected $2, got $3"
    failed=1
  else
    echo "ok: $1"
  fi
}
