// A mixer channel's archive body comes from project files: any bytes read harmlessly into a
// mono and a stereo channel, and what was read writes again.
#include <cstddef>
#include <cstdint>

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/mixer/ZOVChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = [] {
        registerZovHost();
        return true;
    }();
    (void)registered;
    if (size > 200000)
        return 0;
    for (bool stereo : {false, true}) {
        ZOVChannel channel("Fuzz", nullptr, stereo ? 100 : 4, stereo);
        channel.setChannelFormat(stereo ? 100u : 4u);
        FMemoryStream in;
        in.write(data, int64_t(size));
        in.rewind();
        bool read = false;
        {
            FBinaryArchive archive(&in, false);
            read = channel.read(archive);
        }
        ZOVChannel::loadMessages().clear();
        if (read) {
            FMemoryStream out;
            FBinaryArchive archive(&out, true);
            channel.write(archive);
        }
    }
    return 0;
}
