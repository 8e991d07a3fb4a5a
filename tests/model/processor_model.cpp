/*
 * Runs ARM machine code in Unicorn and steps in for the system instructions that the emulated core
 * is not to run itself. A hook ahead of each instruction leads to before_instruction, which calls
 * the test's callbacks, stops at a branch to itself and passes the rest to
 * play_system_instruction. What is played there works on the registers map, in_hyp_mode and
 * elr_hyp_, and the trace records the coprocessor accesses and the isb, hvc and eret. A test
 * therefore fills the maps and callbacks first, then uses run or call, then reads the trace.
 */
#include "tests/model/processor_model.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace {

constexpr int lr = 14, pc = 15;
constexpr uint32_t flag_n = 1U << 31, flag_z = 1 << 30, flag_c = 1 << 29, flag_v = 1 << 28;
constexpr uint32_t thumb_state = 1 << 5;
// Unicorn reports no error when this count runs out, so code that loops for ever shows up as run()
// returning false.
constexpr size_t instruction_limit = 50'000'000;

// Unicorn numbers r0 to r12 in a row but keeps sp, lr and pc elsewhere, hence the table.
int register_id(int number) {
    constexpr int from_r13[] = {UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC};
    return number < 13 ? UC_ARM_REG_R0 + number : from_r13[number - 13];
}

void check(uc_err error) {
    if (error != UC_ERR_OK)
        throw std::runtime_error(uc_strerror(error));
}

int field(uint32_t instruction, int lowest_bit, int bits) {
    return int(instruction >> lowest_bit & ((1 << bits) - 1));
}

}  // namespace

Trace trace_of(const std::string& operations) {
    std::istringstream words(operations);
    return {std::istream_iterator<std::string>(words), {}};
}

ProcessorModel::ProcessorModel(const PackedImage& image, uint32_t load_address, uc_cpu_arm core)
    : image_(image), load_address_(load_address) {
    check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &engine_));
    // The core has to be chosen before the engine is first used, so this stays ahead of the
    // mapping.
    check(uc_ctl_set_cpu_model(engine_, core));
    check(uc_mem_map(engine_, ram_start, ram_bytes, UC_PROT_ALL));
    // Does nothing for an address in the standing RAM. An image loaded elsewhere has to fit into
    // the rest of its megabyte, since the next line writes it at once.
    map_section(load_address);
    write(load_address, image.file);

    // Unicorn takes plain C function pointers, so the lambdas capture nothing and get the model as
    // user data. The hooks keep that pointer, so the object must stay where it is.
    const uc_cb_hookcode_t code_hook = [](uc_engine*, uint64_t address, uint32_t, void* self) {
        static_cast<ProcessorModel*>(self)->before_instruction(address);
    };
    const uc_cb_hookmem_t memory_hook = [](uc_engine*, uc_mem_type type, uint64_t address, int size,
                                           int64_t, void* self) {
        EXPECT_EQ(address % size, 0) << "unaligned access at " << hex(address);
        if (const auto& on_access = static_cast<ProcessorModel*>(self)->on_access)
            on_access({type == UC_MEM_WRITE, uint32_t(address), uint32_t(size)});
    };
    // A begin of 1 above an end of 0 asks Unicorn for the whole address space.
    uc_hook hook = 0;
    check(
        uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(code_hook), this, 1, 0));
    check(uc_hook_add(engine_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                      reinterpret_cast<void*>(memory_hook), this, 1, 0));
}

ProcessorModel::~ProcessorModel() {
    uc_close(engine_);
}

void ProcessorModel::map_section(uint32_t address) {
    constexpr uint32_t section_bytes = 1 << 20;
    // Masking with the negated size rounds down: 0x80408000 gives 0x80400000. UC_ERR_MAP means
    // that the range overlaps a mapping, which is taken as being there already.
    const uc_err error = uc_mem_map(engine_, address & -section_bytes, section_bytes, UC_PROT_ALL);
    check(error == UC_ERR_MAP ? UC_ERR_OK : error);
}

void ProcessorModel::write(uint32_t address, const Bytes& bytes) {
    check(uc_mem_write(engine_, address, bytes.data(), bytes.size()));
}

Bytes ProcessorModel::read(uint32_t address, size_t size) const {
    Bytes bytes(size);
    check(uc_mem_read(engine_, address, bytes.data(), size));
    return bytes;
}

std::string ProcessorModel::read_text(uint32_t address) const {
    std::string text;
    while (const uint8_t byte = read(address++, 1)[0])
        text += char(byte);
    return text;
}

uint32_t ProcessorModel::get(int number) const {
    uint32_t value = 0;
    uc_reg_read(engine_, register_id(number), &value);
    return value;
}

void ProcessorModel::set(int number, uint32_t value) {
    uc_reg_write(engine_, register_id(number), &value);
}

uint32_t ProcessorModel::cpsr() const {
    uint32_t value = 0;
    uc_reg_read(engine_, UC_ARM_REG_CPSR, &value);
    return value;
}

uint32_t ProcessorModel::address_of(const std::string& symbol) const {
    // Symbols are offsets into the image as it was loaded; for a relocated copy the caller adds
    // the distance.
    return load_address_ + image_[symbol];
}

bool ProcessorModel::run(uint32_t start, uint32_t end) {
    const uc_err error = uc_emu_start(engine_, start, end, 0, instruction_limit);
    EXPECT_EQ(error, UC_ERR_OK) << uc_strerror(error) << " at " << hex(get(pc));
    return get(pc) == end;
}

void ProcessorModel::call(const std::string& routine) {
    set(lr, return_address);
    EXPECT_TRUE(run(address_of(routine), return_address)) << routine << " did not return";
}

void ProcessorModel::before_instruction(uint32_t address) {
    constexpr uint32_t branch_to_itself = 0xeafffffe;
    // Callbacks come first, so they see the state before the instruction, and they work in Thumb
    // code too. The patterns below are A32 encodings and would misread Thumb halfwords.
    if (const auto watch = on_reaching.find(address); watch != on_reaching.end())
        watch->second();
    if (cpsr() & thumb_state)
        return;

    uint32_t instruction = 0;
    uc_mem_read(engine_, address, &instruction, sizeof instruction);
    if (instruction == branch_to_itself)
        uc_emu_stop(engine_);
    else if (play_system_instruction(address, instruction))
        set(pc, address + 4);
}

// Returns whether the core is to go on behind the instruction instead of running it.
bool ProcessorModel::play_system_instruction(uint32_t address, uint32_t instruction) {
    constexpr uint32_t isb = 0xf57ff06f, hvc_0 = 0xe1400070, eret = 0xe160006e;
    // The mask leaves out the condition and bit 20, so conditional accesses, reads and writes all
    // match.
    const bool is_cp15 = (instruction & 0x0f000f10) == 0x0e000f10;
    const bool reads_cpsr = (instruction & 0xffff0fff) == 0xe10f0000;
    const bool writes_elr_hyp = (instruction & 0xfffffff0) == 0xe12ef300;

    // An access whose condition fails is still stepped over, but leaves no trace.
    if (is_cp15) {
        if (condition_holds(instruction))
            play_coprocessor(instruction);
    } else if (instruction == isb) {
        trace.emplace_back("isb");
    } else if (reads_cpsr && in_hyp_mode) {
        set(field(instruction, 12, 4), (cpsr() & ~0x1fU) | 0x1a);
    } else if (writes_elr_hyp && in_hyp_mode) {
        elr_hyp_ = get(field(instruction, 0, 4));
    } else if (instruction == hvc_0) {
        trace.emplace_back("hvc");
        // An hvc from HYP mode enters the table at 0x08, one from any other mode at 0x14; both
        // leave the model in HYP mode.
        elr_hyp_ = address + 4;
        set(pc, registers["4:c12,c0,0"] + (std::exchange(in_hyp_mode, true) ? 0x08 : 0x14));
        // The pc is already set; returning true would overwrite it with the next address.
        return false;
    } else if (instruction == eret && in_hyp_mode) {
        trace.emplace_back("eret");
        in_hyp_mode = false;
        set(pc, elr_hyp_);
        return false;
    } else {
        return false;
    }
    return true;
}

void ProcessorModel::play_coprocessor(uint32_t instruction) {
    const int opc1 = field(instruction, 21, 3), target = field(instruction, 12, 4);
    const bool is_read = field(instruction, 20, 1);
    // For example 0xee8c0f10 has opc1 4, CRn 12, CRm 0 and opc2 0, which gives "4:c12,c0,0".
    const std::string name = (opc1 ? std::to_string(opc1) + ":c" : "c") +
                             std::to_string(field(instruction, 16, 4)) + ",c" +
                             std::to_string(field(instruction, 0, 4)) + "," +
                             std::to_string(field(instruction, 5, 3));
    trace.push_back(is_read ? name : name + "=" + hex(get(target)));

    if (!is_read) {
        // The trace has the value as written, the map what sticks: f with a mask of 1 is kept as
        // e. A name not in the maps counts as 0.
        registers[name] = get(target) & ~stuck_at_zero[name];
    } else if (target != pc) {
        set(target, registers[name]);
    } else {  // Test and clean, which answers in the flags.
        // With dirty_lines at 2, two reads clear Z and the third sets it, which ends the caller's
        // loop.
        const uint32_t status = (cpsr() & ~flag_z) | (dirty_lines-- > 0 ? 0 : flag_z);
        uc_reg_write(engine_, UC_ARM_REG_CPSR, &status);
    }
}

bool ProcessorModel::condition_holds(uint32_t instruction) const {
    const uint32_t status = cpsr();
    const bool n = status & flag_n, z = status & flag_z, c = status & flag_c, v = status & flag_v;
    // Conditions come in pairs: the upper three bits select the entry and the lowest inverts it.
    // NE is 0001, so entry 0, z, must be false; AL is 1110, so entry 7 holds as it is.
    const bool holds[] = {z, c, n, v, c && !z, n == v, !z && n == v, true};
    return holds[field(instruction, 29, 3)] != bool(field(instruction, 28, 1));
}
