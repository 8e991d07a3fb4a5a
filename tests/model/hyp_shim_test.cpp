/*
 * Drives the routines of the HYP shim on a ProcessorModel and checks the system operations they
 * ask for, in exact order, and, through changed_by, the registers they alter. changed_by empties
 * the trace before it runs the code, so a trace has to be compared before the next use of it. The
 * tests that reach an hvc first put the shim's table in 4:c12,c0,0, since the model takes its hvc
 * vectors from there.
 */
#include <gtest/gtest.h>

#include "tests/model/processor_model.h"

namespace {

class HypShim : public testing::Test {
protected:
    // Runs the code with every register marked, and returns the ones that it changed.
    std::vector<int> changed_by(const std::function<void()>& code) {
        // The marks differ from register to register, so that a copy shows too: r1 moved to r0
        // leaves 0xabc001 where 0xabc000 was. Stopping at r13 leaves out lr, which call() sets
        // itself, and the pc.
        constexpr uint32_t mark = 0xabc000;
        constexpr int registers = 14;
        for (int number = 0; number < registers; ++number)
            cpu.set(number, mark + number);
        cpu.trace.clear();
        code();
        std::vector<int> changed;
        for (int number = 0; number < registers; ++number)
            if (cpu.get(number) != mark + number)
                changed.push_back(number);
        return changed;
    }

    const PackedImage image{noise(4)};
    ProcessorModel cpu{image};
    const uint32_t shim_table = cpu.address_of("hyp_shim_table");
};

TEST_F(HypShim, SetUpDoesNothingInOtherModes) {
    EXPECT_EQ(changed_by([&] { cpu.call("hyp_shim_setup"); }), std::vector{4});
    EXPECT_EQ(cpu.trace, Trace{});
}

TEST_F(HypShim, SetUpNeutralisesHypModeAndOpensTheGic) {
    // The presets below show which bits survive: c1,c0,0 goes from ffffffdf to ffe7fe7f, so bit 5
    // is set and bits 7, 8, 19 and 20 are cleared.
    const std::string always = "4:c12,c0,0=" + hex(shim_table) +
                               " 4:c1,c1,0=0 4:c1,c1,2=0 4:c1,c1,3=0 4:c1,c0,0=0"
                               " 4:c1,c1,1 4:c1,c1,1=1f c1,c0,0 c1,c0,0=ffe7fe7f"
                               " c0,c0,0 4:c0,c0,0=412fc0f1 c0,c0,5 4:c0,c0,5=80000003 c0,c1,1";
    const std::string open_gic = " 4:c12,c9,5 4:c12,c9,5=f isb 4:c12,c9,5";
    const struct {
        // 0x0fffffff has all but the top four bits set, so a look at any lower bit would show up
        // as GIC accesses. With bit 0 stuck at zero the f reads back as e, and the write to
        // 4:c12,c11,0 must not follow.
        uint32_t id_pfr1, stuck_in_icc_hsre;
        std::string operations;
    } cases[] = {{0x0fffffff, 0, always},
                 {0x10000000, 0, always + open_gic + " 4:c12,c11,0=0"},
                 {0x10000000, 1, always + open_gic}};

    cpu.in_hyp_mode = true;
    for (const auto& [id_pfr1, stuck, operations] : cases) {
        cpu.registers = {{"c0,c0,0", 0x412fc0f1}, {"c0,c0,5", 0x80000003}, {"c0,c1,1", id_pfr1},
                         {"c1,c0,0", ~0x20U},     {"4:c1,c1,1", ~0U},      {"4:c12,c9,5", 6}};
        cpu.stuck_at_zero["4:c12,c9,5"] = stuck;
        EXPECT_EQ(changed_by([&] { cpu.call("hyp_shim_setup"); }), (std::vector{4, 7}));
        EXPECT_EQ(cpu.trace, trace_of(operations));
    }
}

TEST_F(HypShim, SetsTheVectorBase) {
    cpu.registers["4:c12,c0,0"] = shim_table;
    // r0 still holds its mark at the call, which makes abc000 the requested base.
    EXPECT_EQ(changed_by([&] { cpu.call("hyp_request_vector_base"); }), (std::vector{0, 1}));
    EXPECT_EQ(cpu.trace, trace_of("hvc 4:c12,c0,0=abc000 eret"));
    EXPECT_EQ(cpu.get(0), 0);
}

TEST_F(HypShim, JumpsInHypMode) {
    cpu.registers["4:c12,c0,0"] = shim_table;
    cpu.set(0, ProcessorModel::ram_start);
    EXPECT_TRUE(cpu.run(cpu.address_of("hyp_request_jump"), ProcessorModel::ram_start));
    EXPECT_EQ(cpu.trace, Trace{"hvc"});
    EXPECT_TRUE(cpu.in_hyp_mode);
}

TEST_F(HypShim, RefusesAnUnknownRequest) {
    constexpr uint32_t caller = ProcessorModel::ram_start, mov_r0_2 = 0xe3a00002, hvc = 0xe1400070;
    cpu.registers["4:c12,c0,0"] = shim_table;
    // The hvc resumes at caller + 8, just behind these two words, where the run ends.
    cpu.write(caller, bytes_of_words({mov_r0_2, hvc}));
    EXPECT_EQ(changed_by([&] { EXPECT_TRUE(cpu.run(caller, caller + 8)); }), std::vector{0});
    EXPECT_EQ(cpu.get(0), 0x0badca11);
    EXPECT_EQ(cpu.trace, trace_of("hvc eret"));
}

}  // namespace
