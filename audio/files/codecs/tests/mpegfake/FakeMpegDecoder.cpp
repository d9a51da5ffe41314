// A scripted stand-in for the MPEG decoder module: it "decodes" by echoing the bytes it was
// fed, so a test sees exactly what reached the module. Control entries let the test script
// it and read what it recorded.
#include "platform/codecs/include/mp3lib_abi.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Script {
    int32_t initAnswer = 1;
    int32_t inputFree = 8192;
    // Decode calls that produce nothing before the echo starts.
    int32_t silentDecodes = 0;
    // The decode call (counted from 1) that answers an error; 0 for none.
    int32_t failingDecode = 0;
};

Script gScript;
std::vector<unsigned char> gFed;
size_t gEchoed = 0;
int32_t gDecodes = 0;
int32_t gInits = 0;
int32_t gTerminates = 0;
bool gEof = false;

} // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT void FakeMpegScript(int32_t initAnswer, int32_t inputFree, int32_t silentDecodes, int32_t failingDecode)
{
    gScript = Script{initAnswer, inputFree, silentDecodes, failingDecode};
    gFed.clear();
    gEchoed = 0;
    gDecodes = gInits = gTerminates = 0;
    gEof = false;
}

FAKE_EXPORT const unsigned char* FakeMpegFed(int32_t* count)
{
    *count = static_cast<int32_t>(gFed.size());
    return gFed.data();
}

FAKE_EXPORT void FakeMpegCounts(int32_t* inits, int32_t* terminates, int32_t* eof)
{
    *inits = gInits;
    *terminates = gTerminates;
    *eof = gEof ? 1 : 0;
}

FAKE_EXPORT int32_t Mpeg2DecoderInit()
{
    ++gInits;
    // What a restarted decoder held is gone.
    gEchoed = gFed.size();
    gEof = false;
    return gScript.initAnswer;
}

FAKE_EXPORT int32_t Mpeg2DecoderGetInputFree() { return gScript.inputFree; }

#ifndef FAKE_WITHOUT_FILL
FAKE_EXPORT int32_t Mpeg2DecoderFill(const void* data, int32_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    gFed.insert(gFed.end(), bytes, bytes + count);
    return count;
}
#endif

FAKE_EXPORT void Mpeg2DecoderSetInputEof() { gEof = true; }

FAKE_EXPORT int32_t Mpeg2DecoderDecode(void* buffer, int32_t size, int32_t* produced)
{
    ++gDecodes;
    *produced = 0;
    if (gDecodes == gScript.failingDecode)
        return -1;
    if (gDecodes <= gScript.silentDecodes)
        return 0;
    const size_t n = std::min(static_cast<size_t>(size), gFed.size() - gEchoed);
    std::memcpy(buffer, gFed.data() + gEchoed, n);
    gEchoed += n;
    *produced = static_cast<int32_t>(n);
    return *produced;
}

FAKE_EXPORT void Mpeg2DecoderTerminate() { ++gTerminates; }
