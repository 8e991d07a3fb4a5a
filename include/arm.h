// The processor's status bits, system registers and maintenance operations, by name.
#pragma once

#define A32_NOP 0xe320f000

// Program status registers.
#define PSR_MODE_MASK 0x1f
#define PSR_MODE_PRIVILEGED 0x03  // Both bits are clear in user mode alone.
#define PSR_MODE_SVC 0x13
#define PSR_MODE_HYP 0x1a
#define PSR_F (1 << 6)
#define PSR_I (1 << 7)
#define PSR_A (1 << 8)

// Registers and operations of the system-control coprocessor are given as "opc1, CRn, CRm, opc2",
// the form that cp15_read and cp15_write take.

// Identification.
#define MIDR 0, c0, c0, 0
#define CTR 0, c0, c0, 1
#define MPIDR 0, c0, c0, 5
#define ID_PFR1 0, c0, c1, 1
#define ID_MMFR0 0, c0, c1, 4
#define ID_MMFR1 0, c0, c1, 5

#define ID_PFR1_GIC_MASK 0xf0000000
#define ID_MMFR0_VMSA_MASK 0xf
#define ID_MMFR1_WHOLE_CACHE_MASK 0xf0000

// The cache type register before ARMv7...
#define CTR_DLEN_SHIFT 12
#define CTR_DLEN_MASK (0x3 << CTR_DLEN_SHIFT)
#define CTR_DSIZE_ONE_AND_A_HALF (1 << 14)
#define CTR_DSIZE_SHIFT 18
#define CTR_DSIZE_MASK (0x7 << CTR_DSIZE_SHIFT)
// ...and from ARMv7 on.
#define CTR_DMINLINE_SHIFT 16
#define CTR_DMINLINE_MASK (0xf << CTR_DMINLINE_SHIFT)

// System control. HSCTLR keeps M, C and TE in the same places.
#define SCTLR 0, c1, c0, 0
#define SCTLR_M (1 << 0)        // MMU or protection unit
#define SCTLR_A (1 << 1)        // alignment checking
#define SCTLR_C (1 << 2)        // data or unified cache
#define SCTLR_W (1 << 3)        // write buffer
#define SCTLR_P (1 << 4)        // 32-bit exception handlers
#define SCTLR_D (1 << 5)        // 32-bit data addresses
#define SCTLR_CP15BEN (1 << 5)  // from ARMv7 on: barriers through CP15
#define SCTLR_ITD (1 << 7)      // IT instructions disabled
#define SCTLR_SED (1 << 8)      // SETEND disabled
#define SCTLR_I (1 << 12)       // instruction cache
#define SCTLR_RR (1 << 14)      // round-robin replacement
#define SCTLR_WXN (1 << 19)     // writable memory is not executable
#define SCTLR_UWXN (1 << 20)    // the same for what user mode may write
#define SCTLR_U (1 << 22)       // unaligned access
#define SCTLR_TRE (1 << 28)     // TEX remap
#define SCTLR_TE (1 << 30)      // exceptions are taken in Thumb state

// Address translation.
#define TTBR0 0, c2, c0, 0
#define TTBCR 0, c2, c0, 2
#define DACR 0, c3, c0, 0

#define TTBCR_N_MASK 0x7
#define TTBCR_PD0 (1 << 4)
#define TTBCR_EAE 0x80000000
#define DACR_ALL_MANAGER 0xffffffff
#define DACR_DOMAIN_0_CLIENT 0xfffffffd  // The other domains stay managers.

// The protection unit. One with a unified cache has the data side only.
#define MPU_DATA_CACHEABLE 0, c2, c0, 0
#define MPU_INSTRUCTION_CACHEABLE 0, c2, c0, 1
#define MPU_BUFFERABLE 0, c3, c0, 0
#define MPU_DATA_ACCESS 0, c5, c0, 0
#define MPU_INSTRUCTION_ACCESS 0, c5, c0, 1
#define MPU_DATA_REGION_7 0, c6, c7, 0
#define MPU_INSTRUCTION_REGION_7 0, c6, c7, 1

// Cache, TLB and barrier operations.
#define UNIFIED_CACHE_INVALIDATE_ALL 0, c7, c0, 0
#define ICACHE_INVALIDATE_ALL 0, c7, c5, 0
#define INSTRUCTION_BARRIER 0, c7, c5, 4
#define BRANCH_PREDICTOR_INVALIDATE_ALL 0, c7, c5, 6
#define DCACHE_INVALIDATE_ALL 0, c7, c6, 0
#define BOTH_CACHES_INVALIDATE_ALL 0, c7, c7, 0
#define DRAIN_WRITE_BUFFER 0, c7, c10, 4
#define DATA_BARRIER DRAIN_WRITE_BUFFER  // Its name from ARMv6 on.
#define DCACHE_CLEAN_INVALIDATE_ALL 0, c7, c14, 0
#define DCACHE_CLEAN_INVALIDATE_LINE 0, c7, c14, 1
#define DCACHE_CLEAN_INVALIDATE_INDEX 0, c7, c14, 2
#define DCACHE_TEST_CLEAN_INVALIDATE 0, c7, c14, 3
#define UNIFIED_CACHE_CLEAN_INVALIDATE_ALL 0, c7, c15, 0
#define TLB_INVALIDATE_ALL 0, c8, c7, 0

// HYP mode.
#define VPIDR 4, c0, c0, 0
#define VMPIDR 4, c0, c0, 5
#define HSCTLR 4, c1, c0, 0
#define HCR 4, c1, c1, 0
#define HDCR 4, c1, c1, 1
#define HCPTR 4, c1, c1, 2
#define HSTR 4, c1, c1, 3
#define HVBAR 4, c12, c0, 0
#define ICC_HSRE 4, c12, c9, 5
#define ICH_HCR 4, c12, c11, 0

#define HVBAR_ALIGNMENT 32
#define HDCR_HPMN_MASK 0x1f
#define ICC_HSRE_SRE (1 << 0)
#define ICC_HSRE_ENABLE (1 << 3)
