// The mixer device's record comes from project files and mixer settings files: any bytes
// read harmlessly into a mixer (no plug-in is listed, so none loads), and what was read
// writes again.
#include <cstddef>
#include <cstdint>

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = [] {
        registerZovHost();
        return true;
    }();
    (void)registered;
    if (size > 400000)
        return 0;
    auto* mixer = new ZOVMixerDevice();
    FMemoryStream in;
    in.write(data, int64_t(size));
    in.rewind();
    bool read = false;
    {
        FBinaryArchive archive(&in, false);
        read = mixer->read(archive);
    }
    if (read) {
        FMemoryStream out;
        FBinaryArchive archive(&out, true);
        mixer->write(archive);
    }
    mixer->release();
    return 0;
}
