ENTRY(kernel_start)

SECTIONS
{
    .text 0 : { KEEP(*(.start)) *(.text .text.* .rodata .rodata.*) }
    /DISCARD/ : { *(.ARM.exidx*) }
}
