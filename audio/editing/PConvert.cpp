#include "audio/editing/PConvert.h"

#include "foundation/object/FClass.h"

#include <cmath>

namespace lumetra {

PConvert::PConvert() { setReference(kDefaultReference); }

PConvert& PConvert::instance()
{
    static PConvert converter;
    return converter;
}

void PConvert::setReference(float reference)
{
    reference_ = reference;
    // Key 0 lies five octaves below key 57 and three semitones up.
    base_ = reference * 0.03125f * std::exp(3.0f * semitone_);
}

float PConvert::frequency(int32_t key) const { return base_ * std::exp(float(key) * semitone_); }

void registerConvertClasses()
{
    registerClass<PConvert>(CmObject::classRecord(), &createDefaultInstance<PConvert>);
    // Built at start-up, before anything asks for a frequency.
    PConvert::instance();
}

} // namespace lumetra
