/*
 * Turns float samples into AC-3 frames through the C functions of the encoder module, bound once
 * for the process by entries(). create() checks the module and the settings before it opens a
 * handle, and the object made owns that handle until its destructor closes it. encode() and
 * flush() both go through call(), where a count of 0 means flush, and both append to the caller's
 * vector.
 */
#include "audio/files/codecs/AC3Encoder.h"

#include "platform/bundle/FDynamicLibrary.h"
#include "platform/codecs/include/ac3enc_abi.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace lumetra {

namespace {

struct Entries {
    std::unique_ptr<FDynamicLibrary> library;
    Ac3EncOpenFn open = nullptr;
    Ac3EncEncodeFn encode = nullptr;
    Ac3EncCloseFn close = nullptr;
};

const Entries& entries()
{
    static Entries bound;
    static std::once_flag once;
    std::call_once(once, [] {
        auto library = std::make_unique<FDynamicLibrary>("ac3encoder");
        // On this return the three pointers stay null, which available() reports as false.
        if (!library->isLoaded())
            return;
        bound.open = reinterpret_cast<Ac3EncOpenFn>(library->getSymbol("ac3encOpen"));
        bound.encode = reinterpret_cast<Ac3EncEncodeFn>(library->getSymbol("ac3encEncode"));
        bound.close = reinterpret_cast<Ac3EncCloseFn>(library->getSymbol("ac3encClose"));
        // Kept in the static beside the pointers, because they point into the library's code.
        bound.library = std::move(library);
    });
    return bound;
}

} // namespace

const int32_t AC3Encoder::kBitRates[kBitRateCount]
    = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};

bool AC3Encoder::available()
{
    const Entries& e = entries();
    return e.open && e.encode && e.close;
}

std::string AC3Encoder::checkSettings(const Settings& s)
{
    if (s.sampleRate != 32000 && s.sampleRate != 44100 && s.sampleRate != 48000)
        return "AC-3 takes a sample rate of 32, 44.1 or 48 kHz, not " + std::to_string(s.sampleRate) + " Hz";
    if (s.channels < 1 || s.channels > kMaxChannels)
        return "AC-3 takes 1 to 6 channels, not " + std::to_string(s.channels);
    // The remainder is tested first because the division drops it: 448500 / 1000 is 448, which is
    // in the table, yet 448500 is refused. 448000 passes both tests; 0 leaves no remainder but is
    // not in the table.
    if (s.bitRate % 1000 != 0
        || std::find(std::begin(kBitRates), std::end(kBitRates), s.bitRate / 1000) == std::end(kBitRates))
        return "AC-3 has no bit rate of " + std::to_string(s.bitRate) + " bit/s";
    if (s.serviceType < 0 || s.serviceType > 7)
        return "the AC-3 service type is 0 to 7, not " + std::to_string(s.serviceType);
    if (s.serviceType == 6 && s.channels != 1)
        return "the AC-3 service type 6 (emergency) takes one channel";
    if (s.dialogNormalization < -31 || s.dialogNormalization > -1)
        return "the AC-3 dialog normalization is -31 to -1 dB, not " + std::to_string(s.dialogNormalization);
    return {};
}

std::unique_ptr<AC3Encoder> AC3Encoder::create(const Settings& settings, std::string* error)
{
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return nullptr;
    };
    if (!available())
        return fail("the AC-3 encoder module \"ac3encoder\" is not installed");
    std::string why = checkSettings(settings);
    if (!why.empty())
        return fail(why);
    // Filled by position, so the order here must match the fields of Ac3EncSettings.
    Ac3EncSettings raw {
        settings.sampleRate, settings.channels, settings.bitRate, settings.serviceType, settings.dialogNormalization};
    void* handle = nullptr;
    int32_t status = entries().open(&raw, &handle);
    if (status != kAc3EncOk || !handle)
        return fail(status == kAc3EncBadSettings ? "the AC-3 encoder refuses these settings"
                                                 : "the AC-3 encoder could not start");
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<AC3Encoder>(new AC3Encoder(handle, settings));
}

AC3Encoder::~AC3Encoder()
{
    if (handle_)
        entries().close(handle_);
}

bool AC3Encoder::call(const float* const* planes, int32_t count, std::vector<uint8_t>& out)
{
    // An encode call completes at most one frame, which the room always holds; a
    // flush asks again (each later flush only hands over what is left) until the
    // room is not filled.
    for (;;) {
        size_t at = out.size();
        out.resize(at + kAc3EncOutputBytes);
        int32_t produced = 0;
        int32_t status = entries().encode(handle_, planes, count, out.data() + at, kAc3EncOutputBytes, &produced);
        // Clamped before the resize, so a count outside the room can neither lengthen out beyond
        // what was offered nor turn from a negative into a huge size_t.
        produced = std::clamp(produced, 0, kAc3EncOutputBytes);
        out.resize(at + size_t(produced));
        if (status != kAc3EncOk)
            return false;
        if (count > 0 || produced < kAc3EncOutputBytes)
            return true;
    }
}

bool AC3Encoder::encode(const float* const* planes, int64_t count, std::vector<uint8_t>& out)
{
    const float* at[kMaxChannels];
    // Cuts the input into calls of at most 1536 samples: 4000 become 1536, 1536 and 928. A count
    // of 0 makes no call at all, which matters because call() would take it as a flush. After a
    // failure, frames from earlier chunks remain in out.
    for (int64_t done = 0; done < count;) {
        int32_t n = int32_t(std::min<int64_t>(count - done, kFrameSamples));
        for (int32_t c = 0; c < settings_.channels; ++c)
            at[c] = planes[c] + done;
        if (!call(at, n, out))
            return false;
        done += n;
    }
    return true;
}

bool AC3Encoder::flush(std::vector<uint8_t>& out) { return call(nullptr, 0, out); }

} // namespace lumetra
