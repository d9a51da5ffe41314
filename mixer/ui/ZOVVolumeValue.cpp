#include "mixer/ui/ZOVVolumeValue.h"

#include <cmath>

#include "devices/audio/VolumeTable.h"
#include "foundation/object/FClass.h"
#include "mixer/ui/MixerValueTexts.h"

namespace lumetra {

namespace {

// The fader value of -85 dB: a text quieter than that is silence.
int32_t quietestFader()
{
    static const int32_t fader = dbTextToFader("-85");
    return fader;
}

} // namespace

CmObject* ZOVVolumeValue::clone() const
{
    auto* copy = new ZOVVolumeValue;
    copy->copyGroupFields(*this);
    return copy;
}

void ZOVVolumeValue::getString(CmStr& text) const
{
    char buffer[16];
    faderToDbText(int16_t(value_), buffer);
    text = buffer;
}

void ZOVVolumeValue::setString(const char* text)
{
    int32_t fader = dbTextToFader(text);
    if (fader < quietestFader()) {
        changeValue(0);
        return;
    }
    // The law's inverse truncates; of the fader values next to its answer the one whose
    // level is nearest the typed one is taken, so that a shown text typed back shows again.
    const double wanted = std::fmin(double(readTypedNumber(text)), 6.0);
    const auto distance = [wanted](int32_t position) {
        return std::fabs(20.0 * std::log10(double(faderToGain(position))) - wanted);
    };
    int32_t best = fader;
    for (int32_t candidate : {fader - 1, fader + 1})
        if (candidate >= 1 && candidate <= max_ && distance(candidate) < distance(best))
            best = candidate;
    changeValue(best);
}

void registerVolumeValueClasses()
{
    registerClass<ZOVVolumeValue>(PMixerGroupValue::classRecord(), &createDefaultInstance<ZOVVolumeValue>);
}

} // namespace lumetra
