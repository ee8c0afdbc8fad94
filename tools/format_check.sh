#!/bin/bash
# Fails when a C++ source of the checkout differs from the house's .clang-format, naming each such file.
# usage: tools/format_check.sh (clang-format-14 from the Debian package of that name)
set -uo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || true)
[ -n "$format" ] || { echo "clang-format-14 is missing (apt-get install clang-format-14)" >&2; exit 2; }
bad=0
while IFS= read -r -d '' f; do
    if ! "$format" --dry-run -Werror "$f" >/dev/null 2>&1; then
        echo "not formatted: $f (clang-format-14 -i $f)"
        bad=1
    fi
done < <(git ls-files -z -- '*.cpp' '*.h' 2>/dev/null || find src tests bench fuzz -name '*.cpp' -print0 -o -name '*.h' -print0)
exit $bad
