// The instrument rack's block inside the mixer record: any bytes, in either layout, read
// harmlessly (no plug-in is listed, so none loads: every stored instrument is held as it was
// read), and what was read is written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/instruments/ZovSynthRack.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = [] {
        // A plug-in manager that lists nothing, in a folder of its own.
        static char folder[] = "/tmp/rack-fuzz-XXXXXX";
        if (::mkdtemp(folder)) {
            ::setenv("LUMETRA_ZOV_PATH", folder, 1);
            ::setenv("XDG_DATA_HOME", folder, 1);
            ::setenv("XDG_CONFIG_HOME", folder, 1);
            std::atexit([] { std::filesystem::remove_all(folder); });
        }
        registerZovHost();
        AFxManager::instance();
        return true;
    }();
    (void)registered;
    if (size > 400000)
        return 0;
    auto* mixer = new ZOVMixerDevice();
    FMemoryStream in;
    in.write(data, int64_t(size));
    in.rewind();
    {
        FBinaryArchive archive(&in, false);
        if (ZovSynthRack::read(*mixer, archive)) {
            FMemoryStream out;
            FBinaryArchive back(&out, true);
            ZovSynthRack::write(*mixer, back);
        }
    }
    mixer->release();
    return 0;
}
