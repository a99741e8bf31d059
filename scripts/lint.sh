#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The style and lint gate, run by scripts/test.sh after the normal build:
#  - every source of ours names its licence (scripts/spdx.sh);
#  - clang-format (the project's .clang-format) must leave every .cpp and .h of ours as it is;
#  - clang-tidy (the checks in .clang-tidy) must find nothing in any .cpp of the program that
#    the normal build compiles, read with that build's compile_commands.json. Tests and benches
#    are formatted but not tidied: on two cores that would double the time of the test command.
# Usage: scripts/lint.sh [build dir, default build]. LINT_JOBS sets the clang-tidy processes (2).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
folders=(app base bench controls desktop media movie playlist resources shell storage tests)
program=(app base controls desktop media movie playlist resources shell storage)

status=0
mapfile -t sources < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
echo "clang-format: ${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}" || status=1

scripts/spdx.sh || { echo "(scripts/spdx.sh --fix adds it)"; status=1; }
python3 scripts/lint_tidy.py "$build" "${LINT_JOBS:-2}" "${program[@]}" || status=1
exit "$status"
