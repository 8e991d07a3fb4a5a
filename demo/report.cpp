// The demonstration kernel: reports how it was entered. It shares no definition with the image,
// so that it cannot share a mistake with it either.
#include <libfdt.h>

#include "demo/kernel.h"

namespace {

constexpr uint32_t mode_mask = 0x1f, mode_supervisor = 0x13, mode_hyp = 0x1a;
constexpr uint32_t fiq_masked = 1 << 6, irq_masked = 1 << 7, aborts_masked = 1 << 8;
constexpr uint32_t mmu_on = 1 << 0, data_cache_on = 1 << 2;
constexpr uint32_t midr_cpuid_scheme = 0xf << 16, pfr1_generic_timer = 0xf << 16;

template <int opc1, int crn, int crm, int opc2>
uint32_t read_cp15() {
    uint32_t value = 0;
    asm volatile("mrc p15, %c1, %0, c%c2, c%c3, %c4"
                 : "=r"(value)
                 : "i"(opc1), "i"(crn), "i"(crm), "i"(opc2));
    return value;
}

constexpr auto read_midr = read_cp15<0, 0, 0, 0>;
constexpr auto read_id_pfr1 = read_cp15<0, 0, 1, 1>;
constexpr auto read_sctlr = read_cp15<0, 1, 0, 0>;
constexpr auto read_hsctlr = read_cp15<4, 1, 0, 0>;

// The low word of the generic timer's count, or 0 on a processor without one.
uint32_t ticks_since_reset() {
    if ((read_midr() & midr_cpuid_scheme) != midr_cpuid_scheme ||
        (read_id_pfr1() & pfr1_generic_timer) == 0)
        return 0;
    register uint32_t low asm("r0");
    asm volatile(".inst 0xec510f1e  @ mrrc p15, 1, r0, r1, c14" : "=r"(low) : : "r1");
    return low;
}

const char* name_of_mode(uint32_t mode) {
    if (mode == mode_supervisor)
        return "supervisor";
    return mode == mode_hyp ? "HYP" : "unexpected";
}

const char* command_line_in(const void* boot_data) {
    const int chosen = boot_data ? fdt_path_offset(boot_data, "/chosen") : -1;
    const void* text = chosen >= 0 ? fdt_getprop(boot_data, chosen, "bootargs", nullptr) : nullptr;
    return text ? static_cast<const char*>(text) : "(none)";
}

}  // namespace

void kernel_main(const EntryState& entry) {
    const uint32_t ticks = ticks_since_reset();
    const uint32_t mode = entry.cpsr & mode_mask;
    const uint32_t control = mode == mode_hyp ? read_hsctlr() : read_sctlr();
    const char masks[] = {entry.cpsr & aborts_masked ? 'A' : '-',
                          entry.cpsr & irq_masked ? 'I' : '-', entry.cpsr & fiq_masked ? 'F' : '-',
                          '\0'};

    print("Kavro demonstration kernel\n");
    print_field("entered at", entry.pc);
    print_field("r0", entry.r0);
    print_field("r1", entry.r1);
    print_field("r2", entry.r2);
    print_field("mode", name_of_mode(mode));
    print_field("masks", masks);
    print_field("MMU", control & mmu_on ? "on" : "off");
    print_field("data cache", control & data_cache_on ? "on" : "off");
    print_field("command line", command_line_in(reinterpret_cast<const void*>(entry.r2)));
    if (ticks != 0)
        print_field("timer ticks", ticks);
}
