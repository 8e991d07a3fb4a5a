// Whole roads on the model, for what no emulated machine shows: write-backs, the moment at which
// the caches go on, the depth of the stack, and the texts that go nowhere.
#include <gmock/gmock.h>

#include "tests/model/processor_model.h"
#include "tests/support/device_tree.h"

namespace {

using testing::Contains;
using testing::Not;

constexpr uint32_t final_address = 0x80008000, tree_address = 0x80f00000, line_bytes = 64;
constexpr const char* sctlr = "c1,c0,0";
constexpr uint32_t mmu_and_data_cache = 0x5;

// An ARMv7 that cleans its cache by lines.
class Board : public ProcessorModel {
public:
    Board(const PackedImage& image, uint32_t load_address) : ProcessorModel(image, load_address) {
        registers = {{"c0,c0,0", 0x412fc0f1}, {"c0,c0,1", 0x8444c004}, {"c0,c1,4", 5}};
        on_access = [this](const MemoryAccess& access) {
            // Only the code's own stores get here, as the model's write() goes past the hooks. An
            // aligned access stays within one line, so its address is enough to find the line.
            if (access.is_write)
                last_write_[access.address / line_bytes] = trace.size();
        };
    }

    // Every line of the range has been cleaned since it was last written, with the cache on, and
    // the instruction cache has been invalidated since.
    void expect_written_back(uint32_t start, uint32_t end) {
        for (uint32_t line = start / line_bytes; line <= (end - 1) / line_bytes; ++line) {
            // A line the code has not written starts at place 0, so a clean anywhere in the trace
            // counts. If there is none, clean is the end of the trace and the second search fails
            // as well, so one assertion covers both steps.
            const auto clean = std::find(trace.begin() + ptrdiff_t(last_write_[line]), trace.end(),
                                         "c7,c14,1=" + hex(uint64_t{line} * line_bytes));
            ASSERT_NE(std::find(clean, trace.end(), "c7,c5,0=0"), trace.end())
                << "line " << hex(uint64_t{line} * line_bytes);
        }
    }

    // Both bits must be set; the data cache bit alone does not count.
    bool caches_are_on() { return (registers[sctlr] & mmu_and_data_cache) == mmu_and_data_cache; }

private:
    std::map<uint32_t, size_t> last_write_;  // As a place in the trace.
};

TEST(Road, CopyAndKernelAreWrittenBackBeforeTheyRun) {
    const PackedImage image(demo_kernel(0x3001));
    Board board(image, final_address);
    // The image sits where the kernel belongs and has to move away first. Symbols give addresses
    // in the original, so the distance is added for places in the copy.
    const uint32_t distance = image.relocation_distance(final_address, final_address);
    const uint32_t resume = board.address_of("resume_after_copy") + distance;

    // A callback whose address is not reached checks nothing, so these flags prove that both ran.
    bool copy_ran = false, kernel_checked = false;
    board.on_reaching[resume] = [&] {
        copy_ran = true;
        EXPECT_TRUE(board.caches_are_on());
        board.expect_written_back(resume & ~31U, board.address_of("stack_top") + distance);
    };
    board.on_reaching[board.address_of("cache_disable_for_cpu") + distance] = [&] {
        kernel_checked = true;
        board.expect_written_back(final_address, final_address + image.kernel.size());
    };
    // From the no-ops on, since the first instruction is where the run is to end.
    ASSERT_TRUE(board.run(final_address + 8, final_address));
    EXPECT_TRUE(copy_ran);
    EXPECT_TRUE(kernel_checked);
    EXPECT_EQ(board.registers[sctlr] & mmu_and_data_cache, 0);
    EXPECT_EQ(board.read(final_address, image.kernel.size()), image.kernel);
}

TEST(Road, CachesWaitWhileTheSectionTableCouldHitTheImage) {
    const PackedImage image(noise(4));
    const uint32_t kernel = 0x80408000;
    // Puts bss_end at 0x80304008, a megabyte less 8 bytes below the section table at 0x80404000.
    // That is the last place where the caches may go on early; 4 bytes higher they have to wait.
    const uint32_t at_bound = kernel - (image["bss_end"] + 0x104000 - 8);
    const std::pair<uint32_t, bool> cases[] = {
        {at_bound, false}, {at_bound + 4, true}, {kernel - 0x2000, true}, {kernel + 0x1000, false}};

    for (const auto& [load_address, deferred] : cases) {
        SCOPED_TRACE(hex(load_address));
        Board board(image, load_address);
        board.write(tree_address, make_tree({memory_node("/memory", {0x80400000, 0x400000})}));
        board.set(2, tree_address);
        ASSERT_TRUE(board.run(load_address, board.address_of("resume_after_copy")));
        // Bit 0 of r4 carries the decision beside the kernel's address: 0x80408001 means that the
        // caches wait.
        EXPECT_EQ(board.get(4), kernel | deferred);
        EXPECT_EQ(board.caches_are_on(), !deferred);

        // Goes on from where the first run stopped. The table's base must have been set once by
        // the end, whether early or late.
        ASSERT_TRUE(board.run(board.get(15), kernel));
        EXPECT_EQ(std::ranges::count(board.trace, "c2,c0,0=80404000"), 1);
    }
}

TEST(Road, StaysInsideItsStackAndHeapWhateverTheyHeld) {
    const PackedImage image;
    ProcessorModel cpu(image);
    const uint32_t stack_top = cpu.address_of("stack_top"), data = cpu.address_of("data_start");
    // Noise in place of zeros shows up any code that relies on memory it has not cleared.
    cpu.write(cpu.address_of("bss_start"), noise(0x12000));
    cpu.write(tree_address, make_tree({memory_node("/memory", {0x80000000, 0x1000000})}));
    cpu.set(2, tree_address);

    uint32_t lowest_sp = stack_top;
    cpu.on_access = [&](const MemoryAccess& access) {
        if (!access.is_write)
            return;
        lowest_sp = std::min(lowest_sp, cpu.get(13));
        // The subtraction is unsigned, so an address below the kernel wraps round and fails as
        // well: 0x80007ffc gives 0xfffffffc.
        EXPECT_TRUE(access.address - final_address < image.kernel.size() ||
                    (access.address >= data && access.address < stack_top + 0x10000))
            << hex(access.address);
    };
    ASSERT_TRUE(cpu.run(ProcessorModel::default_load_address, final_address));
    EXPECT_EQ(cpu.read(final_address, image.kernel.size()), image.kernel);
    EXPECT_LT(stack_top - lowest_sp, 0x1000);
}

// Runs from a routine until the kernel is entered or the image halts.
std::string texts_emitted(const PackedImage& image, const std::string& start, bool reaches_kernel) {
    ProcessorModel cpu(image);
    std::string texts;
    // Collects each text on entry to emit_text, from the pointer in r0, so it does not matter
    // whether any output device takes it.
    cpu.on_reaching[cpu.address_of("emit_text")] = [&] { texts += cpu.read_text(cpu.get(0)); };
    // Starting in the middle skips the code that would set up the stack.
    cpu.set(13, cpu.address_of("stack_top"));
    EXPECT_EQ(cpu.run(cpu.address_of(start), final_address), reaches_kernel);
    return texts;
}

TEST(Road, EmitsItsProgressAndItsLastWords) {
    PackedImage image(noise(4));
    EXPECT_EQ(texts_emitted(image, "start_words", true),
              "Uncompressing Kavro... done, booting the kernel.\n");

    // Changes the file, not a loaded copy: texts_emitted builds a new model each time, which loads
    // the file as it is then.
    image.file[image["payload_start"]] ^= 1;
    EXPECT_EQ(texts_emitted(image, "start_words", false),
              "Uncompressing Kavro...\n\n"
              "Input is not in the XZ format (wrong magic bytes)\n\n -- System halted");

    // The payload is still damaged. Table entry 6, at byte 24, now leads to emit_text, which
    // returns instead of halting, so the decompressor gets past its first message and the caller
    // has to report the error.
    const Bytes hook_that_returns = bytes_of_words({image["emit_text"]});
    std::ranges::copy(hook_that_returns, &image.file[image["global_offset_table"] + 6 * 4]);
    EXPECT_THAT(texts_emitted(image, "start_words", false),
                testing::EndsWith("bytes)\n\ndecompressor returned an error\n\n -- System halted"));

    const std::pair<const char*, std::string> reports[] = {
        {"__aeabi_uidiv", "Attempting division by 0!"},  // r1, the divisor, is 0.
        {"report_buffer_overflow", "detected buffer overflow"},
        {"report_stack_smash", "stack-protector: Kernel stack is corrupted\n"}};
    for (const auto& [routine, message] : reports)
        EXPECT_EQ(texts_emitted(image, routine, false), "\n\n" + message + "\n\n -- System halted");
}

class Handover : public testing::Test {
protected:
    // Not a multiple of the line size: the tree ends at 0x80f01234, so the line at 0x80f01200 is
    // only partly its own and must be cleaned all the same.
    static constexpr uint32_t tree_bytes = 0x1234;

    void run_to(uint32_t end) {
        board.set(0, final_address);
        board.set(1, tree_address);
        board.set(2, tree_bytes);
        ASSERT_TRUE(board.run(board.address_of("uefi_stub_handover"), end));
    }

    const PackedImage image{noise(4)};
    Board board{image, ProcessorModel::default_load_address};
};

TEST_F(Handover, WithTheMmuOnWritesBackItsCodeAndTheTree) {
    board.registers[sctlr] = mmu_and_data_cache;
    run_to(final_address);
    board.expect_written_back(board.address_of("dispatch_by_processor_id"),
                              board.address_of("uefi_stub_handover_end"));
    board.expect_written_back(tree_address, tree_address + tree_bytes);
    EXPECT_THAT(board.trace, Not(Contains("c2,c0,0=80004000"))) << "the firmware's table stays";
}

TEST_F(Handover, WithTheHypMmuOnStaysInHypMode) {
    board.in_hyp_mode = true;
    board.registers["4:c1,c0,0"] = 0x40001005;
    run_to(final_address);
    // Names with opc1 0 begin with "c" and are dropped, which leaves the HYP registers, isb, hvc
    // and any eret.
    std::erase_if(board.trace, [](const std::string& operation) { return operation[0] == 'c'; });
    // The first write drops bit 30 and keeps the MMU and cache bits; these go off only behind the
    // hvc, from 1005 to 1000. No eret follows, so the kernel is entered in HYP mode.
    EXPECT_EQ(board.trace, trace_of("isb 4:c1,c0,0 4:c1,c0,0=1005 4:c12,c0,0=" +
                                    hex(board.address_of("handoff_hyp_table")) +
                                    " isb hvc 4:c1,c0,0 4:c1,c0,0=1000 isb"));
}

}  // namespace
