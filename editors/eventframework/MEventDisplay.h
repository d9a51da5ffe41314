#pragma once
// What a view shows of an event instead of its stored state, while it lays it out or
// draws it: drawing never writes to an event, which players on other threads read.

#include <cstdint>
#include <optional>

namespace lumetra {

struct MEventDisplay {
    std::optional<double> start; // local units of the event's context
    std::optional<int32_t> key;
    std::optional<bool> muted;
};

} // namespace lumetra
