#pragma once

#include <map>
#include <optional>

#include "tests/support/files.h"

// Property values.
Bytes cells(const std::vector<uint32_t>& values);
Bytes text(const std::string& value);

using Properties = std::map<std::string, Bytes>;

struct Node {
    std::string path;  // Its parent must come before it.
    Properties properties;
};

Node memory_node(const std::string& path, const std::vector<uint32_t>& reg);

// A packed tree with that many memory reservations.
Bytes make_tree(const std::vector<Node>& nodes, int reservations = 0);

// How many bytes each block of a tree lies behind an 8-byte boundary.
struct Skew {
    uint32_t reservations = 0, structure = 0, strings = 0;
};

// A tree of make_tree's with its blocks moved apart. It stays whole.
Bytes skewed(const Bytes& tree, const Skew& skew);

// All properties of a node; throws if the tree is unsound or lacks the node.
Properties properties_of(const void* tree, const char* path);

// A property value of one or two cells.
uint64_t number_in(const Bytes& value);
