#include <cstring>

#include "demo/kernel.h"

namespace {

enum class Operation : uint32_t { write_text = 0x04, exit = 0x18 };
constexpr uint32_t exit_reason_finished = 0x20026;

void semihosting_call(Operation operation, uintptr_t argument) {
    register Operation r0 asm("r0") = operation;
    register uintptr_t r1 asm("r1") = argument;
    asm volatile("svc 0x123456" : "+r"(r0) : "r"(r1) : "lr", "memory");
}

}  // namespace

extern "C" [[noreturn]] void semihosting_exit() {
    for (;;)
        semihosting_call(Operation::exit, exit_reason_finished);
}

void print(const char* text) {
    semihosting_call(Operation::write_text, reinterpret_cast<uintptr_t>(text));
}

void print_field(const char* name, const char* value) {
    constexpr size_t name_columns = 14;
    print("  ");
    print(name);
    print(":");
    for (size_t column = strlen(name); column < name_columns; ++column)
        print(" ");
    print(value);
    print("\n");
}

void print_field(const char* name, uint32_t value) {
    char text[] = "0x00000000";
    for (char* digit = text + strlen(text); value != 0; value /= 16)
        *--digit = "0123456789abcdef"[value % 16];
    print_field(name, text);
}
