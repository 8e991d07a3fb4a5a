#!/usr/bin/env bash
# Checks the formatting of all C++, runs clang-tidy on the image's, and keeps the two halves apart.
#
# usage: lint.sh HOST_BUILD_DIR (from the top of the tree)
set -euo pipefail

find boot cmake demo efi image include lib tests \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror

find boot efi lib -name '*.cpp' -print0 |
    xargs -0 -n 4 -P "$(nproc)" scripts/quietly.sh clang-tidy --quiet -p "$1"

if grep -rn '#include "efi/' boot image include lib ||
    grep -rn '#include "boot/' efi image include lib; then
    echo "error: boot/ and efi/ may meet in include/ only" >&2
    exit 1
fi
echo "The formatting and clang-tidy are clean"
