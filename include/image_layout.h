// Sizes and offsets that assembly, the linker script and C++ must agree on.
#pragma once

// The file. It is linked for address 0, so a link address is also a file offset.
#define IMAGE_HEADER_BYTES 0x1000
#define IMAGE_SECTION_ALIGNMENT 0x1000
#define IMAGE_FILE_ALIGNMENT 0x200
#define GLOBAL_OFFSET_TABLE_BYTES (10 * 4)
#define UNPACKED_SIZE_WORD_BYTES 4

// What the running image uses behind its zero-initialised data, in this order.
#define IMAGE_STACK_BYTES 0x1000
#define IMAGE_HEAP_BYTES 0x10000

// The kernel runs this far above the start of RAM, with the flat section table just below it.
#define KERNEL_OFFSET 0x8000
#define SECTION_TABLE_BYTES 0x4000

// A start of RAM that is taken from a device tree or a memory map is a multiple of this.
#define RAM_START_ALIGNMENT 0x200000

// A relocated copy of the image begins more than this far above the end of the kernel.
#define RELOCATION_GAP_BYTES 0x800

// The memory that the UEFI stub reserves, counted from the start of RAM that it chose, and how
// much of that is left for the kernel and its extra memory.
#define KERNEL_WINDOW_OFFSET 0x3000
#define KERNEL_WINDOW_BYTES 0x2000000
#define KERNEL_WINDOW_ROOM (KERNEL_WINDOW_OFFSET + KERNEL_WINDOW_BYTES - KERNEL_OFFSET)
