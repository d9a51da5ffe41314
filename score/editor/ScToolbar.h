#pragma once

#include "foundation/containers/CmArray.h"
// The score window's tool bar: one strip over the score with the layer switches, the six
// score tools, the autoscroll switch, the pitch and position displays, the quantize and
// insert length choices and the step-input switches; under it the info line and the icon
// bar when the status set's "Layer" bits 0 and 1 ask for them. The two tools that belong to
// the score, the note insert tool and the text tool, live here too.

#include <cstdint>

#include "framework/editors/GTool.h"
#include "ui/windows/UView.h"

namespace lumetra {

class MContext;
class PSelectionInfoView;
class ScStatusValues;

class PNoteTool : public GTool {
    LUMETRA_DECLARE_CLASS(PNoteTool, GTool)
public:
    PNoteTool() = default;
    // The status values are retained; copies share them.
    explicit PNoteTool(ScStatusValues* status);
    PNoteTool(const PNoteTool& other);
    ~PNoteTool() override;
    CmObject* clone() const override { return new PNoteTool(*this); }

    // The cursor of the icon bar's note value (the arrow without one).
    UCursor* getCursor(const UPoint& where) override;
    UBitmap* getIcon() const override { return findEditorBitmap("bmNoteIcon"); }
    const char* getTitle() const override;
    const char* getIdentifier() const override { return "Note Tool"; }
    ScStatusValues* getStatusValues() const { return status_; }

private:
    ScStatusValues* status_ = nullptr;
};

class GTextDrawTool : public GTool {
    LUMETRA_DECLARE_CLASS(GTextDrawTool, GTool)
public:
    static constexpr int32_t kCursor = 2;
    GTextDrawTool() = default;
    CmObject* clone() const override { return new GTextDrawTool(*this); }
    UCursor* getCursor(const UPoint& where) override;
    UBitmap* getIcon() const override { return findEditorBitmap("bmTextDrawIcon"); }
    const char* getTitle() const override;
    const char* getIdentifier() const override { return "Insert Text Tool"; }
};

class ScToolbar : public UView {
    LUMETRA_DECLARE_CLASS(ScToolbar, UView)
public:
    // The layer bits of the status set.
    enum : int32_t { kInfoLayer = 0x1, kIconLayer = 0x2, kSoloLayer = 0x8, kFeedbackLayer = 0x10 };
    static constexpr int32_t kInfoHeight = 28;
    static constexpr int32_t kDefaultButtonWidth = 30;
    static constexpr uint32_t kStripSizeMode = 1280;
    static constexpr int32_t kBackgroundBrush = 13;

    ScToolbar() = default;
    // Builds the strip over the width of the frame for the status set's layers; the layer
    // switches report to the owner with their tags.
    ScToolbar(const URect& frame, ScStatusValues* status, MContext* context, CmObject* owner);
    ScToolbar(const ScToolbar&) = delete;
    ~ScToolbar() override;
    CmObject* clone() const override { return nullptr; }

    // The button width W and the button height B of the face bitmap (30 and 30 without it),
    // the height H of the background.
    static int32_t buttonWidth();
    static int32_t buttonHeight();
    static int32_t backgroundHeight();
    // The strip's height for the layer bits: H, plus 28 with the info line, plus the icon
    // bar and 4 with the icon bar.
    static int32_t heightFor(int32_t layer);

    void draw(const URect& area) override;
    // The status values' change: the info line shows the score's selection.
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    PSelectionInfoView* getInfoLine() const { return info_; }
    ScStatusValues* getStatusValues() const { return status_; }

private:
    void build(int32_t width, MContext* context, CmObject* owner);

    ScStatusValues* status_ = nullptr; // retained
    PSelectionInfoView* info_ = nullptr; // a child
    // The events the info line shows: it keeps the container, so the strip holds it.
    CmArray shown_{0, 4};
};

void registerScToolbarClasses();

} // namespace lumetra
