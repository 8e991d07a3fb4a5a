# libfdt and XZ Embedded, built unmodified from the sources that scripts/setup.sh unpacks beside
# the build tree.
cmake_path(SET library_dir NORMALIZE "${CMAKE_BINARY_DIR}/../libraries")

set(fdt_sources fdt.c fdt_empty_tree.c fdt_ro.c fdt_rw.c fdt_sw.c fdt_wip.c)
list(TRANSFORM fdt_sources PREPEND "${library_dir}/libfdt/")
add_library(fdt STATIC ${fdt_sources})
target_include_directories(fdt SYSTEM PUBLIC "${library_dir}/libfdt")

set(xz_sources xz_dec_bcj.c xz_dec_lzma2.c xz_dec_stream.c)
list(TRANSFORM xz_sources PREPEND "${library_dir}/xz-embedded/")
add_library(xz STATIC ${xz_sources})
target_include_directories(xz SYSTEM PUBLIC "${library_dir}/xz-embedded")
target_compile_definitions(xz PRIVATE
    XZ_DEC_SINGLE XZ_DEC_ARM NOINLINE= malloc=heap_alloc free=heap_release)

# A boot spends nearly all its time in these two files; everything else is built for size.
# `make bench` shows what an option is worth.
if(CMAKE_CROSSCOMPILING)
    set(lzma_options
        -O3
        # One function for the whole inner loop, with its short tails copied instead of jumped to.
        --param=max-inline-insns-auto=500 --param=max-grow-copy-bb-insns=32
        # The range decoder is short of registers: keep values alive no longer than need be.
        -fno-schedule-insns -flive-range-shrinkage -fgcse-sm -fno-tree-sink
        # A branch instead of a long run of conditional instructions. The code stays ARMv4.
        -mtune=cortex-a5
        # Without vector instructions this only makes the code longer.
        -fno-tree-vectorize)
    set_source_files_properties("${library_dir}/xz-embedded/xz_dec_lzma2.c"
        PROPERTIES COMPILE_OPTIONS "${lzma_options}")
    set_source_files_properties("${library_dir}/xz-embedded/xz_dec_bcj.c"
        PROPERTIES COMPILE_OPTIONS "-O2;-funroll-loops")
endif()
