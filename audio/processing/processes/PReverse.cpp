/*
 * Writes a range backwards by walking blocks from its end to its start and turning the frames
 * round inside each block. It overrides render() itself, so it also does its own progress reports
 * and cancel check. An empty range skips the loop and succeeds.
 */
#include "audio/processing/processes/PReverse.h"

#include "audio/files/streams/AudioAccessor.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/processes/ProcessSupport.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumetra {

PReverse::PReverse() { setName(tr("Reverse")); }

bool PReverse::render(AudioAccessor& source, AudioAccessor* destination)
{
    PAudioRunState& state = PAudioRunState::instance();
    const int64_t bytesPerFrame = source.getBytesPerFrame();
    if (bytesPerFrame <= 0)
        return false;
    beginProgress(this);
    std::vector<uint8_t> read(size_t(kBlockFrames * bytesPerFrame)), reversed(read.size());
    int64_t remaining = length_;
    bool ok = true;
    while (remaining > 0) {
        // With start_ 1000 and length_ 10000 the first block is 8192 frames from 2808, the second
        // the remaining 1808 from 1000.
        const int64_t blockStart = std::max<int64_t>(start_, start_ + remaining - kBlockFrames);
        const int64_t n = std::min<int64_t>(kBlockFrames, remaining);
        source.setPosition(blockStart);
        const int64_t got = source.readFrames(n, read.data());
        if (got < 1) {
            ok = false;
            break;
        }
        remaining -= got;
        // Frames move whole, so the channels keep their order within each frame.
        for (int64_t f = 0; f < got; ++f)
            std::memcpy(&reversed[size_t((got - 1 - f) * bytesPerFrame)], &read[size_t(f * bytesPerFrame)],
                        size_t(bytesPerFrame));
        // Without a destination the frames are read and turned but not written.
        if (destination && destination->writeFrames(got, reversed.data(), false) <= 0) {
            ok = false;
            break;
        }
        updateProgress(this, length_ - remaining);
        if (state.cancel) {
            ok = false;
            break;
        }
    }
    // Also reached after a failure or a cancel, so each beginProgress has its finish.
    finishProgress(this);
    return ok;
}

bool PReverse::startUp()
{
    processes::registerProcessComponent("Reverse", [](CmObject*) -> CmObject* { return new PReverse; });
    return true;
}

void registerReverseClasses()
{
    registerClass<PReverse>(PAudioProcess::classRecord(), &createDefaultInstance<PReverse>);
    static FInitializer hook(&PReverse::startUp, "PReverse");
}

} // namespace lumetra
