// What start.S and semihosting.cpp give a kernel, and what they expect of it.
#pragma once

#include <cstdint>

struct EntryState {
    uint32_t r0, r1, r2;
    uint32_t cpsr;
    uint32_t pc;
};

// The kernel proper. The machine is switched off when it returns.
extern "C" void kernel_main(const EntryState& entry);

// These speak to the emulator or debugger, so they work on a machine without any device.
void print(const char* text);
void print_field(const char* name, const char* value);
void print_field(const char* name, uint32_t value);
