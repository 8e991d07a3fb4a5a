#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/files.h"
#include "tests/support/process.h"

// What a kernel must find when it is entered. On every road r0 is 0 and the MMU and the data cache
// are off.
struct KernelEntry {
    uint32_t address;
    uint32_t machine_number;
    uint32_t boot_data;
    std::string mode;
    std::string masks;
};

// The state in which tests/guest/loader.S jumps.
struct LoaderJump {
    uint32_t control_bits, cpsr, r0, r1, r2, target;
};

constexpr uint32_t supervisor_mode = 0x13, hyp_mode = 0x1a;

// One run of QEMU. Its RAM is a file, so a test can look at what the kernel was left with. From the
// run on, every failure of the test shows the command line and the console.
class Machine {
public:
    // `-M none`: a processor and RAM at 0.
    static Machine bare(const std::string& cpu, size_t ram_bytes = 128 << 20);
    // `-M virt` with a Cortex-A15 and RAM at virt_ram_start.
    static Machine virt(const std::string& properties = "");
    static constexpr uint32_t virt_ram_start = 0x40000000;

    void add(const Command& options) { command_ = command_ + options; }
    void place(uint32_t address, const Bytes& bytes, const std::string& properties = "");
    void start_with_loader(uint32_t address, const LoaderJump& jump);

    // Runs until the kernel switches the machine off, and throws if it does not.
    void boot();
    void run_until(const std::string& text);

    // The console, without carriage returns.
    [[nodiscard]] const std::string& console() const { return console_; }
    // The value of a line of the kernel's report.
    [[nodiscard]] std::string reported(const std::string& name) const;
    [[nodiscard]] uint32_t reported_number(const std::string& name) const;

    [[nodiscard]] Bytes read(uint64_t address, size_t size) const;
    [[nodiscard]] uint32_t read_word(uint64_t address) const;

    void expect_entry(const KernelEntry& expected, const Bytes& kernel) const;

    const TemporaryFolder folder;

private:
    Machine(const std::string& machine, const std::string& cpu, uint32_t ram_start,
            size_t ram_bytes);
    int run_qemu(const std::string& stop_text);

    uint32_t ram_start_;
    Command command_;
    std::string console_;
    std::optional<testing::ScopedTrace> trace_;
};
