// Packing a user's kernel, and what the build refuses.
#include <gmock/gmock.h>

#include "tests/support/packed_image.h"
#include "tests/support/process.h"

namespace {

using testing::HasSubstr;

class Pack : public testing::Test {
protected:
    ProcessResult pack(const Path& kernel, const std::string& extra_memory = "") {
        return Process({source_path("image/pack.sh"), build, kernel, out, extra_memory}).finish();
    }

    // The unpacked size and the extra memory, found as a boot loader finds them.
    std::pair<uint32_t, uint32_t> sizes_in_image() {
        const Bytes image = read_file(out);
        const uint32_t record = word_at(image, 0x38);
        return {word_at(image, word_at(image, record + 8)), word_at(image, record + 12)};
    }

    Path source_file(const std::string& name, const std::string& source) {
        return folder.with_file(name, Bytes(source.begin(), source.end()));
    }

    // An ELF kernel whose first byte is loaded at 0x8000 and runs at 0xc0008000. The section that
    // is listed first, and runs lowest, is loaded behind it.
    Path elf_kernel(const std::string& name, const Command& options) {
        const Path script = source_file("kernel.lds", R"(SECTIONS {
            .data 0x1000 : AT(0x8100) { *(.data) }
            .text 0xc0008000 : AT(0x8000) { *(.text) } })");
        const Path source = source_file("kernel.s", "nop\nnop\n.data\n.word 1\n");
        run(Command{"arm-none-eabi-gcc", "-nostdlib", "-T", script, source, "-o", folder / name} +
            options);
        return folder / name;
    }

    const TemporaryFolder folder;
    const Path flat = folder.with_file("flat kernel", noise(100));
    const Path out = folder / "the image";
    Path build = arm_build_path("");
};

TEST_F(Pack, FlatKernelTakesItsExtraMemoryFromTheCaller) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"", 0}, {"4096", 4096}, {"010", 10}, {"0x1F000", 0x1f000}};
    for (const auto& [argument, extra_memory] : cases) {
        EXPECT_EQ(pack(flat, argument).output, "");
        EXPECT_EQ(sizes_in_image(), std::pair(100U, extra_memory));
    }
}

TEST_F(Pack, ElfKernelTakesItsExtraMemoryFromItsTail) {
    const Path source = source_file("kernel.s", ".word 1\n.data\n.word 2\n.bss\n.space 0x3000\n");
    run({"arm-none-eabi-gcc", "-nostdlib", source, "-o", folder / "kernel.elf",
         "-Wl,-e0,-Ttext=0xc0008000,-Tdata=0xc0008100,-Tbss=0xc0008200"});
    EXPECT_EQ(pack(folder / "kernel.elf").output, "");
    EXPECT_EQ(sizes_in_image(), std::pair(0x104U, 0x3200U - 0x104));
}

TEST_F(Pack, TheImageDependsOnItsInputsAlone) {
    ASSERT_EQ(pack(flat).status, 0);
    const Bytes first = read_file(out);

    const auto time = last_write_time(flat);
    write_file(flat, noise(100, 2));
    last_write_time(flat, time);
    ASSERT_EQ(pack(flat).status, 0);
    EXPECT_NE(read_file(out), first);

    ASSERT_EQ(pack(folder.with_file("another name", noise(100))).status, 0);
    EXPECT_EQ(read_file(out), first);
}

TEST_F(Pack, BadInputGetsOneLineAndNoImage) {
    const Bytes elf = read_file(arm_build_path("demo/kernel.elf"));
    const auto elf_with = [&](const char* name, size_t offset, uint8_t value) {
        Bytes changed = elf;
        changed[offset] = value;
        return folder.with_file(name, changed);
    };
    const struct {
        Path kernel;
        const char* extra_memory;
        const char* complaint;
    } cases[] = {
        {"", "", "usage"},
        {folder / "missing", "", "cannot read"},
        {folder.with_file("empty", {}), "", "is empty"},
        {elf_with("64-bit", 4, 2), "", "not for 32-bit little-endian ARM"},
        {elf_with("big-endian", 5, 2), "", "not for 32-bit little-endian ARM"},
        {elf_with("x86", 18, 3), "", "not for 32-bit little-endian ARM"},
        {folder.with_file("cut", slice(elf, 0, 200)), "", "damaged"},
        {elf_kernel("object", {"-c"}), "", "never linked"},
        {elf_kernel("virtual", {"-e0xc0008001"}), "", "Thumb state"},
        {elf_kernel("physical", {"-e0x8001"}), "4096", "Thumb state"},
        {elf_with("linked for 0", 24, 1), "", "Thumb state"},
        {flat, "12k", "not a 32-bit number"},
        {flat, "-1", "not a 32-bit number"},
        {flat, "0x", "not a 32-bit number"},
        {flat, "4294967296", "not a 32-bit number"},
        {flat, "0x10000000000000001", "not a 32-bit number"},
    };
    for (const auto& [kernel, extra_memory, complaint] : cases) {
        const ProcessResult result = pack(kernel, extra_memory);
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_THAT(result.output, HasSubstr(complaint));
        EXPECT_EQ(std::ranges::count(result.output, '\n'), 1) << result;
        EXPECT_FALSE(exists(out));
    }
}

TEST_F(Pack, WarnsOfAnEntryPointThatIsNotTheFirstByte) {
    const std::pair<Command, std::string> cases[] = {
        {{"-e0"}, ""},
        {{"-e0xc0008000"}, ""},
        {{"-e0x8000"}, ""},
        {{"-e0xc0008000", "-pie", "-Wl,--no-dynamic-linker"}, ""},
        {{"-e0xc0008004"}, "warning: [^\n]* 0xc0008004[^\n]* 0xc0008000[^\n]*\n"},
        {{"-e0xc0008005"}, "warning: [^\n]* 0xc0008005[^\n]* 0xc0008000[^\n]*\n"},
        {{"-e0x1000"}, "warning: [^\n]* 0x1000[^\n]* 0xc0008000[^\n]*\n"},
    };
    for (const auto& [options, output] : cases) {
        const ProcessResult result = pack(elf_kernel("kernel.elf", options));
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_THAT(result.output, testing::MatchesRegex(output)) << options[0];
        EXPECT_TRUE(remove(out)) << "there is no image";
    }
}

TEST_F(Pack, WarnsOfAKernelThatUefiCannotStart) {
    EXPECT_EQ(pack(flat, std::to_string(0x1ffb000 - 100)).output, "");
    const ProcessResult result = pack(flat, std::to_string(0x1ffb000 - 99));
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.output, HasSubstr("only a boot loader can start this image"));
}

// Each case takes the place of emit_text.cpp in a copy of the build.
TEST_F(Pack, RefusesCodeThatWouldNotRunEverywhere) {
    const std::pair<std::string, const char*> cases[] = {
        {R"(const char* names[] = {"a", "b"};
            extern "C" char emit_text(int i) { return *names[i]; })",
         "absolute address"},
        {R"(extern "C" void emit_text() { asm(".word emit_text"); })", "absolute address"},
        {R"(inline int shared; extern "C" int emit_text() { return shared; })", "absolute address"},
        {R"(volatile int source; int copy = source;
            extern "C" int emit_text() { return copy; })",
         "static constructor"},
        {R"(extern "C" void emit_text() { asm(".arch armv5t; clz r0, r0; .arch armv4"); })",
         "an ARMv4 lacks"},
    };
    build = folder.path();
    copy(arm_build_path("parts"), build / "parts");
    for (const auto& [source, complaint] : cases) {
        const Path object = folder / "emit_text.cpp.obj";
        run({"arm-none-eabi-g++", "-march=armv4", "-fPIC", "-fvisibility=hidden", "-fno-exceptions",
             "-c", source_file("emit_text.cpp", source), "-o", object});
        run({"arm-none-eabi-ar", "r", build / "parts/libboot.a", object});

        const ProcessResult result = pack(flat);
        EXPECT_NE(result.status, 0) << source;
        EXPECT_THAT(result.output, HasSubstr(complaint));
        EXPECT_FALSE(exists(out));
    }
}

}  // namespace
