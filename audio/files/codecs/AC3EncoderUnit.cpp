/*
 * Holds the settings of an AC-3 export and runs one AC3Encoder with them. setActive(true) copies
 * the stored rate, channels and program into a new encoder, so values set later take effect only
 * at the next switch-on; process() then feeds that encoder or flushes it.
 */
#include "audio/files/codecs/AC3EncoderUnit.h"

#include "audio/files/codecs/AC3Encoder.h"
#include "foundation/object/FClass.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

AC3EncoderUnit::Factory& factory()
{
    static AC3EncoderUnit::Factory made;
    return made;
}

} // namespace

AC3EncoderUnit::AC3EncoderUnit() = default;

// Deleted here, where AC3Encoder is a complete type; the header only declares it.
AC3EncoderUnit::~AC3EncoderUnit() { delete encoder_; }

bool AC3EncoderUnit::available() { return factory() || AC3Encoder::available(); }

AC3EncoderUnit* AC3EncoderUnit::create()
{
    if (factory())
        return factory()();
    return AC3Encoder::available() ? new AC3EncoderUnit() : nullptr;
}

void AC3EncoderUnit::setFactory(Factory made) { factory() = std::move(made); }

bool AC3EncoderUnit::hasFactory() { return bool(factory()); }

bool AC3EncoderUnit::setActive(bool on)
{
    // Switching on while active starts over: the old encoder goes before the new one is tried, so
    // a refusal leaves the unit off.
    delete encoder_;
    encoder_ = nullptr;
    active_ = false;
    if (!on)
        return true;
    // Cleared only when switching on, so switching off keeps the last reason readable.
    lastError_.clear();
    AC3Encoder::Settings settings {int32_t(sampleRate_), channels_, program_.bitRate, program_.serviceType,
                                   program_.dialogNormalization};
    std::unique_ptr<AC3Encoder> made = AC3Encoder::create(settings, &lastError_);
    if (!made)
        return false;
    encoder_ = made.release();
    active_ = true;
    return true;
}

int32_t AC3EncoderUnit::process(const float* const* inputs, int32_t count, uint8_t* output, int32_t capacity,
                                int32_t& produced)
{
    produced = 0;
    if (!encoder_ || count < 0 || count > kMaxInput || (count > 0 && !inputs) || !output || capacity < 0)
        return 0;
    std::vector<uint8_t> frames;
    const bool ok = count == 0 ? encoder_->flush(frames) : encoder_->encode(inputs, count, frames);
    // Frames that do not fit are not cut: the call fails instead.
    if (!ok || frames.size() > size_t(capacity))
        return 0;
    // The data() of an empty vector may be null, which memcpy does not allow even for zero bytes.
    if (!frames.empty())
        std::memcpy(output, frames.data(), frames.size());
    produced = int32_t(frames.size());
    return 1;
}

void registerAC3EncoderUnitClasses() { registerClass<AC3EncoderUnit>(FShared::classRecord(), nullptr); }

} // namespace lumetra
