// Makes memory hold what the data cache holds, and throws stale instructions away. While
// caches_deferred is set the data cache holds nothing, and is left alone.
#include "boot/cache/cache.inc"

// The data cache of an ARM94x, and how an entry of it is named.
#define ARM94X_SEGMENTS         8
#define ARM94X_SEGMENT_SHIFT    5
#define ARM94X_INDEXES          64
#define ARM94X_INDEX_SHIFT      26

// Eviction reads twice the cache's size, a word from each line.
#define EVICTION_ALIGNMENT      64              // The longest line.
#define EVICTION_DEFAULT_SPAN   0x10000         // Without a cache type register.
#define EVICTION_DEFAULT_STRIDE 32
#define EVICTION_SMALLEST_SPAN  0x400           // With one: what its fields shift left.
#define EVICTION_SMALLEST_STRIDE 8

#define SMALLEST_LINE_BYTES_V7  4

range_end       .req r11

.macro return_if_deferred
        tst     final_address, #caches_deferred
        movne   pc, lr
.endm

        .section .startup.cache_writeback, "ax"

// The write-back request, for the range from r0 up to but without r1. Only ARMv7 keeps to the
// range; the others write the whole cache back. See dispatch.S for what it preserves.
function cache_writeback_range
        mov     range_end, r1
        mov     r3, #ROW_CLEAN_SLOT
        b       dispatch_by_processor_id
end_function cache_writeback_range

// Changes r1 to r3.
function clean_dcache_by_index_94x
        return_if_deferred
        mov     r2, #1
        mov     r1, #(ARM94X_SEGMENTS - 1) << ARM94X_SEGMENT_SHIFT
1:      orr     r3, r1, #(ARM94X_INDEXES - 1) << ARM94X_INDEX_SHIFT
2:      cp15_write r3, DCACHE_CLEAN_INVALIDATE_INDEX
        subs    r3, r3, r2, lsl #ARM94X_INDEX_SHIFT
        bhs     2b
        subs    r1, r1, r2, lsl #ARM94X_SEGMENT_SHIFT
        bhs     1b
        mov     r1, #0
        cp15_write r1, ICACHE_INVALIDATE_ALL
        cp15_write r1, DRAIN_WRITE_BUFFER
        mov     pc, lr
end_function clean_dcache_by_index_94x

// Changes r1.
function clean_dcache_whole_fa526
        return_if_deferred
        mov     r1, #0
        cp15_write r1, DCACHE_CLEAN_INVALIDATE_ALL
        cp15_write r1, ICACHE_INVALIDATE_ALL
        cp15_write r1, DRAIN_WRITE_BUFFER
        mov     pc, lr
end_function clean_dcache_whole_fa526

// Changes r1.
function clean_dcache_whole_v6
        mov     r1, #0
        tst     final_address, #caches_deferred
        cp15_write r1, DCACHE_CLEAN_INVALIDATE_ALL, eq
        cp15_write r1, ICACHE_INVALIDATE_ALL
        cp15_write r1, UNIFIED_CACHE_CLEAN_INVALIDATE_ALL, eq
        cp15_write r1, DRAIN_WRITE_BUFFER
        mov     pc, lr
end_function clean_dcache_whole_v6

// Changes r0 to r2, r10 and r11.
function clean_dcache_v7
line            .req r0
line_bytes      .req r1
line_mask       .req r2
last_line       .req r11
        allow_cp15_barriers r10
        mov     r10, #0
        tst     final_address, #caches_deferred
        bne     .Lsynchronise
        cp15_read r1, ID_MMFR1
        tst     r1, #ID_MMFR1_WHOLE_CACHE_MASK
        cp15_write r10, DCACHE_CLEAN_INVALIDATE_ALL, ne
        bne     .Lsynchronise

        cp15_read r2, CTR
        and     r2, r2, #CTR_DMINLINE_MASK
        mov     r2, r2, lsr #CTR_DMINLINE_SHIFT
        mov     line_bytes, #SMALLEST_LINE_BYTES_V7
        mov     line_bytes, line_bytes, lsl r2
        sub     line_mask, line_bytes, #1
        cmp     r0, range_end                   // An empty range between two lines touches none.
        tsteq   r0, line_mask
        beq     .Lsynchronise
        bic     line, r0, line_mask
        sub     last_line, range_end, #1
        bic     last_line, last_line, line_mask
        cmp     line, last_line
        bhi     .Lsynchronise

        // The test comes before the step, which wraps behind the last line of the address space.
1:      cp15_write line, DCACHE_CLEAN_INVALIDATE_LINE
        cmp     line, last_line
        add     line, line, line_bytes
        blo     1b

.Lsynchronise:
        cp15_write r10, DATA_BARRIER
        cp15_write r10, ICACHE_INVALIDATE_ALL
        cp15_write r10, DATA_BARRIER
        cp15_write r10, INSTRUCTION_BARRIER
        mov     pc, lr
end_function clean_dcache_v7

// Changes the flags alone.
function clean_dcache_test_loop
        return_if_deferred
1:      cp15_read APSR_nzcv, DCACHE_TEST_CLEAN_INVALIDATE       // Sets Z once no line is dirty.
        bne     1b
        cp15_write r0, ICACHE_INVALIDATE_ALL                    // The value is ignored.
        cp15_write r0, DRAIN_WRITE_BUFFER
        mov     pc, lr
end_function clean_dcache_test_loop

// For processors that cannot clean their whole cache: reads other memory until every line has been
// displaced. Expects MIDR in r9.
// Changes r1 to r3 and r11.
function clean_dcache_by_eviction
span            .req r2
stride          .req r11
        return_if_deferred
        mov     span, #EVICTION_DEFAULT_SPAN
        mov     stride, #EVICTION_DEFAULT_STRIDE
        cp15_read r3, CTR
        cmp     r3, r9                          // A missing cache type register reads as MIDR.
        beq     1f

        and     r1, r3, #CTR_DSIZE_MASK
        mov     r1, r1, lsr #CTR_DSIZE_SHIFT
        mov     span, #EVICTION_SMALLEST_SPAN
        mov     span, span, lsl r1
        tst     r3, #CTR_DSIZE_ONE_AND_A_HALF
        addne   span, span, span, lsr #1
        and     r1, r3, #CTR_DLEN_MASK
        mov     r1, r1, lsr #CTR_DLEN_SHIFT
        mov     stride, #EVICTION_SMALLEST_STRIDE
        mov     stride, stride, lsl r1

1:      adr     r1, clean_dcache_by_eviction
        bic     r1, r1, #EVICTION_ALIGNMENT - 1
        add     r2, r1, span
2:      ldr     r3, [r1], stride
        cmp     r1, r2
        bne     2b

        mov     r1, #0
        cp15_write r1, ICACHE_INVALIDATE_ALL
        cp15_write r1, DCACHE_INVALIDATE_ALL
        cp15_write r1, DRAIN_WRITE_BUFFER
        mov     pc, lr
end_function clean_dcache_by_eviction

// This cache writes through, so there is nothing to clean.
// Changes r1.
function invalidate_cache_74x
        return_if_deferred
        mov     r1, #0
        cp15_write r1, UNIFIED_CACHE_INVALIDATE_ALL
        mov     pc, lr
end_function invalidate_cache_74x
