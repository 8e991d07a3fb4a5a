#!/usr/bin/env bash
# Refuses a linked image that would not run at every address, or not on an ARMv4.
#
# usage: check.sh ELF (linked with --emit-relocs)
set -euo pipefail
source "$(dirname "$0")/symbols.sh"

elf=$1

# Only the two tables are ever fixed up. Anywhere else an address would be wrong once loaded; the
# usual cause is a pointer in initialised data, such as a table of strings or a vtable.
check_addresses() {
    local link_table link_table_end offset_table offset_table_end offset target status=0
    link_table=$(symbol "$elf" link_address_table)
    link_table_end=$(symbol "$elf" link_addresses_end)
    offset_table=$(symbol "$elf" global_offset_table)
    offset_table_end=$(symbol "$elf" global_offset_table_end)

    local relative='^R_ARM_(NONE|V4BX|CALL|JUMP24|REL32|ALU_PC_G[01](_NC)?)$' absolute
    absolute=$(arm-none-eabi-readelf -rW "$elf" | awk -v relative="$relative" '
        /^Relocation section/ { checked = $3 ~ /\.rel\.(text|rodata|data).$/ }
        checked && $3 ~ /^R_ARM_/ && $3 !~ relative { print "0x" $1, $5 }')

    while read -r offset target; do
        ((offset >= link_table && offset < link_table_end)) && continue
        ((offset >= offset_table && offset < offset_table_end)) && continue
        printf 'the image holds an absolute address, of %s, at offset %#x\n' "$target" "$offset" >&2
        status=1
    done <<<"$absolute"
    return $status
}

# Our own code is built for ARMv4; this is for what the toolchain's libraries bring along.
check_instructions() {
    local end found
    end=$(symbol "$elf" armv4_code_end)
    found=$(arm-none-eabi-objdump -d -j .text --stop-address="$end" "$elf" |
        awk -F '\t' '$3 ~ /^(bx|blx|ldrd|strd|clz|pld)/')
    [[ -z $found ]] && return 0
    printf 'the boot-loader road holds instructions that an ARMv4 lacks:\n%s\n' "$found" >&2
    return 1
}

check_addresses
check_instructions
