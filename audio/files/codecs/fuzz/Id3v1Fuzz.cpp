// An ID3v1 tag from outside: read from the end of the bytes, written again, and the
// written tag read back. Any bytes must be read or refused without a crash.
#include "audio/files/codecs/ID3v1Tag.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    ID3v1Tag* tag = new ID3v1Tag();
    if (tag->read(*stream)) {
        FMemoryStream* out = new FMemoryStream();
        if (!tag->write(out, 1) || out->getSize() != ID3v1Tag::kSize)
            std::abort();
        ID3v1Tag* again = new ID3v1Tag();
        out->seek(0, kSeekFromStart);
        if (!again->read(*out) || again->genre != tag->genre || again->track != tag->track)
            std::abort();
        (void)ID3v1Tag::genreName(tag->genre);
        (void)ID3v1Tag::genreIndex(tag->title.text());
        again->release();
        out->release();
    }
    tag->release();
    stream->release();
    return 0;
}
