// The UEFI road on real firmware, checked from the kernel's side.
#include <gmock/gmock.h>
#include <libfdt.h>

#include <set>
#include <thread>

#include "tests/qemu/uefi_machine.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* cpu_state_guid = "ef79e4aa-3c3d-4989-b902-07a943e550d2";
constexpr const char* memreserve_guid = "888eb0c6-8ede-4ff5-a8f0-9aee5cb977c2";
constexpr const char* display_guid = "e03fc20a-85dc-406e-b90e-4ab502371d95";
constexpr const char* seed_guid = "1ce1e5bc-7ceb-42f2-81e5-8aadf180f57b";
constexpr const char* tpm_log_guid = "b7799cb0-eca2-4943-9667-1fae07b747fa";
constexpr uint32_t loader_data = 2, runtime_data = 6, acpi_reclaim = 9;

// Takes what follows the prefix wherever it stands in a line, so anything the firmware printed
// before it is dropped. Lines without the prefix are skipped, which lets tests compare the stub's
// messages and their order exactly.
std::string stub_lines(const Machine& machine) {
    const std::string prefix = "EFI stub: ";
    std::istringstream console(machine.console());
    std::string lines;
    for (std::string line; std::getline(console, line);)
        if (const size_t start = line.find(prefix); start != std::string::npos)
            lines += line.substr(start + prefix.size()) + "\n";
    return lines;
}

// What holds after every boot.
void expect_handover(const Machine& machine, const KernelView& view, const PackedImage& image,
                     uint32_t mode) {
    const uint32_t cpu_state = view.table(cpu_state_guid);
    const uint32_t exit_cpsr = machine.read_word(cpu_state + 8);
    // The table holds two pairs of words, at 0 and at 8. In each, the first word is a CPSR, whose
    // low five bits are the mode, and bit 0 of the second tells whether the MMU was on.
    for (const uint32_t offset : {0, 8}) {
        EXPECT_EQ(machine.read_word(cpu_state + offset) & 0x1f, mode);
        EXPECT_EQ(machine.read_word(cpu_state + offset + 4) & 1, 1) << "the firmware's MMU";
    }
    const std::string firmwares_masks = {
        exit_cpsr & 0x100 ? 'A' : '-', exit_cpsr & 0x80 ? 'I' : '-', exit_cpsr & 0x40 ? 'F' : '-'};
    const bool hyp = mode == hyp_mode;
    machine.expect_entry({0x40008000, 0xffffffff, view.tree_address, hyp ? "HYP" : "supervisor",
                          hyp ? "AIF" : firmwares_masks},
                         image.kernel);

    // A missing table cannot pass as an empty one. table() would return 0, which lies below this
    // machine's RAM, so read() would record a failure although it returns zeros.
    EXPECT_EQ(machine.read(view.table(memreserve_guid), 16), Bytes(16));
    // text() appends a terminating zero, which the slice cuts off again.
    EXPECT_EQ(machine.read(view.number("kavro,uefi-system-table"), 8),
              slice(text("IBI SYST"), 0, 8));
    EXPECT_EQ(view.number("kavro,uefi-mmap-desc-ver"), 1);
    EXPECT_EQ(fdt_num_mem_rsv(view.tree.data()), 0);
    // One region must hold the whole range, since memory_type() does not join neighbours. The
    // range starts 0x5000 below the kernel's address.
    EXPECT_EQ(view.memory_type(0x40003000, 0x2000000), loader_data);
    EXPECT_EQ(view.memory_type(view.tree_address, 0x200000), loader_data);
    EXPECT_EQ(
        view.memory_type(view.number("kavro,uefi-mmap-start"), view.number("kavro,uefi-mmap-size")),
        loader_data);
}

void expect_virtual_addresses(const KernelView& view) {
    // Holds the lowest address the next runtime region may take, which is the end of the one
    // before. After an end at 0x20005000, a region at physical 0x5f003000 may go to 0x20013000: it
    // is less than 0x200000 further on and has the same offset within 64 KB.
    uint64_t next = 0x20000000;
    for (const Region& region : view.regions) {
        if (!region.is_runtime)
            continue;
        EXPECT_GE(region.virtual_address, next);
        EXPECT_LT(region.virtual_address, next + 0x200000);
        EXPECT_EQ(region.virtual_address % 0x10000, region.physical % 0x10000);
        next = region.virtual_address + region.bytes;
    }
    // Without this check a map that has no runtime region would pass, as the loop would have
    // compared nothing.
    EXPECT_GT(next, 0x20000000) << "there is no runtime region";
}

// Whether the firmware has converted its own pointer to the runtime services.
bool firmware_went_virtual(const Machine& machine, const KernelView& view) {
    // The virtual addresses are handed out from 0x20000000 up, below the start of RAM at
    // 0x40000000. A pointer that still holds a physical RAM address is therefore not below
    // virt_ram_start.
    return machine.read_word(view.number("kavro,uefi-system-table") + 0x38) <
           Machine::virt_ram_start;
}

// Each test gets a fresh machine with EDK2 already added. A test must add its own options before
// it calls boot(), which runs QEMU, reads the kernel's view and applies the common checks. The
// returned view refers to the fixture's machine and so must not outlive the test.
class Edk2 : public testing::Test {
protected:
    Edk2() { use_edk2(machine); }

    KernelView boot() {
        machine.boot();
        KernelView view(machine);
        expect_handover(machine, view, image, supervisor_mode);
        return view;
    }

    const PackedImage image{demo_kernel() + noise(0x10001)};
    Machine machine = Machine::virt();
};

TEST_F(Edk2, PlainBoot) {
    pass_to_firmware(machine, image, "root=/dev/vda efi=debug");
    const KernelView view = boot();
    EXPECT_EQ(stub_lines(machine),
              "Entering in SVC mode with MMU enabled\n"
              "Booting Kavro Kernel...\n"
              "DEBUG: image addr == 0x40008000, reserve_addr == 0x40003000\n"
              "Using DTB from configuration table\n"
              "Exiting boot services...\n");
    EXPECT_EQ(view.chosen.at("bootargs"), text("root=/dev/vda efi=debug"));
    // EDK2's descriptors are 8 bytes longer than U-Boot's 40, so the two suites together show that
    // the reported size is honoured.
    EXPECT_EQ(view.number("kavro,uefi-mmap-desc-size"), 48);
    expect_virtual_addresses(view);
    EXPECT_TRUE(firmware_went_virtual(machine, view));
    // This machine has neither a display nor a TPM, so their tables must be absent rather than
    // empty.
    EXPECT_EQ(view.table(display_guid), 0);
    EXPECT_EQ(view.table(tpm_log_guid), 0);
}

TEST_F(Edk2, QuietWithoutVirtualMapOrInitrd) {
    pass_to_firmware(machine, image, "quiet efi=novamap noinitrd");
    // An initrd is on offer, so its absence from /chosen shows that noinitrd took effect.
    machine.add({"-initrd", machine.folder.with_file("initrd", noise(100))});
    const KernelView view = boot();
    EXPECT_EQ(stub_lines(machine), "Entering in SVC mode with MMU enabled\n");
    EXPECT_FALSE(view.chosen.contains("kavro,initrd-start"));
    EXPECT_FALSE(firmware_went_virtual(machine, view));
    // Without a virtual map the runtime regions must be described as mapped onto themselves.
    for (const Region& region : view.regions)
        EXPECT_TRUE(!region.is_runtime || region.virtual_address == region.physical);
}

TEST_F(Edk2, InitrdDisplaySeedAndEventLog) {
    const Path socket = machine.folder / "tpm-socket";
    const Process tpm({"swtpm", "socket", "--tpm2", "--tpmstate",
                       "dir=" + machine.folder.path().string(), "--ctrl",
                       "type=unixio,path=" + socket.string()});
    // QEMU connects to this socket when it starts, so it must exist before boot(). The wait gives
    // up after 1000 tries of 10 ms, about ten seconds.
    for (int tries = 0; !exists(socket) && tries < 1000; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const Bytes initrd = noise(0x23456, 2);
    pass_to_firmware(machine, image, "video=efifb:1024x768");
    machine.add({"-initrd", machine.folder.with_file("initrd", initrd), "-device", "ramfb",
                 "-device", "virtio-rng-pci", "-chardev", "socket,id=swtpm,path=" + socket.string(),
                 "-tpmdev", "emulator,id=tpm,chardev=swtpm", "-device",
                 "tpm-tis-device,tpmdev=tpm"});
    const KernelView view = boot();
    EXPECT_THAT(stub_lines(machine),
                HasSubstr("Loaded initrd from KAVRO_EFI_INITRD_MEDIA_GUID device path\n"));
    EXPECT_THAT(stub_lines(machine), Not(testing::ContainsRegex("ERROR|WARNING")));

    // The end is exclusive and exact. An end rounded up to a page would make the bytes read longer
    // than the 0x23456 of the initrd and fail the comparison.
    const uint64_t initrd_start = view.number("kavro,initrd-start");
    EXPECT_TRUE(machine.read(initrd_start, view.number("kavro,initrd-end") - initrd_start) ==
                initrd);
    EXPECT_EQ(view.memory_type(initrd_start, initrd.size()), loader_data);

    // The firmware starts in 800x600.
    const Bytes display = machine.read(view.table(display_guid), 64);
    // Width and height share one word, with the height in the upper half: 768 << 16 | 1024 is
    // 0x3000400.
    EXPECT_EQ(word_at(display, 18), 1024 | 768 << 16);
    EXPECT_EQ(word_at(display, 28), 1024 * 768 * 4);
    // Pairs of width and position in bits, for red, green, blue and the unused part. The four
    // widths add up to 32 bits, which matches the 4 bytes per pixel above.
    EXPECT_EQ(slice(display, 38, 8), (Bytes{8, 16, 8, 8, 8, 0, 8, 24}));
    EXPECT_TRUE(view.memory_type(word_at(display, 24), word_at(display, 28))) << "the frame buffer";
    EXPECT_EQ(view.memory_type(view.table(display_guid), 64), runtime_data);

    const Bytes seed = machine.read(view.table(seed_guid), 36);
    EXPECT_EQ(word_at(seed, 0), 32);
    // Of 32 random bytes about 30 values are distinct, so 16 leaves a wide margin, while a
    // constant fill would give 1.
    EXPECT_GT(std::set(seed.begin() + 4, seed.end()).size(), 16);
    EXPECT_EQ(view.memory_type(view.table(seed_guid), 36), acpi_reclaim);

    // Walking the copy event by event must end exactly at its end.
    const uint32_t copy = view.table(tpm_log_guid);
    // The first word is the length of the log, byte 8 is the format version, and the log itself
    // follows unaligned at byte 9.
    const Bytes log = machine.read(copy + 9, machine.read_word(copy));
    EXPECT_EQ(machine.read(copy + 8, 1), Bytes{2});
    EXPECT_EQ(slice(log, 32, 16), text("Spec ID Event03"));
    // The first event has the older layout: a 32-byte header whose last word is the size of its
    // data. The events in the newer layout start right after that data.
    size_t digest_bytes = 0, events = 0, offset = 32 + word_at(log, 28);
    // The first event lists the digest algorithms, each as a 16-bit identifier with the digest
    // size in the upper half. An event repeats the identifier before each digest, hence the 2:
    // SHA-1 and SHA-256 together take 22 + 34 = 56 bytes.
    for (size_t algorithm = 0; algorithm < word_at(log, 56); ++algorithm)
        digest_bytes += 2 + (word_at(log, 60 + 4 * algorithm) >> 16);
    for (; offset < log.size(); ++events)
        offset += 12 + digest_bytes + 4 + word_at(log, offset + 12 + digest_bytes);
    EXPECT_EQ(offset, log.size());
    EXPECT_GT(events, 5);
}

// The firmware's shell is what passes options to a file on a volume. The tree's blocks are aligned
// no better than they must be.
TEST_F(Edk2, TreeFromAFatVolume) {
    const std::string script = "fs0:\\kavro.efi dtb=/boards/ours.dtb\r\n";
    const Properties root = {{"model", text("from a file")}};
    // The tree carries two memory reservations, yet expect_handover() wants none in the tree the
    // kernel gets, so the stub has to drop them. Offsets of 4 must be accepted for the first two
    // blocks, and any offset for the strings.
    add_volume(machine, {{"kavro.efi", image.file},
                         {"boards/ours.dtb", skewed(make_tree({{"/", root}}, 2), {4, 4, 1})},
                         {"startup.nsh", Bytes(script.begin(), script.end())}});
    const KernelView view = boot();
    EXPECT_THAT(stub_lines(machine), HasSubstr("Using DTB from command line\n"));
    EXPECT_EQ(properties_of(view.tree.data(), "/"), root);
}

// A window of 0x2000000 bytes from 0x40003000 leaves 0x1ffb000 for a kernel at 0x40008000. The two
// numbers given here add up to one byte more. No kernel runs, so the test waits for console text
// instead of calling boot(), which would throw.
TEST(Edk2Refusal, KernelLargerThanTheWindow) {
    Machine machine = Machine::virt();
    use_edk2(machine);
    pass_to_firmware(machine, PackedImage(demo_kernel(0x2000), 0x1ffb000 - 0x2000 + 1), "");
    machine.run_until("BdsDxe");  // The firmware goes on to its other boot options.
    EXPECT_THAT(stub_lines(machine),
                testing::EndsWith("ERROR: Unable to allocate memory for uncompressed kernel.\n"
                                  "ERROR: Failed to relocate kernel\n"));
}

TEST(Edk2Refusal, MisalignedTree) {
    const PackedImage image;
    // One block at a time is moved, so that each check in the stub is reached without help from
    // the other.
    for (const Skew& skew : {Skew{.reservations = 1}, Skew{.structure = 1}}) {
        Machine machine = Machine::virt();
        use_edk2(machine);
        // The firmware shows this file as "initrd" on the volume that the image comes from.
        machine.add({"-initrd", machine.folder.with_file("tree", skewed(make_tree({}), skew))});
        pass_to_firmware(machine, image, "noinitrd dtb=initrd");
        machine.run_until("BdsDxe");
        EXPECT_THAT(stub_lines(machine),
                    testing::EndsWith("ERROR: Device Tree header not valid!\n"
                                      "ERROR: Unable to construct new device tree.\n"
                                      "ERROR: Failed to update FDT and exit boot services\n"));
    }
}

TEST(Edk2Pci, BridgeStopsMasteringOnRequestOnly) {
    constexpr uint32_t bus_master = 4;
    const PackedImage image(read_file(arm_build_path("tests/guest/pci_probe.bin")));
    // The run without the option is the control: it shows that the bit is set when nobody asks for
    // it to be cleared.
    for (const auto& [options, expected] :
         {std::pair{"", bus_master}, {"efi=disable_early_pci_dma", 0}}) {
        Machine machine = Machine::virt();
        use_edk2(machine);
        pass_to_firmware(machine, image, options);
        machine.add({"-device", "pci-bridge,id=bridge,chassis_nr=1,addr=2", "-device",
                     "virtio-rng-pci,bus=bridge,addr=1"});
        machine.boot();
        EXPECT_EQ(machine.reported_number("PCI command") & bus_master, expected) << options;
    }
}

class UBoot : public testing::TestWithParam<uint32_t> {};

TEST_P(UBoot, Boots) {
    const bool hyp = GetParam() == hyp_mode;
    const PackedImage image(demo_kernel() + noise(0x10001));
    // The processor offers HYP mode only with virtualization=on, and the stub is then entered in
    // that mode.
    Machine machine = Machine::virt(hyp ? ",virtualization=on" : "");
    use_u_boot(machine);
    add_volume(machine, {{"EFI/BOOT/BOOTARM.EFI", image.file}});
    machine.boot();

    const KernelView view(machine);
    expect_handover(machine, view, image, GetParam());
    EXPECT_EQ(stub_lines(machine), std::string("Entering in ") + (hyp ? "HYP" : "SVC") +
                                       " mode with MMU enabled\n"
                                       "Booting Kavro Kernel...\n"
                                       "Using DTB from configuration table\n"
                                       "Exiting boot services...\n");
    EXPECT_EQ(view.number("kavro,uefi-mmap-desc-size"), 40);
    expect_virtual_addresses(view);
}

// The lambda replaces the numeric suffixes of the test names with the mode.
INSTANTIATE_TEST_SUITE_P(, UBoot, testing::Values(supervisor_mode, hyp_mode), [](const auto& info) {
    return info.param == hyp_mode ? "InHypMode" : "InSupervisorMode";
});

}  // namespace
