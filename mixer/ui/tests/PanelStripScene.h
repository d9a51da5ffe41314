#pragma once
// The scene of the "Devices" strip's window tests: a studio of its own with three panel
// makers, registered out of name order, and its strip shown.
#include "ui/draw/UGeometry.h"

namespace lumetra {
class PStudio;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

class PanelStripScene {
public:
    // The makers, in the order the strip lists them.
    static constexpr const char* kSorted[] = {"Mixer", "Plug-in Information", "ZOV Inputs"};

    PanelStripScene();
    ~PanelStripScene();
    PanelStripScene(const PanelStripScene&) = delete;
    PanelStripScene& operator=(const PanelStripScene&) = delete;

    UWindow* window() const;

    PStudio* studio = nullptr;
};

} // namespace lumetra::testing
