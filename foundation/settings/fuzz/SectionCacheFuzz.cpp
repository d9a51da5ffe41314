// Untrusted bytes as a cache of sections: the header, the sections and the saver block read
// from a file as a run reads its cache, then the sections it added asked for.
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/SettingsRegistration.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerSettings(), true);
    (void)registered;
    static const std::string path = "/tmp/lumetra-section-cache-fuzz-" + std::to_string(::getpid());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        return 0;
    FDefaultPool::resetForTesting();
    FDefaultPool::getSection("P held", 0, true)->setInt("n", 1);
    if (FDefaultPool::loadSectionCache(path, "P ") > 0)
        if (FDefaults* section = FDefaultPool::getSection("P a", 0, false))
            (void)section->getString("s");
    FDefaultPool::resetForTesting();
    std::remove(path.c_str());
    return 0;
}
