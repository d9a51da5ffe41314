/*
 * Converts a pan number to text and back, as a side with a distance from the centre or as two
 * gains in dB. The mode picks the form in both directions. The gains also depend on the pan law,
 * one setting for the process that is read afresh at each conversion, so the same pan can show
 * other gains once the law changes.
 */
#include "mixer/ui/ZOVPanValue.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "foundation/object/FClass.h"
#include "mixer/ui/MixerValueTexts.h"
#include "mixer/ui/ValueCopy.h"
#include "mixer/ui/ZOVMeterValue.h"

namespace lumetra {

namespace {

std::atomic<int32_t> gPanLaw{1};

// The number after the first of the letters found (searched in that order), or of the
// whole text when none is there; which letter matched, or -1.
float numberAfter(const char* text, const char* letters, int32_t& found)
{
    found = -1;
    if (!text)
        return 0.0f;
    // The order of the letters outranks their place in the text: with RrLl, "L 5 R 9" gives 9 on
    // the right.
    for (int32_t i = 0; letters[i]; ++i)
        if (const char* at = std::strchr(text, letters[i])) {
            found = i;
            return readTypedNumber(at + 1);
        }
    return readTypedNumber(text);
}

} // namespace

void ZOVPanValue::setPanLawSetting(int32_t law) { gPanLaw.store(law, std::memory_order_relaxed); }
int32_t ZOVPanValue::getPanLawSetting() { return gPanLaw.load(std::memory_order_relaxed); }

float ZOVPanValue::panLawGain(int32_t law)
{
    switch (law) {
    case 1: return 0.7079457f;
    case 2: return 1.0f;
    default: return 0.5f;
    }
}

CmObject* ZOVPanValue::clone() const
{
    auto* copy = copyIntValue(*this, new ZOVPanValue);
    // Without this the clone would fall back to kStereoGains.
    copy->mode_ = mode_;
    return copy;
}

void ZOVPanValue::getPositionText(CmStr& text) const
{
    // 128 steps, of which 63 and 64 are both the centre: 0 gives L 64, 32767 gives step 127 and R
    // 64.
    const int32_t n = value_ >> 8;
    if (mode_ == kFrontRear) {
        if (n > 64)
            text.format("R %ld ", long(n - 63));
        else if (n < 63)
            text.format("F %ld", long(64 - n));
        else
            text = "<C>";
        return;
    }
    if (n > 64)
        text.format("R %ld", long(n - 63));
    else if (n < 63)
        text.format("L %ld", long(64 - n));
    else
        text = "<C>";
}

void ZOVPanValue::getStereoText(CmStr& text) const
{
    if (mode_ != kStereoGains) {
        getPositionText(text);
        return;
    }
    const float law = panLawGain(getPanLawSetting());
    float p;
    // Values near the centre and at both ends snap, so the centre shows two equal gains and an end
    // shows one silent side.
    if (value_ >= 0x3F00 && value_ <= 0x4100)
        p = 0.5f;
    else if (value_ < 256)
        p = 0.0f;
    else if (value_ > 0x7E00)
        p = 1.0f;
    else
        p = getNormalized();
    float left;
    float right;
    // Each side runs linearly from 1 at its own end through the law at the centre to 0. With law
    // 0.7079 and p 0.25, left is 0.854 and right 0.354, shown as -1.4 and -9.0.
    if (p < 0.5f) {
        left = 1.0f + 2.0f * (law - 1.0f) * p;
        right = 2.0f * law * p;
    } else {
        left = 2.0f * law * (1.0f - p);
        right = 1.0f + 2.0f * (law - 1.0f) * (1.0f - p);
    }
    const auto db = [](float gain) { return double(kDecibelsPerNeper * std::log(gain)); };
    if (left < 1e-05f) {
        text.format("-%s  %.1f", kInfinityText, db(right));
    } else if (right < 1e-05f) {
        text.format("%.1f  -%s", db(left), kInfinityText);
    } else {
        const double l = db(left);
        const double r = db(right);
        text.format(l > -10.0 && r > -10.0 ? "%.1f  %.1f" : "%.1f %.1f", l, r);
    }
}

void ZOVPanValue::setString(const char* text)
{
    // Right is looked for first; left (and in mode 1 front) after it; no letter is left.
    int32_t letter = -1;
    const float number = numberAfter(text, mode_ == kFrontRear ? "RrLlFf" : "RrLl", letter);
    const bool right = letter == 0 || letter == 1;
    const float span = float(int64_t(max_) - min_);
    if (mode_ != kStereoGains) {
        const float n = std::fmin(std::fmax(number, 0.0f), 64.0f);
        // "R 10" gives 1.15625 * 16383.5, cut to 18943, and its step 73 shows as R 10 again.
        const float target = right ? (1.0f + n / 64.0f) * span / 2.0f : (65.0f - n) / 64.0f * span / 2.0f;
        changeValue(int32_t(target));
        return;
    }
    const float law = panLawGain(getPanLawSetting());
    float p;
    if (std::isnan(number) || number < -100.0f) {
        p = right ? 0.0f : 1.0f;
    } else if (number > 0.0f) {
        p = right ? 1.0f : 0.0f;
    } else {
        // 0.115129255 is ln 10 / 20. Here g is at most 1, so with a law of 1 the first branch and
        // its division by zero are not reached.
        const float g = std::exp(0.115129255f * number);
        if (right)
            p = g > law ? 1.0f + (1.0f - g) / (2.0f * (law - 1.0f)) : g / (2.0f * law);
        else
            p = g > law ? (g - 1.0f) / (2.0f * (law - 1.0f)) : 1.0f - g / (2.0f * law);
    }
    changeValue(int32_t(float(min_) + p * span));
}

void registerPanValueClasses()
{
    registerClass<ZOVPanValue>(UIntValue::classRecord(), &createDefaultInstance<ZOVPanValue>);
}

} // namespace lumetra
