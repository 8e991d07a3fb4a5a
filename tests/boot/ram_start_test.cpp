#include "boot/start/ram_start.h"

#include <gtest/gtest.h>

#include "tests/support/device_tree.h"

namespace {

constexpr uint32_t guess = 0x78000000;

Node root(uint32_t address_cells, uint32_t size_cells) {
    return {"/",
            {{"#address-cells", cells({address_cells})}, {"#size-cells", cells({size_cells})}}};
}

Node with(Node node, const std::string& name, const Bytes& value) {
    node.properties[name] = value;
    return node;
}

TEST(RamStart, FollowsTheMemoryNodes) {
    const Node elsewhere = memory_node("/m", {0x80000000, 0x1000000});
    const struct {
        const char* what;
        std::vector<Node> nodes;
        uint32_t expected;
        Skew skew;
    } cases[] = {
        {"no memory", {}, guess},
        {"guess at the base", {memory_node("/m", {guess, 1})}, guess},
        {"guess just behind the end", {memory_node("/m", {0x70000000, 0x8000000})}, 0x70000000},
        {"memory elsewhere", {elsewhere}, 0x80000000},
        {"base rounded up", {memory_node("/m", {0x80100000, 0x1000000})}, 0x80200000},
        {"base 0", {memory_node("/m", {0, 0x1000})}, 0},
        {"lowest of two nodes", {elsewhere, memory_node("/n", {0x60000000, 1})}, 0x60000000},
        {"guess in a later entry", {memory_node("/m", {0x60000000, 1, guess, 1})}, guess},
        {"nested node", {{"/soc"}, memory_node("/soc/m", {0x200000, 1})}, 0x200000},
        {"size 0", {memory_node("/m", {0x200000, 0, 0x400000, 1})}, 0x400000},
        {"half an entry", {memory_node("/m", {0x400000, 1, 0x200000})}, 0x400000},
        {"above 4 GB", {root(2, 2), memory_node("/m", {1, 0, 0, 1, 0, 0x400000, 0, 1})}, 0x400000},
        {"size of 4 GB", {root(2, 2), memory_node("/m", {0, 0x200000, 1, 0})}, guess},
        {"end beyond 64 bits", {root(1, 2), memory_node("/m", {0x200000, ~0U, ~0U})}, guess},
        {"usable memory wins", {with(elsewhere, "kavro,usable-memory", cells({0, 1}))}, 0},
        {"even when short", {with(elsewhere, "kavro,usable-memory", cells({0}))}, guess},
        {"longer type", {with(elsewhere, "device_type", text("memory-controller"))}, guess},
        {"type without NUL",
         {with(elsewhere, "device_type", slice(text("memory"), 0, 6))},
         0x80000000},
        {"short cell count", {{"/", {{"#size-cells", {0, 2}}}}, elsewhere}, 0x80000000},
        {"three cells", {root(3, 1), memory_node("/m", {0, 0, 0x200000, 1})}, guess},
        {"no address cell", {root(0, 1), elsewhere}, guess},
        {"no size cell", {root(1, 0), elsewhere}, guess},
        {"no cell at all", {root(0, 0), elsewhere}, guess},
        {"highest base", {memory_node("/m", {0xffe00000, 0x1000})}, 0xffe00000},
        {"base that would round to 0", {memory_node("/m", {0xffe00001, 0x1000})}, guess},
        {"odd structure block", {elsewhere}, guess, {.structure = 1}},
        {"structure block at a half word", {elsewhere}, guess, {.structure = 2}},
        {"only the structure block must be aligned", {elsewhere}, 0x80000000, {1, 4, 1}},
    };
    for (const auto& [what, nodes, expected, skew] : cases)
        EXPECT_EQ(choose_ram_start(guess, skewed(make_tree(nodes), skew).data()), expected) << what;
}

TEST(RamStart, OtherBootDataKeepsTheGuess) {
    EXPECT_EQ(choose_ram_start(guess, nullptr), guess);

    const Bytes swapped_magic = {0xed, 0xfe, 0x0d, 0xd0};
    EXPECT_EQ(choose_ram_start(guess, swapped_magic.data()), guess);

    const Bytes tree = make_tree({memory_node("/m", {0x200000, 1})});
    for (const size_t offset : {1, 2, 3})
        EXPECT_EQ(choose_ram_start(guess, &(Bytes(offset) + tree)[offset]), guess) << offset;

    Bytes damaged = tree;
    std::fill(damaged.begin() + 8, damaged.begin() + 16, 0x7c);  // The offsets of its blocks.
    EXPECT_EQ(choose_ram_start(guess, damaged.data()), guess);
}

}  // namespace
