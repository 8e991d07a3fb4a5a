#pragma once

#include <unicorn/unicorn.h>

#include <functional>
#include <map>

#include "tests/support/packed_image.h"

// What the code asked of the processor, in order. A coprocessor register is named "CRn,CRm,opc2",
// with "4:" in front for opc1 4; a read is that name, a write has "=value" behind it, in
// hexadecimal. "isb", "hvc" and "eret" stand for those instructions.
using Trace = std::vector<std::string>;

// Splits at blanks.
Trace trace_of(const std::string& operations);

struct MemoryAccess {
    bool is_write;
    uint32_t address;
    uint32_t size;
};

// Runs the image's machine code on an ARMv4 core, which faults on any later instruction, and plays
// the system-control coprocessor and HYP mode itself. An unaligned access fails the test.
class ProcessorModel {
public:
    static constexpr uint32_t ram_start = 0x80000000, ram_bytes = 0x1000000;
    static constexpr uint32_t default_load_address = 0x80800000;
    static constexpr uint32_t return_address = ram_start + ram_bytes - 4;

    explicit ProcessorModel(const PackedImage& image, uint32_t load_address = default_load_address,
                            uc_cpu_arm core = UC_CPU_ARM_SA1110);
    ProcessorModel(const ProcessorModel&) = delete;
    ~ProcessorModel();

    // Adds the megabyte around an address to the memory, if it is not there.
    void map_section(uint32_t address);
    void write(uint32_t address, const Bytes& bytes);
    [[nodiscard]] Bytes read(uint32_t address, size_t size) const;
    [[nodiscard]] std::string read_text(uint32_t address) const;

    // r0 to r15.
    [[nodiscard]] uint32_t get(int number) const;
    void set(int number, uint32_t value);

    [[nodiscard]] uint32_t address_of(const std::string& symbol) const;

    // Runs until `end` is reached or the code stops in a branch to itself; returns whether it
    // reached `end`.
    bool run(uint32_t start, uint32_t end);
    // Calls a routine that must return.
    void call(const std::string& routine);

    // What coprocessor reads give. Writes are kept here too, but for the bits in `stuck_at_zero`.
    std::map<std::string, uint32_t> registers;
    std::map<std::string, uint32_t> stuck_at_zero;
    int dirty_lines = 0;  // How often test-and-clean finds the cache dirty.
    bool in_hyp_mode = false;

    Trace trace;
    std::map<uint32_t, std::function<void()>> on_reaching;
    std::function<void(const MemoryAccess&)> on_access;

private:
    void before_instruction(uint32_t address);
    bool play_system_instruction(uint32_t address, uint32_t instruction);
    void play_coprocessor(uint32_t instruction);
    [[nodiscard]] bool condition_holds(uint32_t instruction) const;
    [[nodiscard]] uint32_t cpsr() const;

    const PackedImage& image_;
    uint32_t load_address_;
    uint32_t elr_hyp_ = 0;
    uc_engine* engine_ = nullptr;
};
