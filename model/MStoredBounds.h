#pragma once
// Bounds for readers of stored counts and lengths: what remains of the stream an archive
// reads from.

#include <cstdint>

namespace lumetra {

class FByteStream;

// The bytes between the position and the end of the stream; -1 when the stream cannot
// tell (then readers rely on making progress instead).
int64_t remainingBytes(FByteStream* stream);

} // namespace lumetra
