// Turns the MMU or protection unit and the data cache off. Nothing is written back here, and the
// instruction cache stays as it is. Each routine changes r0 alone.
#include "boot/cache/cache.inc"

// Clears bits of the control register, and leaves 0 in r0 for the operations that follow.
.macro clear_control bits
        cp15_read r0, SCTLR
        bic     r0, r0, #\bits
        cp15_write r0, SCTLR
        mov     r0, #0
.endm

        .section .startup.cache_disable, "ax"

// The disable request. See dispatch.S for what it preserves.
function cache_disable_for_cpu
        mov     r3, #ROW_DISABLE_SLOT
        b       dispatch_by_processor_id
end_function cache_disable_for_cpu

function disable_protection_split
        clear_control (SCTLR_M | SCTLR_C | SCTLR_W)
        cp15_write r0, DRAIN_WRITE_BUFFER
        cp15_write r0, DCACHE_INVALIDATE_ALL
        cp15_write r0, ICACHE_INVALIDATE_ALL
        mov     pc, lr
end_function disable_protection_split

function disable_protection_unified
        clear_control (SCTLR_M | SCTLR_C | SCTLR_W)
        cp15_write r0, UNIFIED_CACHE_INVALIDATE_ALL
        mov     pc, lr
end_function disable_protection_unified

function disable_paging_v4
        clear_control (SCTLR_M | SCTLR_C | SCTLR_W)
        cp15_write r0, BOTH_CACHES_INVALIDATE_ALL
        cp15_write r0, TLB_INVALIDATE_ALL
        mov     pc, lr
end_function disable_paging_v4

function disable_paging_v7
        clear_control (SCTLR_M | SCTLR_C)
        cp15_write r0, TLB_INVALIDATE_ALL
        cp15_write r0, BRANCH_PREDICTOR_INVALIDATE_ALL
        cp15_write r0, DATA_BARRIER
        cp15_write r0, INSTRUCTION_BARRIER
        mov     pc, lr
end_function disable_paging_v7
