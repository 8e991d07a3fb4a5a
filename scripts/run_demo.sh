#!/usr/bin/env bash
# Boots the demonstration image in QEMU, once on each road.
#
# usage: run_demo.sh ARM_BUILD_DIR
set -euo pipefail

image=$1/demo/kavro.img
readonly firmware=/usr/share/AAVMF/AAVMF32

boot() {
    timeout 60 qemu-system-arm -M virt,highmem=off -cpu cortex-a15 -m 256 -nodefaults \
        -display none -serial stdio -semihosting -kernel "$image" "$@" </dev/null 2>&1
}

# The firmware would clear the terminal.
without_control_codes() {
    sed -E 's/\x1b\[[0-9;=?]*[A-Za-z]//g; s/\r//g'
}

echo "== From a boot loader"
boot -append "hello from a boot loader"

echo
echo "== Under UEFI (EDK II)"
boot -append "hello from UEFI" \
    -drive "if=pflash,format=raw,readonly=on,file=${firmware}_CODE.fd" \
    -drive "if=pflash,format=raw,snapshot=on,file=${firmware}_VARS.fd" | without_control_codes
