#pragma once
// The export engines' views: the "Include" and "Import to" frames, the "Options" button,
// the PCM engines' options view (channels, resolution, sample rate), and the option dialog,
// made for the engines through CoderEngineViews.

#include <cstdint>

namespace lumetra {

class CoderEngineViews;

// The widths the views are laid out for.
struct EngineViewGeometry {
    static constexpr int32_t kPanelWidth = 407;
    static constexpr int32_t kViewHeight = 170;
    static constexpr int32_t kOptionsButtonWidth = 75;
    // Three columns and their margins fill the panel.
    static int32_t columnWidth(int32_t margin) { return (kPanelWidth - 3 * margin) / 3; }
};

CoderEngineViews& engineViews();
// Makes the engines' views from now on.
void installEngineViews();

} // namespace lumetra
