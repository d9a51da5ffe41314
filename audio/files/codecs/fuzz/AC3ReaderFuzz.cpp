// An AC-3 file from outside: its first frame parsed, every frame decoded
// through the liba52 module (mutated frames reach the decoder as they are), bad
// frames skipped as a user pressing Continue would, and positions set from the
// input's own bytes. Any bytes must be read or refused without a crash.
#include "audio/files/codecs/AC3FileHandler.h"
#include "audio/files/formats/tests/support/FormatFuzzSupport.h"
#include "platform/dialogs/Alerts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class Continue : public lumetra::dialogs::AlertBackend {
public:
    lumetra::dialogs::AlertAnswer run(const lumetra::dialogs::AlertRequest&) override { return {1, false}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static Continue answers;
    dialogs::setAlertBackend(&answers);
    AudioFile* file = testing::makeFuzzFile(data, size, "fuzz.ac3");
    if (file->openInMode(kAudioOpenRead)) {
        AudioFileHandler* handler = file->getHandler();
        const int32_t channels = file->getNumChannels();
        if (channels < 1 || channels > 6 || file->getBytesPerFrame() != 2 * channels || file->getLength() < 0)
            std::abort();
        std::vector<int16_t> frames(size_t(channels) * 4096);
        for (int i = 0; i < 16; ++i) {
            const int64_t got = handler->readFrames(4096, frames.data());
            if (got > 4096)
                std::abort();
            if (got <= 0)
                break;
        }
        for (size_t k = 0; k < 3 && k < size; ++k) {
            const int64_t target = int64_t(data[size - 1 - k]) * 97;
            const int64_t reached = handler->setPosition(target);
            if (reached >= 0 && (reached > target || handler->getPosition() != reached))
                std::abort();
            (void)handler->readFrames(1024, frames.data());
        }
        file->close();
    }
    file->release();
    return 0;
}
