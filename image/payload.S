// The packed kernel. pack.sh assembles this for each image, with the kernel's two sizes defined.
        .global payload_start, payload_end, unpacked_size_word, kernel_extra_memory

        .section .payload, "a"
payload_start:
        .incbin "kernel.xz"
unpacked_size_word:
        .4byte  UNPACKED_BYTES
payload_end:

.equ kernel_extra_memory, EXTRA_MEMORY_BYTES
