#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one share of a QtTest program's test functions, so that ctest can run the shares of a long
# test side by side: share <index> of <count> takes every <count>-th function in the program's
# own order, from the <index>-th on. Every function runs in exactly one share, each share with the
# program's initTestCase and cleanupTestCase.
# Usage: shard.sh <index> <count> <test program> [arguments...]
set -euo pipefail
index=$1
count=$2
shift 2
mapfile -t functions < <("$@" -functions 2>/dev/null | sed -n 's/()$//p')
picked=()
for i in "${!functions[@]}"; do
  if [ $((i % count)) -eq $((index - 1)) ]; then picked+=("${functions[$i]}"); fi
done
# With no names the program would run every function: a share with none is a fault of the split.
if [ ${#picked[@]} -eq 0 ]; then
  echo "shard.sh: share $index of $count of $1 has no test function (${#functions[@]} in all)" >&2
  exit 1
fi
exec "$@" "${picked[@]}"
