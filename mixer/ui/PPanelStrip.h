#pragma once
// The small floating "Devices" panel: one button per panel maker of the studio, each
// toggling its panel, all as wide as the widest title needs (at least kButtonWidth). It is built with the makers known when it opens; the studio opens a
// new one when its makers change.

#include <cstdint>

#include "ui/controls/UDialog.h"
#include "ui/windows/UWindowFactory.h"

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

    // A button's value (tag 1000 + i) toggles the studio's panel i; the studio's end is
    // forgotten.
    void update(CmObject* sender, int32_t hint) override;
    URowColumn* getColumn() const { return column_; }

private:
    URowColumn* column_ = nullptr; // a child
    PStudio* studio_ = nullptr;    // followed, not counted
};

// Lets window layouts bring the strip back ("PPanelStrip").
class PPanelStripFactory : public UWindowFactory {
    LUMETRA_DECLARE_CLASS(PPanelStripFactory, UWindowFactory)
public:
    static PPanelStripFactory* instance();
    const char* getFactoryId() const override { return "PPanelStrip"; }
    // Windows of exactly the strip's class.
    bool isFactoryOf(UWindow* window) const override;
    bool acceptsWindow(UWindow* window, CmObject* context) const override;
    // The open strip, else the studio's new one.
    UWindow* createWindow(CmObject* context) override;
};

// Also installs the studio's strip maker and the strip's window factory.
void registerPanelStripClasses();

} // namespace lumetra
