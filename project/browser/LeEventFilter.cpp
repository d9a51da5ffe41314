#include "project/browser/LeEventFilter.h"

#include "midi/data/MMidiEvent.h"
#include "midi/logical/LeConditions.h"
#include "midi/logical/LogicalPreset.h"

namespace lumetra {

LeEventFilter::LeEventFilter(const std::vector<MEvent*>& prototypes, bool byType, bool byChannel)
    : preset_(new logicalPreset)
{
    for (MEvent* prototype : prototypes) {
        if (!prototype)
            continue;
        if (!condition_.empty()) {
            condition_ += " OR ";
            preset_->addCondition(new leToken(kLeOr));
        }
        condition_ += '(';
        preset_->addCondition(new leToken(kLeOpen));
        auto* midi = dynamic_cast<MMidiEvent*>(prototype);
        if (byChannel && midi && !prototype->isA("MMidiSysex")) {
            // Only MIDI events have a channel: other events would read as channel 0.
            preset_->addCondition(new leTypesTarget(kLeEqual, "MMidiEvent"));
            preset_->addCondition(new leToken(kLeAnd));
            auto* channel = new leChannelTarget(kLeEqual);
            channel->getOperand1()->setValue(midi->getChannel());
            preset_->addCondition(channel);
            condition_ += "Channel = " + std::to_string(midi->getChannel());
        } else {
            preset_->addCondition(new leTypesTarget(kLeEqual, prototype->getClassName()));
            condition_ += std::string("Type is ") + prototype->getClassName();
            if (!byType && prototype->isA("MMidiController")) {
                preset_->addCondition(new leToken(kLeAnd));
                auto* number = new leValue1Target(kLeEqual);
                number->getOperand1()->setValue(midi->getData1());
                preset_->addCondition(number);
                condition_ += " AND Value1 = " + std::to_string(midi->getData1());
            }
        }
        condition_ += ')';
        preset_->addCondition(new leToken(kLeClose));
    }
    preset_->normalizeBrackets();
    preset_->updateKindHint();
}

LeEventFilter::~LeEventFilter() { preset_->release(); }

bool LeEventFilter::accept(MEvent* event)
{
    if (!event)
        return false;
    leEventRef ref;
    if (auto* midi = dynamic_cast<MMidiEvent*>(event))
        ref.midiEvent = midi;
    else
        ref.otherEvent = event;
    int32_t result = 0;
    leEvaluateConditions(*preset_, ref, 0, result);
    return result != 0;
}

} // namespace lumetra
