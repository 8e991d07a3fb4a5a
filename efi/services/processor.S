// Declared in processor.h.
#include "include/assembler.inc"

        .text

function read_cpsr
        mrs     r0, cpsr
        mov     pc, lr
end_function read_cpsr

.macro cp15_reader name, register:vararg
function \name
        cp15_read r0, \register
        mov     pc, lr
end_function \name
.endm

        cp15_reader read_sctlr, SCTLR
        cp15_reader read_hsctlr, HSCTLR
        cp15_reader read_id_mmfr0, ID_MMFR0
