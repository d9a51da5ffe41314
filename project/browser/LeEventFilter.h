#pragma once
// The event filter built from prototype events: an event passes when it matches
// any prototype. By channel, a MIDI prototype (other than system exclusive)
// matches events of its channel; otherwise a prototype matches events of
// exactly its class and, when not matching by type alone, a controller
// prototype only controllers of its number.
//
// It stands in for the logical editor's compiled condition, which reads the
// same way
// ("Channel = n" or "Type is C", with " AND Value1 = n" for a controller),
// until the logical editor exists.

#include "model/MEvent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class LeEventFilter : public MEventFilter {
public:
    // The prototypes are not retained: the filter copies what it compares.
    LeEventFilter(const std::vector<MEvent*>& prototypes, bool byType, bool byChannel);
    ~LeEventFilter() override;

    bool accept(MEvent* event) override;
    bool accepts(MEvent* event) { return accept(event); }
    // The condition as the logical editor would show it, terms joined by " OR ".
    const std::string& getCondition() const { return condition_; }

private:
    struct Term {
        bool byChannel = false;
        int32_t channel = 0;
        std::string className;
        bool byNumber = false;
        int32_t number = 0;
    };
    std::vector<Term> terms_;
    std::string condition_;
};

} // namespace lumetra
