/*
 * Connects controls to a time scale: a slider edit brackets the controller's interactive zoom, and
 * the snap choice rebuilds its list when a scale reports its display format. On a change of format
 * kind, the outgoing choice goes into a memory with one slot per kind before the incoming one is
 * restored. Loading settings replaces that memory and forgets the current kind, so the scale must
 * send an update afterwards for the loaded choice to show.
 */
#include "editors/timeview/PTimeScaleValues.h"

#include <cstdio>
#include <string>

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"

namespace lumetra {

void PTimeScaleValue::beginEdit()
{
    // The zoom state goes up before the base class begins the edit and comes down before it ends.
    // Without a scale or controller the edit is a plain one.
    if (scale_ && scale_->getController())
        scale_->getController()->setZooming(true);
    UIntValue::beginEdit();
}

void PTimeScaleValue::endEdit()
{
    if (scale_ && scale_->getController())
        scale_->getController()->setZooming(false);
    UIntValue::endEdit();
}

namespace {

// The settings keys in the order of the format kinds.
constexpr const char* kKeys[PTimeScaleSnapValue::kKindCount] = {
    "Scale Mode PPQ", "Scale Mode Seconds", "Scale Mode Frames", "Scale Mode Film", "Scale Mode Samples"};
// Matches the initial values of remembered_: kind 0 starts at Bar, the others at their fourth
// entry, such as 1000 ms or 1 frame.
constexpr int32_t kDefaults[PTimeScaleSnapValue::kKindCount] = {0, 3, 3, 3, 3};

// The translated choice texts, fetched on first use and kept for the run.
struct ChoiceTexts {
    std::string musical[6];
    std::string quantize[3];
    std::string frames[6];
    std::string film[5];
    std::string samples[3];
    std::string samplesWord;
    ChoiceTexts()
    {
        const char* m[] = {"Bar", "Beat", "8th", "16th", "32th", "64th"};
        for (int i = 0; i < 6; ++i)
            musical[i] = tr(m[i]);
        quantize[0] = musical[0];
        quantize[1] = musical[1];
        quantize[2] = tr("Use Quantize");
        const char* f[] = {"Subframe", "1/4 frame", "1/2 frame", "1 frame", "2 frames", "1 second"};
        for (int i = 0; i < 6; ++i)
            frames[i] = tr(f[i]);
        const char* film16[] = {"1/4 frame", "1/2 frame", "1 frame", "2 frames", "1 foot"};
        for (int i = 0; i < 5; ++i)
            film[i] = tr(film16[i]);
        const char* s[] = {"1 sample", "10 samples", "100 samples"};
        for (int i = 0; i < 3; ++i)
            samples[i] = tr(s[i]);
        samplesWord = tr("samples");
    }
};

const ChoiceTexts& choiceTexts()
{
    // Built by the first call, so the translator has to be ready by then. A later change of
    // language does not reach these texts.
    static const ChoiceTexts texts;
    return texts;
}

} // namespace

PTimeScaleSnapValue::PTimeScaleSnapValue(PTimeScale* scale)
{
    if (scale)
        update(scale, 1);
}

// Ids 2 to 7 share one kind and so one remembered choice, as do 8 and 9; id 5 gives kFrames, while
// 11 or -1 gives kNoKind.
int32_t PTimeScaleSnapValue::kindOfDomain(int32_t id)
{
    if (id == 0)
        return kPPQ;
    if (id == 1)
        return kSeconds;
    if (id >= 2 && id <= 7)
        return kFrames;
    if (id == 8 || id == 9)
        return kFilm;
    return id == 10 ? kSamples : kNoKind;
}

void PTimeScaleSnapValue::fillList(int32_t kind, const PTimeScale& scale)
{
    const ChoiceTexts& texts = choiceTexts();
    removeAll();
    switch (kind) {
    case kPPQ:
        // A quantizer replaces the six note lengths with three entries, so index 2 then means Use
        // Quantize instead of 8th.
        if (scale.getQuantizer())
            for (const std::string& text : texts.quantize)
                appendString(text.c_str());
        else
            for (const std::string& text : texts.musical)
                appendString(text.c_str());
        break;
    case kSeconds:
        for (const char* text : {"1 ms", "10 ms", "100 ms", "1000 ms"})
            appendString(text);
        break;
    case kFrames:
        for (const std::string& text : texts.frames)
            appendString(text.c_str());
        break;
    case kFilm:
        for (const std::string& text : texts.film)
            appendString(text.c_str());
        break;
    case kSamples: {
        for (const std::string& text : texts.samples)
            appendString(text.c_str());
        // The fourth entry shows the rate behind the period: 1/48000 prints as 48000.0, a period
        // of zero or less as 0.0.
        const double period = scale.getDisplayDomain().getPeriod();
        char rate[96];
        std::snprintf(rate, sizeof rate, "%.1f %s", double(float(period > 0 ? 1.0 / period : 0.0)),
                      texts.samplesWord.c_str());
        appendString(rate);
        break;
    }
    default:
        break;
    }
}

void PTimeScaleSnapValue::update(CmObject* sender, int32_t hint)
{
    if (!sender || !sender->isA("PTimeScale")) {
        UStringListValue::update(sender, hint);
        return;
    }
    const PTimeScale& scale = *static_cast<PTimeScale*>(sender);
    const int32_t kind = kindOfDomain(scale.getDisplayDomain().getId());
    // A repeated kind needs no work except for PPQ, whose list also depends on whether the scale
    // has a quantizer.
    if (kind == kNoKind || (kind != kPPQ && kind == kind_))
        return;
    // Switched off for the rebuild because list, value and kind disagree until kind_ is set;
    // changed(1) below reports the finished state.
    setNotifying(false);
    if (kind_ != kNoKind && !(kind == kPPQ && kind_ == kPPQ))
        remembered_[kind_] = getValue();
    fillList(kind, scale);
    // The list may be shorter than the remembered index: 4 becomes 2 in the three-entry list,
    // while the memory still holds 4.
    int32_t index = remembered_[kind];
    if (index > getMax())
        index = getMax();
    setValue(index);
    kind_ = kind;
    setNotifying(true);
    changed(1);
}

void PTimeScaleSnapValue::loadSettings(FDefaults& section)
{
    for (int32_t k = 0; k < kKindCount; ++k)
        remembered_[k] = section.getInt(kKeys[k]);
    // With no current kind, the next update from a scale neither returns early nor stores the old
    // value over a loaded choice.
    kind_ = kNoKind;
}

void PTimeScaleSnapValue::saveSettings(FDefaults& section) const
{
    // The current kind's choice lives in the value itself, and its slot in the memory may be out
    // of date.
    for (int32_t k = 0; k < kKindCount; ++k)
        section.setInt(kKeys[k], k == kind_ ? getValue() : remembered_[k]);
}

void PTimeScaleSnapValue::initSettings(FDefaults& section)
{
    for (int32_t k = 0; k < kKindCount; ++k)
        section.initInt(kKeys[k], kDefaults[k]);
}

void registerTimeScaleValueClasses()
{
    registerClass<PTimeScaleValue>(UIntValue::classRecord(), &createDefaultInstance<PTimeScaleValue>);
    registerClass<PTimeScaleSnapValue>(UStringListValue::classRecord(), &createDefaultInstance<PTimeScaleSnapValue>);
}

} // namespace lumetra
