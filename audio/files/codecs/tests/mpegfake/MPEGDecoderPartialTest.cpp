// MPEGDecoder beside a module that lacks an entry the reading loop calls: the open fails
// and leaves the module free, instead of a read calling through an empty pointer.
#include "audio/files/codecs/MPEGDecoder.h"
#include "audio/files/codecs/tests/OggTestSupport.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Held;

TEST(MPEGDecoderPartialModule, AMissingEntryFailsTheOpen)
{
    std::vector<uint8_t> bytes(1000, 0x55);
    Held<FMemoryStream> input(new FMemoryStream(bytes.data(), int64_t(bytes.size())));
    Held<MPEGDecoder> decoder(new MPEGDecoder());
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(decoder->open(input.get()));
        EXPECT_FALSE(decoder->isOpen());
        std::vector<uint8_t> out(100);
        EXPECT_EQ(decoder->read(out.data(), 100), 0);
        EXPECT_EQ(decoder->tell(), 0);
    }
}

}} // namespace
} // namespace lumetra
