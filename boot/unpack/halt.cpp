#include "boot/unpack/halt.h"

#include "boot/unpack/emit_text.h"

void halt_with_message(const char* message) {
    emit_text("\n\n");
    emit_text(message);
    emit_text("\n\n -- System halted");
    for (;;)
        asm volatile("");  // A loop without any effect is one that the compiler may remove.
}

void report_division_by_zero() {
    halt_with_message("Attempting division by 0!");
}

void report_buffer_overflow(const char* /*name*/) {
    halt_with_message("detected buffer overflow");
}

void report_stack_smash() {
    halt_with_message("stack-protector: Kernel stack is corrupted\n");
}
