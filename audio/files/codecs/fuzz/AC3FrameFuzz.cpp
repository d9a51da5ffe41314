// AC-3 streams from outside: sync words are searched for and frames parsed, sized, mapped
// and described one after another. Any bytes must be walked or refused without a crash.
#include "audio/files/codecs/AC3FrameInfo.h"
#include "foundation/text/CmStr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    const std::vector<uint8_t> bytes(data, data + size);
    const AC3Speaker fiveOne[6] = {AC3Speaker::FrontLeft, AC3Speaker::FrontRight, AC3Speaker::FrontCenter,
                                   AC3Speaker::Lfe,       AC3Speaker::SurroundLeft, AC3Speaker::SurroundRight};
    AC3FrameInfo info;
    int32_t at = 0;
    const int32_t length = int32_t(bytes.size());
    while (at < length) {
        const int32_t sync = AC3FrameInfo::findSync(bytes.data() + at, length - at);
        if (sync < 0)
            break;
        at += sync;
        const int32_t frame = info.parseFrame(bytes.data() + at, length - at);
        if (frame <= 0) {
            ++at;
            continue;
        }
        CmStr text;
        info.describe(text);
        const auto map = info.channelMap(fiveOne, 6);
        for (int16_t channel : map)
            (void)info.channelName(channel);
        if (frame <= length - at)
            (void)info.standardFrame(bytes.data() + at, length - at);
        at += frame;
    }
    return 0;
}
