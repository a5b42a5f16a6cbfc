#!/usr/bin/env bash
# Checks that the C++ code of src/, tests/ and bench/ is laid out as .clang-format says; with
# --fix it lays the files out so.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run -Werror "${files[@]}"
fi
