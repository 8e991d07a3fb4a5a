#!/usr/bin/env bash
# Boots the demonstration image in QEMU.
#
# usage: run_demo.sh ARM_BUILD_DIR
set -euo pipefail

image=$1/demo/kavro.img

boot() {
    timeout 60 qemu-system-arm -M virt,highmem=off -cpu cortex-a15 -m 256 -nodefaults \
        -display none -serial stdio -semihosting -kernel "$image" "$@" </dev/null 2>&1
}

echo "== From a boot loader"
boot -append "hello from a boot loader"
