#pragma once
// Mixer channel states as an old song's device data holds them, written by a live channel:
// its own writer over an archive whose texts are old-generation archive sections, so the
// setup's reader takes them as it takes a song's.

#include "foundation/text/CmStr.h"
#include "mixer/ui/ZOVBusValue.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"
#include "zovhost/mixer/ZOVChannel.h"

#include <cstdint>
#include <vector>

namespace lumetra::testing {

class LegacyTextArchive : public FBinaryArchive {
public:
    explicit LegacyTextArchive(FMemoryStream* stream) : FBinaryArchive(stream, true), stream_(stream) {}
    // "aRcH", the section's size from its start, no classes, then the text.
    bool writeString(const CmStr& text) override
    {
        const int64_t start = stream_->tell();
        if (!stream_->writeInt32(0x61526348) || !stream_->writeInt32(0) || !stream_->writeInt32(0) ||
            !text.writeRaw(*stream_))
            return false;
        const int64_t end = stream_->tell();
        stream_->seek(start + 4, 0);
        stream_->writeInt32(int32_t(end - start));
        stream_->seek(end, 0);
        return true;
    }

private:
    FMemoryStream* stream_;
};

struct SongChannelState {
    const char* name = "Audio";
    int32_t volume = ZOVChannel::kDefaultVolume;
    int32_t pan = ZOVChannel::kCentrePan;
    int32_t outputCode = -1; // the output's destination code; -1 leaves the default
};

// The state's bytes, big-endian.
inline std::vector<uint8_t> songChannelState(const SongChannelState& state)
{
    auto* channel = new ZOVChannel();
    channel->setName(state.name);
    channel->queryParameterKind5(ZOVChannel::kTagVolume)->setValue(state.volume);
    channel->queryParameterKind5(ZOVChannel::kTagPan)->setValue(state.pan);
    if (state.outputCode >= 0)
        static_cast<ZOVBusValue*>(channel->queryParameterKind5(ZOVChannel::kTagOutputBus))->setBusId(state.outputCode);
    FMemoryStream out;
    out.byteOrder = 1;
    {
        LegacyTextArchive archive(&out);
        channel->write(archive);
    }
    channel->release();
    return std::vector<uint8_t>(out.getBuffer(), out.getBuffer() + out.getSize());
}

} // namespace lumetra::testing
