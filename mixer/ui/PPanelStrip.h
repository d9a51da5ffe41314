#pragma once
// The small floating "Devices" panel: one button per panel maker of the studio, each
// opening its panel. It is built with the makers known when it opens and closes when a
// maker is registered, so the next opening lists the new one.

#include <cstdint>

#include "ui/controls/UDialog.h"

namespace lumetra {

class PStudio;
class URowColumn;

class PPanelStrip : public UPanel {
    LUMETRA_DECLARE_CLASS(PPanelStrip, UPanel)
public:
    static constexpr uint32_t kStyle = 8402;
    static constexpr int32_t kFirstTag = 1000;
    static constexpr int32_t kButtonWidth = 100;
    static constexpr int32_t kMargin = 2;
    // Below the desktop's top edge.
    static constexpr int32_t kTopOffset = 100;

    // Built over the studio global (no buttons without one), placed at the desktop's right
    // edge and shown.
    PPanelStrip();
    ~PPanelStrip() override;

    // A button's value (tag 1000 + i) opens the studio's panel i; the studio's
    // kHintPanelsChanged closes the panel; its end is forgotten.
    void update(CmObject* sender, int32_t hint) override;
    URowColumn* getColumn() const { return column_; }

private:
    URowColumn* column_ = nullptr; // a child
    PStudio* studio_ = nullptr;    // followed, not counted
};

void registerPanelStripClasses();

} // namespace lumetra
