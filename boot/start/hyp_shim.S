// What stays behind in HYP mode while the start-up code works in supervisor mode, so that the
// kernel can be given HYP mode back.
//
// A hypercall is HVC #0 with the request in r0 and its argument in r1. The result comes back in
// r0; no other register changes.
#include "include/assembler.inc"

#define HYP_REQUEST_VECTOR_BASE 0
#define HYP_REQUEST_JUMP        1

.equ hyp_call_error_value, 0x0badca11

        .section .startup.hyp_shim, "ax"

        .balign HVBAR_ALIGNMENT
global_label hyp_shim_table
        b       .                               // not used
        b       .                               // undefined instruction
        b       .                               // hypercall from HYP mode
        b       .                               // prefetch abort
        b       .                               // data abort
        b       hyp_shim_dispatch               // trap from a lower mode
        b       .                               // IRQ
        b       .                               // FIQ

function hyp_shim_dispatch
        cmp     r0, #HYP_REQUEST_JUMP
        moveq   pc, r1
        cmp     r0, #HYP_REQUEST_VECTOR_BASE
        cp15_write r1, HVBAR, eq                // The request's number, 0, is also its result.
        ldrne   r0, =hyp_call_error_value
        armv7   eret
        .ltorg
end_function hyp_shim_dispatch

// In HYP mode, installs the shim and puts the HYP registers into a neutral state; in any other
// mode, does nothing.
// Changes r4 and r7.
function hyp_shim_setup
        test_hyp_mode cpsr, r4
        movne   pc, lr

        adr     r7, hyp_shim_table
        cp15_write r7, HVBAR

        // No traps to HYP mode; its MMU and caches off.
        mov     r7, #0
        cp15_write r7, HCR
        cp15_write r7, HCPTR
        cp15_write r7, HSTR
        cp15_write r7, HSCTLR
        cp15_read r7, HDCR
        and     r7, r7, #HDCR_HPMN_MASK
        cp15_write r7, HDCR

        // Firmware that enters in HYP mode may never have set up supervisor mode.
        cp15_read r7, SCTLR
        orr     r7, r7, #SCTLR_CP15BEN
        bic     r7, r7, #SCTLR_ITD | SCTLR_SED
        bic     r7, r7, #SCTLR_WXN | SCTLR_UWXN
        cp15_write r7, SCTLR
        cp15_read r7, MIDR
        cp15_write r7, VPIDR
        cp15_read r7, MPIDR
        cp15_write r7, VMPIDR

        // Open the GIC's system registers, if it has them and they can be opened.
        cp15_read r7, ID_PFR1
        tst     r7, #ID_PFR1_GIC_MASK
        moveq   pc, lr
        cp15_read r7, ICC_HSRE
        orr     r7, r7, #ICC_HSRE_SRE | ICC_HSRE_ENABLE
        cp15_write r7, ICC_HSRE
        armv7   isb
        cp15_read r7, ICC_HSRE
        tst     r7, #ICC_HSRE_SRE
        moveq   pc, lr
        mov     r7, #0
        cp15_write r7, ICH_HCR
        mov     pc, lr
end_function hyp_shim_setup

// Sets the HYP vector base to r0.
// Changes r0 and r1.
function hyp_request_vector_base
        mov     r1, r0
        mov     r0, #HYP_REQUEST_VECTOR_BASE
        armv7   hvc 0
        mov     pc, lr
end_function hyp_request_vector_base

// Continues at r0 in HYP mode. Never returns.
function hyp_request_jump
        mov     r1, r0
        mov     r0, #HYP_REQUEST_JUMP
        armv7   hvc 0
        b       .
end_function hyp_request_jump
