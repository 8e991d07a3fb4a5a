// Turns the caches on: behind a flat section table where there is an MMU, with one region over all
// memory where there is a protection unit. Either must be off on entry.
#include "boot/cache/cache.inc"

// A first-level descriptor that maps one section.
#define SECTION_SHIFT           20
#define SECTION_BYTES           (1 << SECTION_SHIFT)
#define SECTION_TYPE            0x2
#define SECTION_BUFFERABLE      (1 << 2)
#define SECTION_CACHEABLE       (1 << 3)
#define SECTION_BIT_4           (1 << 4)        // Should be one before ARMv6; then execute-never.
#define SECTION_FULL_ACCESS     (3 << 10)

#define ATTRIBUTES_UNCACHED     (SECTION_TYPE | SECTION_BIT_4)
#define ATTRIBUTES_CACHED_V7    (SECTION_TYPE | SECTION_BUFFERABLE | SECTION_CACHEABLE)
#define ATTRIBUTES_CACHED_V4    (ATTRIBUTES_CACHED_V7 | SECTION_BIT_4)

// The memory that is taken for RAM and cached, from about the section table on.
#define CACHED_WINDOW_ALIGNMENT 0x40000
#define CACHED_WINDOW_BYTES     0x10000000

// Region 7 of a protection unit, which wins over all others.
#define REGION_ALL_MEMORY       0x3f            // Base 0, 4 GB, enabled.
#define REGION_7_BIT            (1 << 7)
#define REGION_7_FULL_ACCESS    (3 << 14)

#define CACHE_LINE_BYTES        32

section_table   .req r3
attributes      .req r6
return_address  .req r12

        .section .startup.cache_enable, "ax"

// The enable request; caches_deferred must be clear. See dispatch.S for what it preserves.
function cache_enable_for_cpu
        mov     r3, #ROW_ENABLE_SLOT
        b       dispatch_by_processor_id
end_function cache_enable_for_cpu

// Changes r0.
function enable_protection_split
        mov     r0, #REGION_ALL_MEMORY
        cp15_write r0, MPU_DATA_REGION_7
        cp15_write r0, MPU_INSTRUCTION_REGION_7
        mov     r0, #REGION_7_BIT
        cp15_write r0, MPU_DATA_CACHEABLE
        cp15_write r0, MPU_INSTRUCTION_CACHEABLE
        cp15_write r0, MPU_BUFFERABLE
        mov     r0, #REGION_7_FULL_ACCESS
        cp15_write r0, MPU_INSTRUCTION_ACCESS
        cp15_write r0, MPU_DATA_ACCESS

        mov     r0, #0
        cp15_write r0, DRAIN_WRITE_BUFFER
        cp15_write r0, ICACHE_INVALIDATE_ALL
        cp15_write r0, DCACHE_INVALIDATE_ALL
        cp15_read r0, SCTLR
        orr     r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_D
        orr     r0, r0, #SCTLR_I
        cp15_write r0, SCTLR
        mov     r0, #0
        cp15_write r0, ICACHE_INVALIDATE_ALL
        cp15_write r0, DCACHE_INVALIDATE_ALL
        mov     pc, lr
end_function enable_protection_split

// Changes r0.
function enable_protection_unified
        mov     r0, #REGION_ALL_MEMORY
        cp15_write r0, MPU_DATA_REGION_7
        mov     r0, #REGION_7_BIT
        cp15_write r0, MPU_DATA_CACHEABLE
        cp15_write r0, MPU_BUFFERABLE
        mov     r0, #REGION_7_FULL_ACCESS
        cp15_write r0, MPU_DATA_ACCESS

        mov     r0, #0
        cp15_write r0, UNIFIED_CACHE_INVALIDATE_ALL
        cp15_read r0, SCTLR
        orr     r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W
        cp15_write r0, SCTLR
        mov     r0, #0
        cp15_write r0, UNIFIED_CACHE_INVALIDATE_ALL
        mov     pc, lr
end_function enable_protection_unified

// Maps every address to itself, in a table just below final_address. The cached window and the
// running code get `attributes`; all else is uncached. Returns the table in section_table.
// Changes r0 to r2, r9 and r10.
function build_flat_section_table
base            .req r0
descriptor      .req r1
window_first    .req r9
window_last     .req r10
        sub     section_table, final_address, #SECTION_TABLE_BYTES
        mov     r0, #SECTION_TABLE_BYTES
        rsb     r0, r0, #0
        and     section_table, section_table, r0
        mov     r0, #CACHED_WINDOW_ALIGNMENT
        rsb     r0, r0, #0
        and     window_first, section_table, r0
        adds    window_last, window_first, #CACHED_WINDOW_BYTES
        movcs   window_last, #0                 // The window ends with the address space.
        sub     window_last, window_last, #1

        mov     base, #0
1:      orr     descriptor, base, #SECTION_FULL_ACCESS
        cmp     base, window_first
        cmphs   window_last, base
        orrhs   descriptor, descriptor, attributes
        orrlo   descriptor, descriptor, #ATTRIBUTES_UNCACHED
        str     descriptor, [section_table, base, lsr #SECTION_SHIFT - 2]
        adds    base, base, #SECTION_BYTES
        bcc     1b

        // This code may lie outside the window, and reach into the next section if there is one.
        adr     r2, build_flat_section_table
        mov     r2, r2, lsr #SECTION_SHIFT
        orr     descriptor, attributes, r2, lsl #SECTION_SHIFT
        orr     descriptor, descriptor, #SECTION_FULL_ACCESS
        add     r2, section_table, r2, lsl #2
        str     descriptor, [r2]
        adds    descriptor, descriptor, #SECTION_BYTES
        strcc   descriptor, [r2, #4]
        mov     pc, lr
end_function build_flat_section_table

// Changes what enable_paging_v4 changes.
function enable_paging_v6
        cp15_read r0, SCTLR
        bic     r0, r0, #SCTLR_A
        orr     r0, r0, #SCTLR_U
        cp15_write r0, SCTLR
        b       enable_paging_v4
end_function enable_paging_v6

// Changes r0 to r3, r6, r9, r10, r12 and lr.
function enable_paging_v4
        mov     return_address, lr
        mov     attributes, #ATTRIBUTES_CACHED_V4
        bl      build_flat_section_table
        mov     r0, #0
        cp15_write r0, DRAIN_WRITE_BUFFER
        cp15_write r0, TLB_INVALIDATE_ALL
        cp15_read r0, SCTLR
        orr     r0, r0, #SCTLR_P | SCTLR_D
        orr     r0, r0, #SCTLR_I | SCTLR_RR
        bl      paging_switch_on
        mov     r0, #0
        cp15_write r0, TLB_INVALIDATE_ALL
        mov     pc, return_address
end_function enable_paging_v4

// Changes what enable_paging_v4 changes.
function enable_paging_fa526
        mov     return_address, lr
        mov     attributes, #ATTRIBUTES_CACHED_V4
        bl      build_flat_section_table
        mov     r0, #0
        cp15_write r0, BOTH_CACHES_INVALIDATE_ALL
        cp15_write r0, DRAIN_WRITE_BUFFER
        cp15_write r0, TLB_INVALIDATE_ALL
        cp15_read r0, SCTLR
        orr     r0, r0, #SCTLR_I
        bl      paging_switch_on
        mov     r0, #0
        cp15_write r0, TLB_INVALIDATE_ALL
        mov     pc, return_address
end_function enable_paging_fa526

// A processor without an MMU (no VMSA) gets its caches alone.
// Changes r0 to r3, r6, r9 to r12 and lr.
function enable_paging_v7
has_mmu         .req r11
        allow_cp15_barriers r0
        mov     return_address, lr
        cp15_read has_mmu, ID_MMFR0
        ands    has_mmu, has_mmu, #ID_MMFR0_VMSA_MASK
        movne   attributes, #ATTRIBUTES_CACHED_V7
        blne    build_flat_section_table

        mov     r2, #0
        cp15_write r2, DATA_BARRIER
        cmp     has_mmu, #0
        cp15_write r2, TLB_INVALIDATE_ALL, ne

        cp15_read r0, SCTLR
        bic     r0, r0, #SCTLR_TRE
        bic     r0, r0, #SCTLR_A
        orr     r0, r0, #SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN
        orr     r0, r0, #SCTLR_I | SCTLR_RR
        orr     r0, r0, #SCTLR_U
        beq     1f

        // Short descriptors, and TTBR0 for every address. As a client's, the execute-never bits
        // hold, which keeps speculative fetches away from devices.
        orr     r0, r0, #SCTLR_M
        cp15_read r9, TTBCR
        bic     r9, r9, #TTBCR_EAE
        bic     r9, r9, #TTBCR_PD0 | TTBCR_N_MASK
        cp15_write section_table, TTBR0
        mov     r1, #DACR_DOMAIN_0_CLIENT
        cp15_write r1, DACR
        cp15_write r9, TTBCR

1:      cp15_write r2, INSTRUCTION_BARRIER
        cp15_write r0, SCTLR
        cp15_read r0, SCTLR
        cp15_write r2, INSTRUCTION_BARRIER
        mov     pc, return_address
end_function enable_paging_v7

// Starts translating through section_table, with r0 and M, C and W in the control register.
// Changes r0 and r1.
function paging_switch_on
        orr     r0, r0, #SCTLR_M | SCTLR_C | SCTLR_W
        cp15_write section_table, TTBR0
        mov     r1, #DACR_ALL_MANAGER
        cp15_write r1, DACR
        b       control_write_and_sync
end_function paging_switch_on

// Writes r0 to the control register and returns once it can be read back, in r0. These processors
// have no barrier: the return depends on the value instead, and all three share a cache line.
        .balign CACHE_LINE_BYTES
function control_write_and_sync
        cp15_write r0, SCTLR
        cp15_read r0, SCTLR
        sub     pc, lr, r0, lsr #32
end_function control_write_and_sync
