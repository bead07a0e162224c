# The scripts' tests' checks, sourced: each prints "ok: <what>", or says what it got instead and
# sets `failed` to 1.
failed=0
check() {  # <what> <expected> <actual>
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1: expected $2, got $3"
    failed=1
  else
    echo "ok: $1"
  fi
}
