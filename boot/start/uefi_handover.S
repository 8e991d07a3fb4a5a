// The end of the UEFI road: from the firmware's processor state to the join state.
#include "boot/start/join_state.inc"

#define NO_MACHINE_NUMBER       0xffffffff

tree_bytes      .req r5

        .section .startup.uefi_handover, "ax"

// Declared in include/handover.h. The stub has chosen and reserved the kernel's place, so there is
// nothing to look for and nothing to move.
function uefi_stub_handover
        mov     final_address, r0
        mov     boot_data, r1
        mov     tree_bytes, r2

        // This stretch goes on running when the caches go off, so it must be in memory.
        adr_far r0, dispatch_by_processor_id
        adr     r1, uefi_stub_handover_end
        bl      cache_writeback_range

        mrs     r0, cpsr
        msr     spsr_cxsf, r0
        test_hyp_mode cpsr, r0
        beq     .Lin_hyp_mode

        // Supervisor mode: unpack behind the firmware's translation, or our own if it has none.
        cp15_read r0, SCTLR
        tst     r0, #SCTLR_M
        orreq   final_address, final_address, #caches_deferred
        b       .Ljoin

.Lin_hyp_mode:
        cp15_read r0, HSCTLR
        tst     r0, #SCTLR_M
        beq     .Lleave_hyp_mode

        // Stay in HYP mode, behind the firmware's translation. Our vectors are A32 code.
        bic     r0, r0, #SCTLR_TE
        cp15_write r0, HSCTLR
        adr_far r0, handoff_hyp_table
        cp15_write r0, HVBAR
        armv7   isb
        b       .Ljoin

        // The section table serves supervisor mode only: go there as after a boot loader.
.Lleave_hyp_mode:
        mov     r6, final_address
        bl      hyp_shim_setup
        bl      enter_supervisor_mode
        mov     r0, #PSR_MODE_HYP
        msr     spsr_cxsf, r0
        orr     final_address, r6, #caches_deferred

.Ljoin:
        mov     r0, boot_data
        add     r1, boot_data, tree_bytes
        bl      cache_writeback_range

        bl      load_stack_top
        mov     machine_number, #NO_MACHINE_NUMBER
        b       fixup_and_unpack
end_function uefi_stub_handover
uefi_stub_handover_end:
