// The first instructions of a kernel. It runs at any address and writes only to its stack, in the
// free memory just below it, so that afterwards all unpacked bytes can be compared.
        .syntax unified
        .section .start, "ax"

        .global kernel_start
kernel_start:
        mrs     r3, cpsr
        adr     r4, kernel_start
        mov     sp, r4
        push    {r0-r5}                 // An EntryState, and a word that keeps sp aligned.
        mov     r0, sp
        bl      kernel_main
        b       semihosting_exit
