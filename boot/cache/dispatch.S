// Finds the running processor in a table and runs its routine for one of three requests:
//
//      cache_enable_for_cpu    enable.S        caches on
//      cache_disable_for_cpu   disable.S       MMU and data cache off
//      cache_writeback_range   writeback.S     dirty data to memory, stale instructions gone
//
// Every request reads final_address and uses no stack. It preserves r4, r5, r7, r8 and sp; a
// disable or a write-back also preserves r6 and lr. Nothing else survives, nor do the flags.
#include "boot/cache/cache.inc"

        .section .startup.cache_dispatch, "ax"

// Runs the slot at offset r3 of the first matching row, with r9 = MIDR and r12 = the row.
// The slot's routine returns straight to whoever made the request.
function dispatch_by_processor_id
        adr     r12, cpu_cache_ops_table
        cp15_read r9, MIDR
1:      ldm     r12, {r1, r2}
        eor     r1, r1, r9
        tst     r1, r2
        addeq   pc, r12, r3
        add     r12, r12, #ROW_BYTES
        b       1b
end_function dispatch_by_processor_id

// A slot is one instruction: a branch to its routine, or a return.
.macro slot routine
.ifc \routine, none
        mov     pc, lr
.else
        b       \routine
.endif
.endm

// A row matches when MIDR, under the mask, equals the id.
.macro row id, mask, enable=none, disable=none, clean=none
.if \id & ~\mask
        .error "the id has bits outside its mask"
.endif
        .word   \id, \mask
        slot    \enable
        slot    \disable
        slot    \clean
.endm

global_label cpu_cache_ops_table
        // ARM, parts 0x0xx
        row     0x41000000, 0xff00f000
        // ARM, parts 0x700 to 0x71f
        row     0x41007000, 0xfff8fe00
        // ARM720T
        row     0x41807200, 0xffffff00, enable_paging_v4, disable_paging_v4, none
        // ARM740T class
        row     0x41007400, 0xff00ff00, enable_protection_unified, disable_protection_unified, \
                invalidate_cache_74x
        // ARM940T, ARM946E-S class
        row     0x41009400, 0xff00ff00, enable_protection_split, disable_protection_split, \
                clean_dcache_by_index_94x
        // ARM926
        row     0x41069260, 0xff0ffff0, enable_paging_v4, disable_paging_v4, clean_dcache_test_loop
        // Every other part 0x7xx
        row     0x00007000, 0x0000f000
        // Digital Equipment, parts 0xa10 and 0xa11
        row     0x4401a100, 0xffffffe0, enable_paging_v4, disable_paging_v4, \
                clean_dcache_by_eviction
        // Intel, part 0xb11
        row     0x6901b110, 0xfffffff0, enable_paging_v4, disable_paging_v4, \
                clean_dcache_by_eviction
        // Marvell, parts 0x69x
        row     0x56056900, 0xffffff00, enable_paging_v4, disable_paging_v4, \
                clean_dcache_by_eviction
        // Marvell, parts 0x8xx
        row     0x56158000, 0xfffff000, enable_paging_v4, disable_paging_v4, clean_dcache_test_loop
        // Marvell, every other ARMv5TE
        row     0x56050000, 0xff0f0000, enable_paging_v4, disable_paging_v4, clean_dcache_test_loop
        // FA526
        row     0x66015261, 0xff01fff1, enable_paging_fa526, disable_paging_v4, \
                clean_dcache_whole_fa526
        // Any ARMv4T
        row     0x00020000, 0x000f0000, enable_paging_v4, disable_paging_v4, \
                clean_dcache_by_eviction
        // Any ARMv5TE
        row     0x00050000, 0x000f0000, enable_paging_v4, disable_paging_v4, \
                clean_dcache_by_eviction
        // Any ARMv5TEJ
        row     0x00060000, 0x000f0000, enable_paging_v4, disable_paging_v4, clean_dcache_test_loop
        // ARMv6, the ARM11 family
        row     0x0007b000, 0x000ff000, enable_paging_v6, disable_paging_v4, clean_dcache_whole_v6
        // The CPUID scheme: ARMv7 and later
        row     0x000f0000, 0x000f0000, enable_paging_v7, disable_paging_v7, clean_dcache_v7
        // Everything else boots with the caches as they are. This row ends every search.
        row     0x00000000, 0x00000000
