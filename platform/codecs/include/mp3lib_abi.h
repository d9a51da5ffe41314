#pragma once
// The C interface of the MPEG decoder module ("mpegdecoder.so", or "mpeg2decoder.so"),
// loaded by name at each decoder open. The module keeps one decoder state for the whole
// process, so no call takes a handle. Nothing may throw across these functions.
#include <cstdint>

extern "C" {

// Non-zero low byte when the decoder is ready.
using Mpeg2DecoderInitFn = int32_t (*)();
// Input bytes the decoder can take now.
using Mpeg2DecoderGetInputFreeFn = int32_t (*)();
// Hands input bytes over; the count taken.
using Mpeg2DecoderFillFn = int32_t (*)(const void* data, int32_t count);
// No more input will come.
using Mpeg2DecoderSetInputEofFn = void (*)();
// Up to size bytes of interleaved signed 16-bit big-endian PCM into buffer; produced holds
// the count. Negative on a decoding error.
using Mpeg2DecoderDecodeFn = int32_t (*)(void* buffer, int32_t size, int32_t* produced);
// Ends the decoder; Init may start it again.
using Mpeg2DecoderTerminateFn = void (*)();

} // extern "C"
