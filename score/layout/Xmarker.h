#pragma once
// The bar markers of a system line: where each bar of the line starts in time and on the
// line, how wide it is and how wide it would like to be; and the grand staff that owns them.
// Plain records: the page layout keeps them, and the spacing reads and writes them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumetra {

class Voice;

struct Xmarker {
    int32_t start = 0;
    int32_t length = 0;
    float x = 0.0f;
    float width = 0.0f;
    float naturalWidth = 0.0f;
    // The line's next bar; null for its last.
    Xmarker* next = nullptr;
};

// A system's first staff and its bars, in order.
struct GrandStaff {
    Voice* firstStaff = nullptr;
    std::vector<Xmarker> bars;
    // Links each bar to the one after it (after the vector has its final size).
    void linkBars()
    {
        for (size_t i = 0; i < bars.size(); ++i)
            bars[i].next = i + 1 < bars.size() ? &bars[i + 1] : nullptr;
    }
    Xmarker* firstBar() { return bars.empty() ? nullptr : &bars.front(); }
    // The bar holding `tick`; null outside the line.
    Xmarker* barAt(int32_t tick)
    {
        for (Xmarker& bar : bars)
            if (tick >= bar.start && tick < bar.start + bar.length)
                return &bar;
        return nullptr;
    }
};

} // namespace lumetra
