#include "boot/unpack/xz_glue.h"

#include <xz.h>

#include "include/bytes.h"
#include "include/image_layout.h"

namespace {

const char* describe(xz_ret failure) {
    switch (failure) {
    case XZ_MEM_ERROR:
        return "XZ decompressor ran out of memory";
    case XZ_FORMAT_ERROR:
        return "Input is not in the XZ format (wrong magic bytes)";
    case XZ_OPTIONS_ERROR:
        return "Input was encoded with settings that are not supported by this XZ decoder";
    case XZ_DATA_ERROR:
    case XZ_BUF_ERROR:
        return "XZ-compressed data is corrupt";
    default:
        return "Bug in the XZ decompressor";
    }
}

xz_ret decode(const uint8_t* input, size_t input_length, uint8_t* output) {
    if (input_length < UNPACKED_SIZE_WORD_BYTES)
        return XZ_DATA_ERROR;
    const uint8_t* size_word = input + input_length - UNPACKED_SIZE_WORD_BYTES;

    xz_crc32_init();
    xz_dec* decoder = xz_dec_init(XZ_SINGLE, 0);
    if (!decoder)
        return XZ_MEM_ERROR;

    // The image itself may lie just behind the output, so the limit is exact.
    xz_buf buffers = {.in = input,
                      .in_pos = 0,
                      .in_size = input_length,
                      .out = output,
                      .out_pos = 0,
                      .out_size = read_little_endian<uint32_t>(size_word)};
    const xz_ret result = xz_dec_run(decoder, &buffers);
    xz_dec_end(decoder);
    return result;
}

}  // namespace

int xz_unpack_whole(const uint8_t* input, size_t input_length, uint8_t* output, ErrorHook error) {
    const xz_ret result = decode(input, input_length, output);
    if (result == XZ_STREAM_END)
        return 0;
    error(describe(result));
    return -1;
}
