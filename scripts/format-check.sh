#!/usr/bin/env bash
# Checks that every C++ file under version control is laid out as
# .clang-format says; prints the files that are not and fails. With --fix,
# lays them out instead.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
want_command clang-format clang-format
install_missing
mapfile -t files < <(git ls-files '*.cc' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
unformatted=()
for file in "${files[@]}"; do
  clang-format "$file" | cmp -s - "$file" || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "not laid out as .clang-format says (scripts/format-check.sh --fix lays them out):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "every C++ file follows .clang-format ($(clang-format --version))"
