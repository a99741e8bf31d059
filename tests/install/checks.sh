# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the install checks: check <what> <command...> runs the command, and says FAIL with
# its output when it fails; checks_done says how many passed and answers whether all did. The
# output goes to the file in check_out.
fail=0
checks=0
check() {
  local what="$1"
  shift
  checks=$((checks + 1))
  if ! "$@" >"$check_out" 2>&1; then
    echo "FAIL: $what"
    sed 's/^/  /' "$check_out"
    fail=$((fail + 1))
  fi
}
checks_done() {
  echo "$((checks - fail)) passed, $fail failed"
  [ "$fail" -eq 0 ]
}
