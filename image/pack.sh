#!/usr/bin/env bash
# Packs a kernel and links the image around it. OUT appears whole or not at all.
#
# usage: pack.sh ARM_BUILD_DIR KERNEL OUT [EXTRA_MEMORY [ELF_OUT]]
#
# KERNEL is a linked 32-bit little-endian ARM ELF file, whose extra memory is its zero-initialised
# tail, or a flat binary, whose extra memory is EXTRA_MEMORY. ELF_OUT gets the image with its
# symbols.
set -euo pipefail
export LC_ALL=C
unset XZ_OPT XZ_DEFAULTS
here=$(dirname "$0")
source "$here/symbols.sh"

parts=$1/parts kernel=${2:-} out=${3:-} extra_memory_argument=${4:-} elf_out=${5:-}
readonly largest_size=0xffffffff

fail() {
    echo "error: $1" >&2
    exit 1
}

warn() {
    echo "warning: $1" >&2
}

check_arguments() {
    [[ -n $kernel && -n $out ]] ||
        fail "usage: make image KERNEL=file OUT=file [EXTRA_MEMORY=bytes]"
    [[ -f $kernel && -r $kernel ]] || fail "cannot read the kernel '$kernel'"
    [[ -s $kernel ]] || fail "the kernel '$kernel' is empty"
    [[ ! $out -ef $kernel ]] || fail "'$out' is the kernel itself"
    [[ ! -e $out || -f $out ]] || fail "'$out' is not a plain file"
}

# Sets extra_memory. The digits are counted first, since the shell's arithmetic wraps.
parse_extra_memory() {
    local text=${extra_memory_argument:-0}
    if [[ $text =~ ^0[xX]0*([0-9a-fA-F]{1,8})$ ]]; then
        extra_memory=$((16#${BASH_REMATCH[1]}))
    elif [[ $text =~ ^0*([0-9]{1,10})$ ]] && ((10#${BASH_REMATCH[1]} <= largest_size)); then
        extra_memory=$((10#${BASH_REMATCH[1]}))
    else
        fail "EXTRA_MEMORY '$text' is not a 32-bit number, decimal or 0x"
    fi
}

# kernel_bytes OFFSET COUNT: prints them in hexadecimal.
kernel_bytes() {
    od -An -tx1 -j "$1" -N "$2" "$work/kernel" 2>/dev/null | tr -d ' '
}

is_elf() {
    [[ $(kernel_bytes 0 4) == 7f454c46 ]]
}

is_arm_elf() {
    local class_and_byte_order=4 machine=18
    [[ $(kernel_bytes $class_and_byte_order 2) == 0101 && $(kernel_bytes $machine 2) == 2800 ]]
}

is_object_file() {
    local type=16 relocatable=0100
    [[ $(kernel_bytes $type 2) == "$relocatable" ]]
}

elf_entry_point() {
    local entry=24
    od -An -tu4 --endian=little -j $entry -N 4 "$work/kernel"
}

# Sets first_load and first_virtual, the two addresses of the first byte that the ELF file stores,
# and memory_end, the load address that its sections reach.
measure_elf() {
    local size virtual load flags
    first_load=$largest_size first_virtual=$largest_size memory_end=0
    while read -r _ _ size virtual load _ _ flags; do
        [[ $flags == *ALLOC* ]] && ((16#$size > 0)) || continue
        if [[ $flags == *CONTENTS* ]] && ((16#$load < first_load)); then
            first_load=$((16#$load)) first_virtual=$((16#$virtual))
        fi
        memory_end=$((16#$load + 16#$size > memory_end ? 16#$load + 16#$size : memory_end))
    done < <(arm-none-eabi-objdump -hw "$work/kernel")
}

# The image enters the first byte in A32 state, whatever the file names. Bit 0 of an entry point
# asks for Thumb state; an entry point of 0 names none.
check_entry_point() {
    local entry=$(($(elf_entry_point))) addresses
    case $entry in
    0 | "$first_virtual" | "$first_load") ;;
    $((first_virtual + 1)) | $((first_load + 1)))
        fail "the ELF file '$kernel' starts in Thumb state, but a kernel is entered in A32 state"
        ;;
    *)
        printf -v addresses 'entry point 0x%x is not the first byte, 0x%x' $entry "$first_virtual"
        warn "the $addresses, where the kernel will be entered"
        ;;
    esac
}

# Leaves the bytes to be unpacked in kernel.bin, and an ELF file's tail in extra_memory.
flatten_kernel() {
    cat <"$kernel" >"$work/kernel"
    if ! is_elf; then
        mv "$work/kernel" "$work/kernel.bin"
        return
    fi

    is_arm_elf || fail "'$kernel' is an ELF file, but not for 32-bit little-endian ARM"
    ! is_object_file || fail "'$kernel' is an object file that was never linked"
    arm-none-eabi-objcopy -O binary "$work/kernel" "$work/kernel.bin" 2>/dev/null &&
        [[ -s $work/kernel.bin ]] || fail "the ELF file '$kernel' is damaged or has nothing to load"
    measure_elf
    check_entry_point
    [[ -z $extra_memory_argument ]] || warn "EXTRA_MEMORY is ignored: an ELF file tells its own"
    extra_memory=$((memory_end - first_load - $(stat -c %s "$work/kernel.bin")))
}

link_image() {
    # With more than one thread xz would put sizes into the block header.
    xz -T1 --check=crc32 --arm --lzma2=dict=32MiB <"$work/kernel.bin" >"$work/kernel.xz"
    cp "$here/payload.S" "$work"
    env -C "$work" arm-none-eabi-gcc -c payload.S \
        -DUNPACKED_BYTES="$unpacked_bytes" -DEXTRA_MEMORY_BYTES="$extra_memory"

    # --fix-v4bx rewrites the BX returns of newlib and libgcc, which an ARMv4 lacks.
    arm-none-eabi-gcc -nostdlib -L "$parts" -T "$parts/image.lds" "$work/payload.o" \
        -Wl,--gc-sections,--fix-v4bx,--emit-relocs,--fatal-warnings,--no-warn-rwx-segments \
        -o "$work/image.elf"
    "$here/check.sh" "$work/image.elf"
    arm-none-eabi-objcopy -O binary "$work/image.elf" "$work/image"
}

warn_if_too_large_for_uefi() {
    local room needed=$((unpacked_bytes + extra_memory))
    room=$(symbol "$work/image.elf" kernel_window_room)
    ((needed <= room)) || warn "the kernel needs $needed bytes and UEFI has room for $((room)):\
 only a boot loader can start this image"
}

# The last step is a rename within OUT's own folder.
deliver() {
    [[ -z $elf_out ]] || cp "$work/image.elf" "$elf_out"
    { cat "$work/image" >"$partial" && mv -- "$partial" "$out"; } 2>/dev/null ||
        fail "cannot write '$out'"
}

check_arguments
parse_extra_memory

work=$(mktemp -d) partial=$out.$$.partial
trap 'rm -rf -- "$work" "$partial"' EXIT

flatten_kernel
unpacked_bytes=$(stat -c %s "$work/kernel.bin")
((unpacked_bytes <= largest_size)) || fail "the kernel '$kernel' does not fit into 4 GiB"
link_image
warn_if_too_large_for_uefi
deliver
