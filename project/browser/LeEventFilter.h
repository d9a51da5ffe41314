#pragma once
// The event filter built from prototype events: an event passes when it matches any
// prototype. By channel, a MIDI prototype (other than system exclusive) matches MIDI
// events of its channel; otherwise a prototype matches events of its class and, when not
// matching by type alone, a controller prototype only controllers of its number.
//
// The filter is the logical editor's selection filter ("( Channel = n ) OR ( Type is C )",
// with " AND Value1 = n" for a controller), whose channel terms also ask for a MIDI
// event; leEvaluateConditions matches it.

#include "model/MEvent.h"

#include <string>
#include <vector>

namespace lumetra {

class logicalPreset;

class LeEventFilter : public MEventFilter {
public:
    // The prototypes are not retained: the filter copies what it compares.
    LeEventFilter(const std::vector<MEvent*>& prototypes, bool byType, bool byChannel);
    ~LeEventFilter() override;
    LeEventFilter(const LeEventFilter&) = delete;
    LeEventFilter& operator=(const LeEventFilter&) = delete;

    bool accept(MEvent* event) override;
    bool accepts(MEvent* event) { return accept(event); }
    // The condition as the logical editor would show it, terms joined by " OR ".
    const std::string& getCondition() const { return condition_; }
    // The condition list itself.
    const logicalPreset& getPreset() const { return *preset_; }

private:
    logicalPreset* preset_;
    std::string condition_;
};

} // namespace lumetra
