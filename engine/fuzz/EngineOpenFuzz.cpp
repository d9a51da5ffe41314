// The engine opened with a stored settings record of any bytes, on a fake driver: it opens,
// uses buffers and a cache within bounds, writes back what it uses, and closes.
#include "engine/EngineCalls.h"
#include "engine/bsio/BsioHost.h"
#include "engine/tests/support/FakeBsioDriver.h"
#include "engine/threads/EngineThreads.h"

#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static FakeBsioHostSetup* fake = [] {
        // Housekeeping and disk passes are not needed to open and close.
        engineThreads().setThreadsEnabled(false);
        return new FakeBsioHostSetup("Fuzz", FakeBsioConfig{}); // kept: the host holds its driver
    }();
    (void)fake;
    if (size < EngineSettings::kSize)
        return 0;
    uint8_t record[EngineSettings::kSize];
    std::memcpy(record, data, sizeof record);
    check(engineOpen(record) == 1);
    EngineSettings used;
    check(readEngineSettings(record, sizeof record, used));
    check(used.channels >= 0 && used.channels <= 502);
    check(engineGetChannelCount() == used.channels);
    check(used.bufferCount >= EngineSettings::kMinBuffers);
    check(used.bufferSize >= 512 && used.bufferSize <= EngineSettings::kMaxBufferSize && used.bufferSize % 512 == 0);
    check(int64_t(engineCacheBuffersHeld(used.channels, used.bufferCount)) * used.bufferSize <=
          EngineSettings::kMaxCacheBytes);
    // What went back is used as it stands.
    const EngineSettings again = engineSettingsInUse(used);
    check(again.channels == used.channels && again.bufferCount == used.bufferCount &&
          again.bufferSize == used.bufferSize);
    engineClose();
    return 0;
}
