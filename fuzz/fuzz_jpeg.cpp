/*
 * Runs the JPEG decoder on each fuzzer input through the shared DecodeBytes.
 */
#include "fuzz/decode_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return skarvo::fuzz::DecodeBytes(skarvo::OpenJpeg, "fuzz.jpeg", data, size);
}
