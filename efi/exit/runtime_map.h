// The virtual addresses of the firmware's runtime services.
#pragma once

#include <span>

#include "efi/services/memory_map.h"

// Where the first region goes.
constexpr uint64_t runtime_va_base = 0x20000000;

// Whether every region keeps its physical address.
extern bool flat_runtime_mapping;

// Asks the firmware's properties tables what it can stand: sets flat_runtime_mapping, and
// flag_novamap if there is no SetVirtualAddressMap.
void read_runtime_properties();

// Gives each runtime region of the map its virtual address and, unless flag_novamap is set, copies
// its descriptor into the runtime map. Says whether they all fitted. Calls no firmware.
bool build_runtime_map(const memory_map_request& map, std::span<uint8_t> runtime_descriptors,
                       uint32_t& runtime_count);

// Switches the firmware to the runtime map, once boot services have ended. If it refuses, the map's
// virtual addresses are set to 0, which is how the kernel learns of it.
void install_runtime_map(const memory_map_request& map, uint8_t* runtime_descriptors,
                         uint32_t runtime_count);
