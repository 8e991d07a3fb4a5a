// The processor registers that the stub reads.
#pragma once

#include <cstdint>

extern "C" {
uint32_t read_cpsr();
uint32_t read_sctlr();
uint32_t read_hsctlr();  // In HYP mode only.
uint32_t read_id_mmfr0();
}
