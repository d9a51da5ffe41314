#pragma once
// The C interface of the AC-3 decoder module ("ac3decoder"), which the program
// loads at run time by name. Each decoder is its own state, so several files
// decode at once. A call takes one whole frame (sync word first, the words in
// standard order) and delivers its samples as floats in +-1 per channel, at
// full dynamic range and without a downmix, in the order Ch1 Ch2 | C | L R | L
// C R | L R S | L C R S | L R Ls Rs | L C R Ls Rs by the coding mode, then LFE.
#include <cstdint>

extern "C" {

// A new decoder, or null.
using Ac3DecoderOpenFn = void* (*)();
// Decodes one frame of `bytes` into outputs[0..channels-1], at most `capacity`
// samples each; *produced gets the samples per channel. The channel count, or 0
// when the frame does not decode (nothing is then written to the outputs beyond
// what a partial frame gave, and *produced is 0). Outputs must have room for 6
// channels.
using Ac3DecoderDecodeFn = int32_t (*)(void* decoder, const uint8_t* frame, int32_t bytes, float* const* outputs,
                                       int32_t capacity, int32_t* produced);
// Forgets the overlap carried from the last frame, as before the first frame.
using Ac3DecoderResetFn = void (*)(void* decoder);
using Ac3DecoderCloseFn = void (*)(void* decoder);

} // extern "C"
