// The way into supervisor mode from any privileged mode.
#include "include/assembler.inc"

        .section .startup.supervisor_mode, "ax"

// Returns in supervisor mode with IRQ and FIQ masked, and asynchronous aborts too if it was called
// in HYP mode.
// Changes r0 and r1.
function enter_supervisor_mode
        mrs     r0, cpsr
        bic     r0, r0, #PSR_MODE_MASK
        orr     r0, r0, #PSR_MODE_SVC | PSR_I | PSR_F
        test_hyp_mode cpsr, r1
        beq     1f
        mov     r1, lr                          // Supervisor mode has another lr.
        msr     cpsr_c, r0
        mov     pc, r1

        // Only an exception return leaves HYP mode.
1:      orr     r0, r0, #PSR_A
        msr     spsr_cxsf, r0
        armv7   msr elr_hyp, lr
        armv7   eret
end_function enter_supervisor_mode
