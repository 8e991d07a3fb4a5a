// The jump into the kernel, and the HYP vectors that let it happen in HYP mode.
#include "boot/start/join_state.inc"

        .section .startup.kernel_entry, "ax"

        .balign HVBAR_ALIGNMENT
global_label handoff_hyp_table
        b       .                               // not used
        b       .                               // undefined instruction
        b       hyp_mmu_off_then_jump           // hypercall from HYP mode
        b       .                               // prefetch abort
        b       .                               // data abort
        b       jump_to_unpacked_image          // trap from a lower mode
        b       .                               // IRQ
        b       .                               // FIQ

// Turns the join state into the kernel_entry_registers and enters the kernel in the current mode.
function jump_to_unpacked_image
        mov     r0, #0
        mov     r1, machine_number
        mov     r2, boot_data
        mov     pc, final_address
end_function jump_to_unpacked_image

// For the road that never left HYP mode, whose MMU and data cache SCTLR does not govern.
function hyp_mmu_off_then_jump
        cp15_read r0, HSCTLR
        bic     r0, r0, #SCTLR_M | SCTLR_C
        cp15_write r0, HSCTLR
        armv7   isb
        b       jump_to_unpacked_image
end_function hyp_mmu_off_then_jump
