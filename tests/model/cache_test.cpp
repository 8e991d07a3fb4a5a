// The three cache requests on every row of the processor table. QEMU has no caches and would let a
// wrong or missing operation pass; here each one is compared, with its value, in order.
#include <gmock/gmock.h>

#include "tests/model/processor_model.h"

namespace {

constexpr const char *midr = "c0,c0,0", *ctr = "c0,c0,1", *mmfr0 = "c0,c1,4", *mmfr1 = "c0,c1,5";
constexpr const char *sctlr = "c1,c0,0", *ttbcr = "c2,c0,2";
constexpr uint32_t final_address = 0x80008000, deferred = 1;
constexpr uint32_t cortex_a15 = 0x412fc0f1, sa110 = 0x4401a100;

const PackedImage& image() {
    static const PackedImage packed(noise(4));
    return packed;
}

// A routine, and the operations that it must make from a given control register on.
struct Routine {
    std::string name;
    std::function<std::string(uint32_t control)> operations = [](uint32_t) { return ""; };
    std::function<std::string(uint32_t control)> when_deferred = [](uint32_t) { return ""; };
    std::vector<int> also_changes;  // Besides r0 to r3 and r9 to r12.
};

std::string set_control(uint32_t value) {
    return " c1,c0,0=" + hex(value) + " ";
}

std::string update_control(uint32_t value) {
    return " c1,c0,0" + set_control(value);
}

std::string allow_barriers(uint32_t control) {
    return control & 0x20 ? "c1,c0,0 " : update_control(control | 0x20) + "isb ";
}

std::string switch_paging_on(uint32_t control) {
    return "c1,c0,0 c2,c0,0=80004000 c3,c0,0=ffffffff" + set_control(control) + "c1,c0,0 c8,c7,0=0";
}

Routine enable_mmu(const char* name, const std::function<std::string(uint32_t)>& operations) {
    return {.name = name, .operations = operations, .also_changes = {6, 14}};
}

Routine fixed(const char* name, const std::string& operations, const char* when_deferred = "") {
    return {name, [=](uint32_t) { return operations; }, [=](uint32_t) { return when_deferred; }};
}

Routine disable(const char* name, uint32_t bits, const char* maintenance) {
    const auto operations = [=](uint32_t c) { return update_control(c & ~bits) + maintenance; };
    return {name, operations, operations};
}

const Routine none;

const Routine paging_v4 = enable_mmu("enable_paging_v4", [](uint32_t c) {
    return "c7,c10,4=0 c8,c7,0=0 " + switch_paging_on(c | 0x503d);
});
const Routine paging_v6 = enable_mmu("enable_paging_v6", [](uint32_t c) {
    c = (c & ~0x2U) | 0x400000;
    return update_control(c) + paging_v4.operations(c);
});
const Routine paging_fa526 = enable_mmu("enable_paging_fa526", [](uint32_t c) {
    return "c7,c7,0=0 c7,c10,4=0 c8,c7,0=0 " + switch_paging_on(c | 0x100d);
});
const Routine paging_v7 = enable_mmu("enable_paging_v7", [](uint32_t c) {
    return allow_barriers(c) + "c0,c1,4 c7,c10,4=0 c8,c7,0=0 c1,c0,0 " +
           "c2,c0,2 c2,c0,0=80004000 c3,c0,0=fffffffd c2,c0,2=7fffffe8 c7,c5,4=0" +
           set_control((c & ~0x10000002U) | 0x40503d) + "c1,c0,0 c7,c5,4=0";
});
const Routine protection_split = {
    "enable_protection_split", [](uint32_t c) {
        return "c6,c7,0=3f c6,c7,1=3f c2,c0,0=80 c2,c0,1=80 c3,c0,0=80 c5,c0,1=c000 c5,c0,0=c000 "
               "c7,c10,4=0 c7,c5,0=0 c7,c6,0=0" +
               update_control(c | 0x102d) + "c7,c5,0=0 c7,c6,0=0";
    }};
const Routine protection_unified = {
    "enable_protection_unified", [](uint32_t c) {
        return "c6,c7,0=3f c2,c0,0=80 c3,c0,0=80 c5,c0,0=c000 c7,c0,0=0" + update_control(c | 0xd) +
               "c7,c0,0=0";
    }};

const Routine off_split =
    disable("disable_protection_split", 0xd, "c7,c10,4=0 c7,c6,0=0 c7,c5,0=0");
const Routine off_unified = disable("disable_protection_unified", 0xd, "c7,c0,0=0");
const Routine off_v4 = disable("disable_paging_v4", 0xd, "c7,c7,0=0 c8,c7,0=0");
const Routine off_v7 =
    disable("disable_paging_v7", 0x5, "c8,c7,0=0 c7,c5,6=0 c7,c10,4=0 c7,c5,4=0");

std::string every_index() {
    std::string operations;
    for (uint32_t segment = 8; segment-- > 0;)
        for (uint32_t index = 64; index-- > 0;)
            operations += "c7,c14,2=" + hex(index << 26 | segment * 32) + " ";
    return operations;
}

const std::string v7_synchronisation = " c7,c10,4=0 c7,c5,0=0 c7,c10,4=0 c7,c5,4=0";

const Routine by_index = fixed("clean_dcache_by_index_94x", every_index() + "c7,c5,0=0 c7,c10,4=0");
const Routine whole_fa526 = fixed("clean_dcache_whole_fa526", "c7,c14,0=0 c7,c5,0=0 c7,c10,4=0");
const Routine whole_v6 = fixed(
    "clean_dcache_whole_v6", "c7,c14,0=0 c7,c5,0=0 c7,c15,0=0 c7,c10,4=0", "c7,c5,0=0 c7,c10,4=0");
// It may change no register, so it writes the start of the range, which the processor ignores.
const Routine test_loop =
    fixed("clean_dcache_test_loop", "c7,c14,3 c7,c14,3 c7,c14,3 c7,c5,0=1000 c7,c10,4=1000");
const Routine eviction =
    fixed("clean_dcache_by_eviction", "c0,c0,1 c7,c5,0=0 c7,c6,0=0 c7,c10,4=0");
const Routine invalidate_74x = fixed("invalidate_cache_74x", "c7,c0,0=0");
const Routine clean_v7 = {"clean_dcache_v7",
                          [](uint32_t c) {
                              return allow_barriers(c) +
                                     "c0,c1,5 c0,c0,1 c7,c14,1=1000 c7,c14,1=1040" +
                                     v7_synchronisation;
                          },
                          [](uint32_t c) { return allow_barriers(c) + v7_synchronisation; }};

struct Row {
    uint32_t id, mask;
    std::vector<uint32_t> processors;  // Their MIDRs.
    Routine enable, disable, clean;
};

// clang-format off
const Row rows[] = {
    {0x41000000, 0xff00f000, {0x41560610, 0x410f0000}, none, none, none},
    {0x41007000, 0xfff8fe00, {0x41007000, 0x410771ff}, none, none, none},
    {0x41807200, 0xffffff00, {0x41807204}, paging_v4, off_v4, none},
    {0x41007400, 0xff00ff00, {0x41807400}, protection_unified, off_unified, invalidate_74x},
    {0x41009400, 0xff00ff00, {0x41129400, 0x41059461}, protection_split, off_split, by_index},
    {0x41069260, 0xff0ffff0, {0x41069265, 0x41169263}, paging_v4, off_v4, test_loop},
    {0x00007000, 0x0000f000, {0x41817200, 0x510f7000}, none, none, none},
    {0x4401a100, 0xffffffe0, {sa110, 0x4401a11b}, paging_v4, off_v4, eviction},
    {0x6901b110, 0xfffffff0, {0x6901b119}, paging_v4, off_v4, eviction},
    {0x56056900, 0xffffff00, {0x56056935}, paging_v4, off_v4, eviction},
    {0x56158000, 0xfffff000, {0x56158400}, paging_v4, off_v4, test_loop},
    {0x56050000, 0xff0f0000, {0x56251311}, paging_v4, off_v4, test_loop},
    {0x66015261, 0xff01fff1, {0x66015261, 0x66055263}, paging_fa526, off_v4, whole_fa526},
    {0x00020000, 0x000f0000, {0x41129200, 0x54029252}, paging_v4, off_v4, eviction},
    {0x00050000, 0x000f0000, {0x69054117}, paging_v4, off_v4, eviction},
    {0x00060000, 0x000f0000, {0x4106a262}, paging_v4, off_v4, test_loop},
    {0x0007b000, 0x000ff000, {0x4107b362}, paging_v6, off_v4, whole_v6},
    {0x000f0000, 0x000f0000, {cortex_a15, 0x410fb022}, paging_v7, off_v7, clean_v7},
    {0x00000000, 0x00000000, {0x66015260, 0x4107c000, 0}, none, none, none},
};
// clang-format on

// A processor with an MMU and lines of 64 bytes, about to make a request.
class Requester : public ProcessorModel {
public:
    explicit Requester(uint32_t id, uint32_t load_address = default_load_address)
        : ProcessorModel(image(), load_address) {
        registers = {{midr, id}, {ctr, 0x8444c004}, {mmfr0, 5}, {ttbcr, 0xffffffff}};
        set(4, final_address);
    }

    // Returns the operations behind the lookup's own.
    Trace request(const std::string& name, uint32_t start = 0x1000, uint32_t end = 0x1041) {
        trace.clear();
        set(0, start);
        set(1, end);
        call(name);
        EXPECT_EQ(trace.at(0), midr);
        return {trace.begin() + 1, trace.end()};
    }
};

void expect_request(Requester& cpu, const std::string& request, const Routine& routine,
                    uint32_t control, uint32_t r4) {
    SCOPED_TRACE(request + ", SCTLR " + hex(control) + ", r4 " + hex(r4));
    std::map<int, uint32_t> preserved = {{4, r4},   {5, 0x55}, {6, 0x66},
                                         {7, 0x77}, {8, 0x88}, {13, 0xdd}};
    for (const auto& [number, value] : preserved)
        cpu.set(number, value);
    preserved[14] = ProcessorModel::return_address;
    for (const int number : routine.also_changes)
        preserved.erase(number);

    bool reached = routine.name.empty();
    if (!reached)
        cpu.on_reaching[cpu.address_of(routine.name)] = [&] { reached = true; };
    cpu.registers[sctlr] = control;
    cpu.registers[ttbcr] = 0xffffffff;
    cpu.dirty_lines = 2;

    EXPECT_EQ(cpu.request(request), trace_of(r4 & deferred ? routine.when_deferred(control)
                                                           : routine.operations(control)));
    EXPECT_TRUE(reached) << routine.name;
    for (const auto& [number, value] : preserved)
        EXPECT_EQ(cpu.get(number), value) << "r" << number;
    cpu.on_reaching.clear();
}

class TableRow : public testing::TestWithParam<size_t> {};

TEST_P(TableRow, ServesItsProcessors) {
    const Row& row = rows[GetParam()];
    const uint32_t offset = image()["cpu_cache_ops_table"] + GetParam() * 20;
    EXPECT_EQ(slice(image().file, offset, 8), bytes_of_words({row.id, row.mask}));

    for (const uint32_t id : row.processors) {
        SCOPED_TRACE("MIDR " + hex(id));
        Requester cpu(id);
        for (const uint32_t control : {0U, ~0U}) {
            expect_request(cpu, "cache_enable_for_cpu", row.enable, control, final_address);
            for (const uint32_t r4 : {final_address, final_address | deferred}) {
                expect_request(cpu, "cache_writeback_range", row.clean, control, r4);
                expect_request(cpu, "cache_disable_for_cpu", row.disable, control, r4);
                EXPECT_EQ(cpu.get(12), ProcessorModel::default_load_address + offset) << "the row";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, TableRow, testing::Range(size_t{0}, std::size(rows)));

TEST(Enable, SectionTableCachesTheWindowAndTheRunningCode) {
    const struct {
        uint32_t id, final_address, load_address;
        uint32_t table, first_cached, last_cached, cached_bits;
    } cases[] = {
        {cortex_a15, 0x80008000, 0x80800000, 0x80004000, 0x800, 0x8ff, 0xc0e},
        {sa110, 0x80008000, 0x80800000, 0x80004000, 0x800, 0x8ff, 0xc1e},
        {0x66015261, 0x00008000, 0x80800000, 0x00004000, 0x000, 0x0ff, 0xc1e},
        {0x4107b362, 0x80749000, 0x04000000, 0x80744000, 0x808, 0x907, 0xc1e},
        {cortex_a15, 0x80008000, 0xfff00000, 0x80004000, 0x800, 0x8ff, 0xc0e},
        {cortex_a15, 0xf0008000, 0x80800000, 0xf0004000, 0xf00, 0xfff, 0xc0e},
        {cortex_a15, 0xf8008000, 0x80800000, 0xf8004000, 0xf80, 0xfff, 0xc0e},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kernel at " + hex(c.final_address) + ", image at " + hex(c.load_address));
        Requester cpu(c.id, c.load_address);
        cpu.map_section(c.table);
        cpu.on_access = [&](const MemoryAccess& access) {
            EXPECT_TRUE(!access.is_write || access.address - c.table < 0x4000) << access.address;
        };
        cpu.set(4, c.final_address);
        cpu.request("cache_enable_for_cpu");
        EXPECT_EQ(cpu.registers["c2,c0,0"], c.table);

        const Bytes table = cpu.read(c.table, 0x4000);
        const uint32_t code = c.load_address >> 20;
        for (uint32_t n = 0; n < 4096; ++n) {
            const bool cached =
                (n >= c.first_cached && n <= c.last_cached) || n == code || n == code + 1;
            ASSERT_EQ(word_at(table, size_t{4} * n), n << 20 | (cached ? c.cached_bits : 0xc12))
                << n;
        }
    }
}

TEST(Enable, Armv7WithoutAnMmuGetsItsCachesAlone) {
    Requester cpu(0x411fc153);
    cpu.registers[mmfr0] = 0x00210030;
    cpu.registers[sctlr] = 0x10000022;
    cpu.on_access = [](const MemoryAccess& access) { EXPECT_FALSE(access.is_write); };
    EXPECT_EQ(cpu.request("cache_enable_for_cpu"),
              trace_of("c1,c0,0 c0,c1,4 c7,c10,4=0 c1,c0,0 "
                       "c7,c5,4=0 c1,c0,0=40503c c1,c0,0 c7,c5,4=0"));
}

TEST(WriteBack, Armv7CleansEachLineOfTheRangeOnce) {
    const struct {
        uint32_t line_bytes_log2, start, end;
        std::vector<uint32_t> lines;
    } cases[] = {
        {6, 0x1010, 0x1010, {0x1000}},
        {6, 0x1000, 0x1000, {}},
        {6, 0, 0, {}},
        {6, 0x1000, 0x1040, {0x1000}},
        {5, 0x101f, 0x1041, {0x1000, 0x1020, 0x1040}},
        {6, 0x7fffffff, 0x80000001, {0x7fffffc0, 0x80000000}},
        {6, 0xffffff80, 0xffffffff, {0xffffff80, 0xffffffc0}},
        {6, 0xffffff80, 0, {0xffffff80, 0xffffffc0}},
    };
    Requester cpu(cortex_a15);
    cpu.registers[sctlr] = 0x20;
    for (const auto& [line_bytes_log2, start, end, lines] : cases) {
        cpu.registers[ctr] = 0x8440c004 | (line_bytes_log2 - 2) << 16;
        std::string expected = "c1,c0,0 c0,c1,5 c0,c0,1";
        for (const uint32_t line : lines)
            expected += " c7,c14,1=" + hex(line);
        EXPECT_EQ(cpu.request("cache_writeback_range", start, end),
                  trace_of(expected + v7_synchronisation));
    }

    cpu.registers[mmfr1] = 0x00020000;
    EXPECT_EQ(cpu.request("cache_writeback_range"),
              trace_of("c1,c0,0 c0,c1,5 c7,c14,0=0" + v7_synchronisation))
        << "with an operation for the whole cache";
}

TEST(WriteBack, EvictionReadsTwiceTheCache) {
    const struct {
        uint32_t cache_type, span, stride;
    } cases[] = {
        {sa110, 0x10000, 32},
        {5 << 18 | 1 << 14 | 2 << 12, 0xc000, 32},
        {7 << 18 | 3 << 12, 0x20000, 64},
        {0, 0x400, 8},
    };
    for (const auto& [cache_type, span, stride] : cases) {
        Requester cpu(sa110);
        cpu.registers[ctr] = cache_type;
        std::vector<uint32_t> reads, expected;
        const uint32_t routine = cpu.address_of("clean_dcache_by_eviction");
        cpu.on_reaching[routine] = [&] {
            cpu.on_access = [&](const MemoryAccess& access) { reads.push_back(access.address); };
        };
        cpu.request("cache_writeback_range");

        for (uint32_t offset = 0; offset < span; offset += stride)
            expected.push_back((routine & ~63U) + offset);
        EXPECT_EQ(reads, expected) << hex(cache_type);
    }
}

}  // namespace
