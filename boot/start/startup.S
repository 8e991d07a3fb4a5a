// The road from a boot loader's jump to the kernel. Every address is formed from the program
// counter, so the code runs wherever it was loaded or has copied itself to.
#include "boot/start/join_state.inc"

#define SEMIHOSTING_CALL        0x123456
#define SEMIHOSTING_ENTER_SVC   0x17

#define RAM_GUESS_MASK          0xf8000000      // Rounds down to 128 MB.
#define CACHE_DEFER_MARGIN      (0x100000 + SECTION_TABLE_BYTES)
#define COPY_ALIGNMENT          0x100
#define COPY_STEP               32              // Eight registers.

        .section .startup.road, "ax"

// Entered with the loader_entry_registers: r1 = machine number, r2 = address of the boot data,
// MMU off, any mode. Never returns.
function startup_entry
        // FIQ mode has an r8 to r14 of its own, so only low registers survive the change of mode.
        mrs     r5, cpsr
        bl      hyp_shim_setup
        mov     machine_number, r1
        mov     r6, r2

        tst     r5, #PSR_MODE_PRIVILEGED
        bne     1f
        mov     r0, #SEMIHOSTING_ENTER_SVC      // User mode cannot leave by itself.
        svc     #SEMIHOSTING_CALL
1:      bl      enter_supervisor_mode
        msr     spsr_cxsf, r5
        mov     boot_data, r6

        bl      load_stack_top
        and     r0, pc, #RAM_GUESS_MASK
        mov     r1, boot_data
        bl      choose_ram_start
        add     final_address, r0, #KERNEL_OFFSET

        // The section table goes just below the kernel. Where it might land on this image, the
        // caches wait until the image is out of the way.
        mov     r0, pc
        cmp     r0, final_address
        ldrlo   r0, .Ldefer_bound_offset
.Ladd_defer_bound:
        addlo   r0, r0, pc
        cmplo   final_address, r0
        orrlo   final_address, final_address, #caches_deferred
        blhs    cache_enable_for_cpu

// A relocated copy starts here again; nothing in front of this label is sure to be copied.
global_label resume_after_copy
.if resume_after_copy - .Ladd_defer_bound != 16
        .error "the bound of the cache-defer test counts on pc reading as resume_after_copy - 8"
.endif
        bl      load_stack_top
        bl      read_unpacked_size
        bic     r1, final_address, #caches_deferred
        add     r9, r1, r0                      // The end of the kernel.

        // Stay if the kernel and its section table lie above the heap, or if the kernel ends below
        // the code that is still to run.
        add     r0, sp, #IMAGE_HEAP_BYTES + SECTION_TABLE_BYTES
        cmp     r1, r0
        bhs     fixup_and_unpack
        adr     r0, fixup_and_unpack
        cmp     r9, r0
        bls     fixup_and_unpack

        // Move the image to just above the kernel. The copy may overwrite the old code from
        // RELOCATION_GAP_BYTES behind fixup_and_unpack on; the linker script keeps all that runs
        // until the jump in front of that.
source          .req r5
read_cursor     .req r6
write_cursor    .req r9
        add     write_cursor, r9, #RELOCATION_GAP_BYTES + COPY_ALIGNMENT
        bic     write_cursor, write_cursor, #COPY_ALIGNMENT - 1
        adr     source, resume_after_copy
        bic     source, source, #COPY_STEP - 1

        // The HYP vectors move first, while the old ones can still serve the request.
        adr_far r0, hyp_shim_table
        sub     r0, r0, source
        add     r0, r0, write_cursor
        test_hyp_mode spsr, r1
        bleq    hyp_request_vector_base

        adr     r0, .Lstack_top_offset
        ldr     r1, .Ldata_end_offset
        add     r0, r0, r1
        sub     r0, r0, source
        add     r0, r0, #COPY_STEP - 1
        bic     r0, r0, #COPY_STEP - 1
        add     read_cursor, source, r0
        add     write_cursor, write_cursor, r0

        // From the top down, since the copy may overlap its source from above.
1:      ldmdb   read_cursor!, {r0-r3, r10-r12, lr}
        stmdb   write_cursor!, {r0-r3, r10-r12, lr}
        cmp     read_cursor, source
        bhi     1b

distance        .req r6
        sub     distance, write_cursor, source
        mov     r0, write_cursor
        add     r1, sp, distance
        bl      cache_writeback_range
        adr     r0, resume_after_copy
        add     pc, r0, distance
end_function startup_entry

// Where the two roads meet. Entered with the join state; never returns.
function fixup_and_unpack
load_address    .req r0
bss_cursor      .req r2
bss_limit       .req r3
slot_cursor     .req r9
slot_limit      .req r10
        adr     r0, link_address_table
        ldm     r0, {r1, bss_cursor, bss_limit, slot_cursor, slot_limit}
        subs    load_address, r0, r1
        beq     2f
        add     bss_cursor, bss_cursor, load_address
        add     bss_limit, bss_limit, load_address
        add     slot_cursor, slot_cursor, load_address
        add     slot_limit, slot_limit, load_address
1:      ldr     r1, [slot_cursor]
        add     r1, r1, load_address
        str     r1, [slot_cursor], #4
        cmp     slot_cursor, slot_limit
        blo     1b

        // The last round may run into the bottom of the stack, which is empty.
2:      mov     r0, #0
3:      .rept   4
        str     r0, [bss_cursor], #4
        .endr
        cmp     bss_cursor, bss_limit
        blo     3b

        tst     final_address, #caches_deferred
        bic     final_address, final_address, #caches_deferred
        blne    cache_enable_for_cpu

        mov     r0, final_address
        mov     r1, sp
        add     r2, sp, #IMAGE_HEAP_BYTES
        mov     r3, machine_number
        bl      unpack_payload

        bl      read_unpacked_size
        add     r1, final_address, r0
        mov     r0, final_address
        bl      cache_writeback_range
        bl      cache_disable_for_cpu

        test_hyp_mode spsr, r0
        bne     jump_to_unpacked_image
        adr_far r0, handoff_hyp_table
        bl      hyp_request_vector_base
        armv7   hvc 0
        b       .
end_function fixup_and_unpack

// Five link addresses, which give the load address and what to fix up; then four distances, which
// hold at any load address.
global_label link_address_table
        .word   link_address_table
        .word   bss_start
        .word   bss_end
        .word   global_offset_table
        .word   global_offset_table + GLOBAL_OFFSET_TABLE_BYTES
global_label link_addresses_end
.Lstack_top_offset:
        .word   stack_top - .Lstack_top_offset
.Ldata_end_offset:
        .word   data_end - .Lstack_top_offset
.Ldefer_bound_offset:
        .word   bss_end + CACHE_DEFER_MARGIN - resume_after_copy
.Lsize_word_offset:
        .word   unpacked_size_word - .Lsize_word_offset

// Sets sp to the stack top of the running copy.
// Changes r0 and r1.
function load_stack_top
        adr     r0, .Lstack_top_offset
        ldr     r1, [r0]
        add     sp, r0, r1
        mov     pc, lr
end_function load_stack_top

// Returns the kernel's size in r0. The word has no alignment, so it is read by bytes.
// Changes r1 and r2.
function read_unpacked_size
        adr     r1, .Lsize_word_offset
        ldr     r2, [r1]
        ldrb    r0, [r1, r2]!
        .irp    byte, 1, 2, 3
        ldrb    r2, [r1, #\byte]
        orr     r0, r0, r2, lsl #8 * \byte
        .endr
        mov     pc, lr
end_function read_unpacked_size
