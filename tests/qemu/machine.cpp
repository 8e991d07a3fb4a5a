/*
 * Collects a QEMU command line, runs it and checks what the guest left behind. The constructor and
 * place() add options, and run_qemu() starts the process and keeps its console text. The report
 * functions search that text, while read() opens the file that backs the guest's RAM. Options must
 * therefore be added before boot() or run_until(), and checks belong after them.
 */
#include "tests/qemu/machine.h"

#include <fstream>

Machine::Machine(const std::string& machine, const std::string& cpu, uint32_t ram_start,
                 size_t ram_bytes)
    : ram_start_(ram_start) {
    // With share=on the guest's writes reach the file, which read() depends on.
    add({"qemu-system-arm", "-M", machine + ",memory-backend=ram", "-cpu", cpu, "-object",
         "memory-backend-file,id=ram,share=on,size=" + std::to_string(ram_bytes) +
             ",mem-path=" + (folder / "ram").string()});
    add({"-nodefaults", "-display", "none", "-no-reboot", "-serial", "stdio", "-semihosting"});
}

Machine Machine::bare(const std::string& cpu, size_t ram_bytes) {
    return {"none", cpu, 0, ram_bytes};
}

Machine Machine::virt(const std::string& properties) {
    return {"virt,highmem=off" + properties, "cortex-a15", virt_ram_start, 256 << 20};
}

void Machine::place(uint32_t address, const Bytes& bytes, const std::string& properties) {
    const Path file = folder.with_file("at-" + hex(address), bytes);
    add({"-device",
         "loader,force-raw=on,addr=0x" + hex(address) + ",file=" + file.string() + properties});
}

void Machine::start_with_loader(uint32_t address, const LoaderJump& jump) {
    place(
        address,
        read_file(arm_build_path("tests/guest/loader.bin")) +
            bytes_of_words({jump.control_bits, jump.cpsr, jump.r0, jump.r1, jump.r2, jump.target}),
        ",cpu-num=0");
}

int Machine::run_qemu(const std::string& stop_text) {
    const ProcessResult result = Process(command_).finish(stop_text);
    // Set before any check looks at the result, and kept in a member so that it outlives this
    // call.
    trace_.emplace(__FILE__, __LINE__, result);
    console_ = result.output;
    std::erase(console_, '\r');
    return result.status;
}

void Machine::boot() {
    if (run_qemu("") != 0) {
        ADD_FAILURE() << "the boot did not reach the end of the kernel";
        // A recorded failure alone would let the test go on and parse a report that may not be
        // there.
        throw std::runtime_error("nothing to check");
    }
}

void Machine::run_until(const std::string& text) {
    run_qemu(text);
    EXPECT_NE(console_.find(text), std::string::npos) << "never seen: " << text;
}

std::string Machine::reported(const std::string& name) const {
    const std::string label = "  " + name + ":";
    const size_t line = console_.find(label);
    if (line == std::string::npos)
        return "(not reported)";
    // Skips the padding after the colon: "  mode:   HYP" yields "HYP".
    const size_t value = console_.find_first_not_of(' ', line + label.size());
    return console_.substr(value, console_.find('\n', value) - value);
}

uint32_t Machine::reported_number(const std::string& name) const {
    // A missing line throws here, because "(not reported)" does not start with a hexadecimal
    // digit.
    return std::stoul(reported(name), nullptr, 16);
}

Bytes Machine::read(uint64_t address, size_t size) const {
    Bytes bytes(size);
    std::ifstream ram(folder / "ram", std::ios::binary);
    // The file starts at the first byte of RAM, so on virt the address 0x40008000 is at offset
    // 0x8000. An address below RAM gives a negative offset, and the read fails.
    ram.seekg(std::streamoff(address - ram_start_));
    if (!ram.read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes)))
        ADD_FAILURE() << "no RAM at " << hex(address);
    return bytes;
}

uint32_t Machine::read_word(uint64_t address) const {
    return word_at(read(address, sizeof(uint32_t)), 0);
}

void Machine::expect_entry(const KernelEntry& expected, const Bytes& kernel) const {
    EXPECT_EQ(reported_number("entered at"), expected.address);
    EXPECT_EQ(reported_number("r0"), 0);
    EXPECT_EQ(reported_number("r1"), expected.machine_number);
    EXPECT_EQ(reported_number("r2"), expected.boot_data);
    EXPECT_EQ(reported("mode"), expected.mode);
    EXPECT_EQ(reported("masks"), expected.masks);
    EXPECT_EQ(reported("MMU"), "off");
    EXPECT_EQ(reported("data cache"), "off");
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole kernels.
    EXPECT_TRUE(read(expected.address, kernel.size()) == kernel) << "the unpacked bytes differ";
}
