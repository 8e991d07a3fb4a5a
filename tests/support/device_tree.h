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

// All properties of a node; throws if the tree is unsound or lacks the node.
Properties properties_of(const void* tree, const char* path);

// A property value of one or two cells.
uint64_t number_in(const Bytes& value);
