#!/usr/bin/env bash
# Measures the instructions from reset to kernel entry for each unpacked byte, and the size of the
# image less its payload. The kernel is the demonstration kernel with real ARM code behind it.
#
# usage: bench.sh ARM_BUILD_DIR
set -euo pipefail
image_tools=$(dirname "$0")/../image
source "$image_tools/symbols.sh"

build=$1
readonly sample=/usr/lib/u-boot/qemu_arm/u-boot.bin
readonly instructions_per_tick=16 # Of the generic timer, at one instruction a nanosecond.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat "$build/demo/kernel.bin" "$sample" >"$work/kernel"
"$image_tools/pack.sh" "$build" "$work/kernel" "$work/image" 0 "$work/image.elf"

ticks=$(timeout 120 qemu-system-arm -M virt -cpu cortex-a15 -icount shift=0,sleep=off \
    -nodefaults -display none -semihosting -kernel "$work/image" 2>&1 |
    sed -n 's/^ *timer ticks: *//p')
[[ -n $ticks ]] || { echo "error: the kernel did not report its time" >&2; exit 1; }

instructions=$((ticks * instructions_per_tick))
unpacked=$(stat -c %s "$work/kernel")
payload=$(($(symbol "$work/image.elf" payload_end) - $(symbol "$work/image.elf" payload_start)))
tenths=$(((instructions * 10 + unpacked / 2) / unpacked))

echo "unpacked:              $unpacked bytes, from a payload of $payload"
echo "reset to kernel entry: $instructions instructions"
echo "per unpacked byte:     $((tenths / 10)).$((tenths % 10)) instructions"
echo "image less payload:    $(($(stat -c %s "$work/image") - payload)) bytes"
