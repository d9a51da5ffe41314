#pragma once
// What the compressed files' handlers share: frames read through a decoder hold to the
// length the file announces, and the ID3 tag taken over from an import.

#include <cstdint>

namespace lumetra {

class AudioFile;
class CmArray;
class FBlockStreamReader;

// Reads up to count frames of the file from the decoder's reader at position, which moves
// on by the frames delivered. What the decoder holds past the announced length is not
// delivered; a frame it dropped (damage inside it) comes as silence, so that the frames the
// length holds are never missing. -1 on a bad call, 0 at the end.
int64_t readDecodedFrames(FBlockStreamReader* reader, const AudioFile& file, int64_t& position, int64_t count,
                          void* buffer);

// Copies the ID3 tag among the attributes into the file's attributes.
void importTagAttribute(const CmArray& attributes, AudioFile& file);

} // namespace lumetra
