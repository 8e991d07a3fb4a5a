// The least that a boot loader or firmware does: set a mode and three registers, and jump. Placed
// at address 0 it is also the vector table, and serves user mode's request for supervisor mode.
#define SEMIHOSTING_ENTER_SVC   0x17
#define SEMIHOSTING_EXIT        0x18

        .syntax unified
        .global _start
_start:
        b       reset
        b       fault                           // undefined instruction
        b       supervisor_call
        .rept   5
        b       fault
        .endr

reset:
        adr     r0, parameters
        ldm     r0!, {r1, r2}
        mrc     p15, 0, r3, c1, c0, 0
        orr     r3, r3, r1
        mcr     p15, 0, r3, c1, c0, 0
        msr     cpsr_cx, r2
        ldm     r0, {r0-r2, pc}

supervisor_call:
        ldr     r1, [lr, #-4]
        ldr     r2, semihosting_call
        cmp     r1, r2
        cmpeq   r0, #SEMIHOSTING_ENTER_SVC
        moveq   pc, lr

// Ends the emulator with a failing status.
fault:
        mov     r0, #SEMIHOSTING_EXIT
        mov     r1, #0
semihosting_call:
        svc     #0x123456

// The test appends them: bits to set in SCTLR, the CPSR, r0, r1, r2 and where to jump.
parameters:
