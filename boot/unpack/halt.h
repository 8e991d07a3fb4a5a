// The end of every failure that has no firmware to return to. These use no data, so they work on
// both roads, before the fix-up too.
#pragma once

extern "C" {

// Emits the message and loops for ever, with memory and interrupts as they are.
[[noreturn]] void halt_with_message(const char* message);

// The linker script makes this the zero-divisor hook of the division routines.
[[noreturn]] void report_division_by_zero();

// For code that is built with length checks or a stack protector. None in the image is.
[[noreturn]] void report_buffer_overflow(const char* name);
[[noreturn]] void report_stack_smash();
}
