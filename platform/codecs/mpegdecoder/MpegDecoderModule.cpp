// The MPEG audio decoder module over libmpg123's feed interface: one decoder for the
// process, 16-bit output swapped to big-endian. Every entry point catches everything, since
// an exception may not cross the C interface.
#include "platform/codecs/include/mp3lib_abi.h"

#include <mpg123.h>

#include <cstring>

namespace {

mpg123_handle* gDecoder = nullptr;
bool gEof = false;
// Input the decoder holds at most before it must produce something first.
constexpr int32_t kInputWindow = 65536;
int64_t gHeld = 0;

void swapToBigEndian(unsigned char* data, size_t bytes)
{
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const unsigned char low = data[i];
        data[i] = data[i + 1];
        data[i + 1] = low;
    }
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t Mpeg2DecoderInit()
{
    try {
        if (gDecoder)
            return 1;
        if (mpg123_init() != MPG123_OK)
            return 0;
        int error = 0;
        gDecoder = mpg123_new(nullptr, &error);
        if (!gDecoder)
            return 0;
        mpg123_param(gDecoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        if (mpg123_format_none(gDecoder) != MPG123_OK || mpg123_open_feed(gDecoder) != MPG123_OK) {
            mpg123_delete(gDecoder);
            gDecoder = nullptr;
            return 0;
        }
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(gDecoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        gEof = false;
        gHeld = 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

__attribute__((visibility("default"))) int32_t Mpeg2DecoderGetInputFree()
{
    if (!gDecoder || gEof)
        return 0;
    return gHeld >= kInputWindow ? 0 : static_cast<int32_t>(kInputWindow - gHeld);
}

__attribute__((visibility("default"))) int32_t Mpeg2DecoderFill(const void* data, int32_t count)
{
    try {
        if (!gDecoder || count <= 0)
            return 0;
        if (mpg123_feed(gDecoder, static_cast<const unsigned char*>(data), static_cast<size_t>(count)) != MPG123_OK)
            return 0;
        gHeld += count;
        return count;
    } catch (...) {
        return 0;
    }
}

__attribute__((visibility("default"))) void Mpeg2DecoderSetInputEof()
{
    gEof = true;
}

__attribute__((visibility("default"))) int32_t Mpeg2DecoderDecode(void* buffer, int32_t size, int32_t* produced)
{
    try {
        *produced = 0;
        if (!gDecoder || size < 0)
            return -1;
        // Whole samples only, so the byte swap never splits one.
        const size_t wanted = static_cast<size_t>(size) & ~size_t(1);
        size_t done = 0;
        int result = MPG123_OK;
        while (done < wanted) {
            size_t got = 0;
            result = mpg123_read(gDecoder, static_cast<unsigned char*>(buffer) + done, wanted - done, &got);
            done += got;
            if (result == MPG123_NEW_FORMAT)
                continue;
            if (result != MPG123_OK)
                break;
        }
        swapToBigEndian(static_cast<unsigned char*>(buffer), done);
        *produced = static_cast<int32_t>(done);
        // What the decoder needs more input for is consumed; the window opens again.
        if (result == MPG123_NEED_MORE)
            gHeld = 0;
        if (result == MPG123_ERR && done == 0)
            return -1;
        return static_cast<int32_t>(done);
    } catch (...) {
        return -1;
    }
}

__attribute__((visibility("default"))) void Mpeg2DecoderTerminate()
{
    if (gDecoder) {
        mpg123_delete(gDecoder);
        gDecoder = nullptr;
    }
    gEof = false;
    gHeld = 0;
}

} // extern "C"
