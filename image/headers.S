// What boot loaders and firmware read. Symbols stand here as file offsets: nothing relocates them.
#include "include/assembler.inc"
#include "include/image_layout.h"

#define IMAGE_MAGIC             0x016f2818
#define RUNS_AT_ANY_ADDRESS     0
#define BYTE_ORDER_MARKER       0x04030201
#define EXTENSION_MAGIC         0x45454545

#define PE_MACHINE_ARM_THUMB_MIXED 0x01c2
#define PE_EXECUTABLE           0x0002
#define PE_NO_LINE_NUMBERS      0x0004
#define PE_32_BIT_MACHINE       0x0100
#define PE_NO_DEBUG_INFORMATION 0x0200
#define PE32_MAGIC              0x010b
#define PE_EFI_APPLICATION      10
#define PE_DATA_DIRECTORIES     6
#define PE_DATA_DIRECTORY_BYTES 8
#define PE_SECTIONS             2

#define SECTION_CODE            0x00000020
#define SECTION_DATA            0x00000040
#define SECTION_EXECUTE         0x20000000
#define SECTION_READ            0x40000000
#define SECTION_WRITE           0x80000000

.macro expect_offset offset
.if . - start_words != \offset
        .error "a header field is not where its readers look for it"
.endif
.endm

.macro pe_section name, start, memory_bytes, file_bytes, characteristics
        .ascii  "\name\0\0\0"                   // Name, of five letters
        .word   \memory_bytes                   // VirtualSize
        .word   \start                          // VirtualAddress
        .word   \file_bytes                     // SizeOfRawData
        .word   \start                          // PointerToRawData
        .word   0, 0                            // no relocations, no line numbers...
        .hword  0, 0                            // ...and their counts
        .word   \characteristics
.endm

        .section .headers, "ax"

// A boot loader runs these; firmware reads their first two bytes as "MZ". The second instruction
// undoes the first.
global_label start_words
        eor     r5, r5, #0x4d000
        eor     r5, r5, #0x4d000
        .rept   6
        mov     r0, r0
        .endr
        b       startup_entry

        expect_offset 0x24
boot_image_header:
image_magic:            .word IMAGE_MAGIC
start_address:          .word RUNS_AT_ANY_ADDRESS
image_end:              .word data_end
byte_order_marker:      .word BYTE_ORDER_MARKER
extension_magic:        .word EXTENSION_MAGIC
extension_offset:       .word size_info_record
        expect_offset 0x3c
pe_header_offset:       .word pe_header - start_words

// Without base relocations, and without the flag that says they were stripped, firmware may load
// the image anywhere and changes nothing in it.
pe_header:
        .ascii  "PE\0\0"
        .hword  PE_MACHINE_ARM_THUMB_MIXED      // Machine
        .hword  PE_SECTIONS                     // NumberOfSections
        .word   0, 0, 0                         // no time stamp, no symbol table
        .hword  pe_sections - pe_optional_header // SizeOfOptionalHeader
        .hword  PE_EXECUTABLE | PE_NO_LINE_NUMBERS | PE_32_BIT_MACHINE | PE_NO_DEBUG_INFORMATION

pe_optional_header:
        .hword  PE32_MAGIC                      // Magic
        .byte   2, 20                           // linker version
        .word   text_bytes                      // SizeOfCode
        .word   data_memory_bytes               // SizeOfInitializedData
        .word   0                               // SizeOfUninitializedData
        .word   uefi_boot_main                  // AddressOfEntryPoint
        .word   text_start                      // BaseOfCode
        .word   data_start                      // BaseOfData
        .word   0                               // ImageBase
        .word   IMAGE_SECTION_ALIGNMENT         // SectionAlignment
        .word   IMAGE_FILE_ALIGNMENT            // FileAlignment
        .hword  0, 0                            // operating system version
        .hword  1, 0                            // image version
        .hword  0, 0                            // subsystem version
        .word   0                               // Win32VersionValue
        .word   footprint_end                   // SizeOfImage
        .word   IMAGE_HEADER_BYTES              // SizeOfHeaders
        .word   0                               // CheckSum
        .hword  PE_EFI_APPLICATION              // Subsystem
        .hword  0                               // DllCharacteristics
        .word   0, 0, 0, 0                      // stack and heap, reserved and committed
        .word   0                               // LoaderFlags
        .word   PE_DATA_DIRECTORIES             // NumberOfRvaAndSizes
        .zero   PE_DATA_DIRECTORIES * PE_DATA_DIRECTORY_BYTES

// In memory .data reaches to the end of the heap, so firmware reserves all that the image uses.
pe_sections:
        pe_section .text, text_start, text_bytes, text_bytes, \
                (SECTION_CODE | SECTION_EXECUTE | SECTION_READ)
        pe_section .data, data_start, data_memory_bytes, data_file_bytes, \
                (SECTION_DATA | SECTION_READ | SECTION_WRITE)

        expect_offset 0x138
        .word   A32_NOP, A32_NOP

// Tells a boot loader how much room the boot needs.
        .section .size_info, "a"
        .balign 4
global_label size_info_record
record_words:           .word (.Lrecord_end - size_info_record) / 4
record_tag:             .ascii "TOVR"
size_word_offset:       .word unpacked_size_word
        .global extra_memory
extra_memory:           .word kernel_extra_memory
image_offset:           .word KERNEL_OFFSET
heap_bytes:             .word IMAGE_HEAP_BYTES
.Lrecord_end:
        .word   0                               // No further record.
