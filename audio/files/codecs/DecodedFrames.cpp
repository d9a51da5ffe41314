/*
 * Fits a decoder's output to the length the audio file announces, and clones a tag attribute into
 * another file's list.
 */
#include "audio/files/codecs/DecodedFrames.h"

#include "audio/files/formats/AudioAttribute.h"
#include "audio/files/streams/AudioFile.h"
#include "persistence/streams/FBufferedStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace lumetra {

namespace {
constexpr const char* kTagAttribute = "ID3v1Tag";
}

int64_t readDecodedFrames(FBlockStreamReader* reader, const AudioFile& file, int64_t& position, int64_t count,
                          void* buffer)
{
    const int64_t bytesPerFrame = file.getStoredBytesPerFrame();
    // The division keeps count * bytesPerFrame from overflowing further down.
    if (!reader || count <= 0 || bytesPerFrame <= 0 || !buffer || count > INT64_MAX / bytesPerFrame)
        return -1;
    // The decoder may hold more than the length announces (a trim it does not know after a
    // seek, frames past a damaged end), or less.
    count = std::min(count, file.getStoredLength() - position);
    if (count <= 0)
        return 0;
    int64_t got = reader->read(buffer, count * bytesPerFrame);
    if (got == 0) {
        // The whole clamped request turns into silence and position moves past it, so 0 is left to
        // mean the end. With 100 frames of 4 bytes remaining, a request for 500 zeroes 400 bytes
        // and returns 100.
        got = count * bytesPerFrame;
        std::memset(buffer, 0, size_t(got));
    }
    // A negative result goes to the caller unchanged, with position left where it was.
    if (got <= 0)
        return got;
    const int64_t frames = got / bytesPerFrame;
    position += frames;
    return frames;
}

void importTagAttribute(const CmArray& attributes, AudioFile& file)
{
    for (int32_t i = 0; i < attributes.getCount(); ++i) {
        CmObject* element = attributes.at(i);
        if (!element || !element->isA("AudioAttribute"))
            continue;
        auto* attribute = static_cast<AudioAttribute*>(element);
        if (attribute->getName().compare(kTagAttribute) == 0)
            file.getAttributeList().add(attribute->clone());
    }
}

} // namespace lumetra
