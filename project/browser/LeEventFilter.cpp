#include "project/browser/LeEventFilter.h"

#include "midi/data/MMidiEvent.h"

namespace lumetra {

LeEventFilter::LeEventFilter(const std::vector<MEvent*>& prototypes, bool byType, bool byChannel)
{
    for (MEvent* prototype : prototypes) {
        if (!prototype)
            continue;
        Term term;
        auto* midi = dynamic_cast<MMidiEvent*>(prototype);
        if (byChannel && midi && !prototype->isA("MMidiSysex")) {
            term.byChannel = true;
            term.channel = midi->getChannel();
        } else {
            term.className = prototype->getClassName();
            if (!byType && prototype->isA("MMidiController")) {
                term.byNumber = true;
                term.number = midi->getData1();
            }
        }
        if (!condition_.empty())
            condition_ += " OR ";
        condition_ += '(';
        if (term.byChannel) {
            condition_ += "Channel = " + std::to_string(term.channel);
        } else {
            condition_ += "Type is " + term.className;
            if (term.byNumber)
                condition_ += " AND Value1 = " + std::to_string(term.number);
        }
        condition_ += ')';
        terms_.push_back(std::move(term));
    }
}

LeEventFilter::~LeEventFilter() = default;

bool LeEventFilter::accept(MEvent* event)
{
    if (!event)
        return false;
    auto* midi = dynamic_cast<MMidiEvent*>(event);
    for (const Term& term : terms_) {
        if (term.byChannel) {
            if (midi && !event->isA("MMidiSysex") && midi->getChannel() == term.channel)
                return true;
            continue;
        }
        if (!event->isTypeOf(term.className.c_str()))
            continue;
        if (!term.byNumber || (midi && midi->getData1() == term.number))
            return true;
    }
    return false;
}

} // namespace lumetra
