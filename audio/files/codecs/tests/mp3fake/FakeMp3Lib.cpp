// A scripted MP3 codec module for the binding's tests: it records the bytes handed to its
// encoder, answers the statuses a test sets, throws where a test asks it to, and makes silent
// MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, stereo) as its encoded output. Built with
// FAKE_WITHOUT_ENTRIES it lacks "mp3decReset" and "mp3PROencGetLibraryVersion".
#include "platform/codecs/include/mp3lib_abi.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

// C linkage keeps the names unmangled and default visibility exports them, so they can be looked
// up by their plain names at run time.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The length of one unpadded frame: 144 * 128000 / 44100 is 417.96, rounded down.
constexpr int32_t kFrameBytes = 417;

// What a test can set, and what the encoder was given. The defaults describe a module that
// succeeds and has nothing left to drain.
struct Script {
    uint32_t decodeStatus = kMp3Ok;
    bool eofBeforeOutput = false;
    bool throwOnDecode = false;
    bool throwOnFormat = false;
    int32_t drainFrames = 0;
    int32_t decodedBytes = 0;
    std::vector<uint8_t> recorded;
} gScript;

int32_t gStream[kMp3StreamWords] = {};
int32_t gInfo[kMp3InfoWords] = {};
// One leading word, then a single format record. mp3PROencGetOutputFormat skips the first word and
// returns the record alone.
int32_t gList[1 + kMp3FormatWords] = {1, 44100, 2, 0, 192000, 0};
int32_t gConfig[kMp3ConfigWords] = {};
// Only its address is used: it serves as the handle for the decoder, the stream analysis and the
// encoder alike.
int gHandle = 0;
int32_t gDrained = 0;

void frame(uint8_t* out)
{
    // Everything after the four header bytes stays zero, so the frame carries no sound data.
    std::memset(out, 0, kFrameBytes);
    const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x00};
    std::memcpy(out, header, 4);
}

} // namespace

// --- The test's controls ---------------------------------------------------------------------

FAKE_EXPORT void fakeSet(const char* key, int32_t value)
{
    const std::string k(key);
    // The status arrives as a signed number and is cast back with its bits unchanged, so values
    // from 0x80000000 up can be set too.
    if (k == "decodeStatus")
        gScript.decodeStatus = uint32_t(value);
    else if (k == "eofBeforeOutput")
        gScript.eofBeforeOutput = value != 0;
    else if (k == "throwOnDecode")
        gScript.throwOnDecode = value != 0;
    else if (k == "throwOnFormat")
        gScript.throwOnFormat = value != 0;
    else if (k == "drainFrames")
        gScript.drainFrames = value;
    else if (k == "reset") {
        // A fresh Script restores the defaults and empties the recording. The drain count lives
        // outside it and has to be cleared separately. The value passed with this key is ignored.
        gScript = Script();
        gDrained = 0;
    }
}

FAKE_EXPORT const uint8_t* fakeRecorded(int32_t* size)
{
    *size = int32_t(gScript.recorded.size());
    // The pointer leads into the vector's own storage, so the caller must copy the bytes before
    // the next encode or reset. With nothing recorded the size is 0 and the pointer may be null.
    return gScript.recorded.data();
}

// --- Decoder group ---------------------------------------------------------------------------

FAKE_EXPORT uint32_t mp3decOpen(void** handle, int32_t, int32_t, int32_t, int32_t)
{
    *handle = &gHandle;
    return kMp3Ok;
}
FAKE_EXPORT uint32_t mp3decClose(void*) { return kMp3Ok; }
FAKE_EXPORT uint32_t mp3decGetInputFree(void*, int32_t* freeBytes)
{
    *freeBytes = 4096;
    return kMp3Ok;
}
// Reports all input as used without looking at it, so the decoder accepts any bytes.
FAKE_EXPORT uint32_t mp3decFill(void*, const void*, int32_t count, int32_t* used)
{
    *used = count;
    return kMp3Ok;
}
FAKE_EXPORT uint32_t _mp3decSetInputEof(void*) { return kMp3Ok; }
FAKE_EXPORT int32_t mp3decIsEof(void*) { return gScript.eofBeforeOutput ? 1 : 0; }
FAKE_EXPORT uint32_t mp3decDecode(void*, void* buffer, int32_t size, int32_t* produced, void*, void*)
{
    // Thrown before produced or the buffer is touched.
    if (gScript.throwOnDecode)
        throw std::runtime_error("scripted");
    *produced = size < 64 ? size : 64;
    std::memset(buffer, 0x11, size_t(*produced));
    gScript.decodedBytes += *produced;
    gStream[kMp3StreamLayer] = 3;
    gStream[kMp3StreamChannels] = 2;
    gStream[kMp3StreamRate] = 44100;
    // The output is already filled in when a failing status is returned, so the caller has to go
    // by the status and not by the byte count.
    return gScript.decodeStatus;
}
#ifndef FAKE_WITHOUT_ENTRIES
FAKE_EXPORT uint32_t mp3decReset(void*) { return kMp3Ok; }
#endif
FAKE_EXPORT uint32_t mp3decInfoOpen(void** handle, int32_t)
{
    *handle = &gHandle;
    return kMp3Ok;
}
FAKE_EXPORT uint32_t mp3decInfoClose(void*) { return kMp3Ok; }
FAKE_EXPORT uint32_t mp3decInfoInit(void*, const void* data, int32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    gInfo[kMp3InfoBitRate] = 128000;
    gInfo[kMp3InfoChannels] = 2;
    gInfo[kMp3InfoRate] = 44100;
    // The size is tested first, so data shorter than two bytes is not read. The stream values
    // above are filled in whether or not the data is accepted.
    return size >= 2 && bytes[0] == 0xFF ? 1 : 0;
}
FAKE_EXPORT const int32_t* mp3decInfoGetInfo(void*) { return gInfo; }
FAKE_EXPORT const int32_t* mp3decGetStreamInfo(void*) { return gStream; }

// --- Encoder group ---------------------------------------------------------------------------

FAKE_EXPORT void* mp3PROencOpen(int32_t, int32_t, int32_t)
{
    // Each newly opened encoder can drain the full scripted number of frames again; the recorded
    // bytes are kept.
    gDrained = 0;
    return &gHandle;
}
FAKE_EXPORT int32_t mp3PROencClose(void*) { return 1; }
FAKE_EXPORT int32_t mp3PROencEncode(void*, const void* input, int32_t bytes, int32_t* consumed, void* output,
                                    int32_t capacity, void*, void*)
{
    *consumed = bytes;
    // With too little room the call fails before anything is recorded or counted as drained.
    if (capacity < kFrameBytes)
        return -1;
    // Empty input asks for what is still held back. With drainFrames at 5, five such calls return
    // a frame each and the sixth returns 0.
    if (bytes == 0) {
        if (gDrained >= gScript.drainFrames)
            return 0;
        ++gDrained;
    } else {
        const auto* in = static_cast<const uint8_t*>(input);
        gScript.recorded.insert(gScript.recorded.end(), in, in + bytes);
    }
    // Any input, however short, makes exactly one frame, so the output size shows how many calls
    // were made.
    frame(static_cast<uint8_t*>(output));
    return kFrameBytes;
}
FAKE_EXPORT const int32_t* mp3PROencGetFormatList(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return gList;
}
FAKE_EXPORT int32_t mp3PROencSetOutputFormat(void*, const int32_t*)
{
    if (gScript.throwOnFormat)
        throw std::runtime_error("scripted");
    return 1;
}
FAKE_EXPORT const int32_t* mp3PROencGetOutputFormat(void*) { return gList + 1; }
FAKE_EXPORT int32_t* mp3PROencGetCurrentConfiguration(void*) { return gConfig; }
FAKE_EXPORT int32_t mp3PROencSetConfiguration(void*, const int32_t*) { return 1; }
FAKE_EXPORT int32_t mp3PROencGetVBRIndexTable(void*, void*, int32_t) { return 0; }
#ifndef FAKE_WITHOUT_ENTRIES
FAKE_EXPORT const char* mp3PROencGetLibraryVersion() { return "fake"; }
#endif
// 2304 bytes are 1152 mono or 576 stereo frames of 16-bit samples; the tests choose their block
// sizes around this.
FAKE_EXPORT int32_t mp3PROencGetOptimumBufferFeed(void*) { return 2304; }
