#pragma once
// A time editor window built by the controller from edit units: lanes of a given preferred
// height, each a time view in a scroll frame under its 24-pixel header, with the ruler
// above and the bottom bar below. The window's content is W × H with the lane container
// 20 pixels down and the bottom bar (scroll-bar width 16) under it.

#include <vector>

#include "editors/timeview/PEditUnitController.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class PTimeEditController;
class PTimeView;
class UWindow;

namespace testing {

// The document window's frame around content: left 2, top 25, right 4, bottom 4.
constexpr int32_t kFrameWidth = 6;
constexpr int32_t kFrameHeight = 29;
constexpr int32_t kBarWidth = 16;

class LaneUnit : public PEditUnitController {
    LUMETRA_DECLARE_CLASS(LaneUnit, PEditUnitController)
public:
    explicit LaneUnit(int32_t extent = 300, int32_t leftInset = 0, int32_t rightInset = 0)
        : extent_(extent), left_(leftInset), right_(rightInset)
    {
    }
    CmObject* clone() const override { return new LaneUnit(extent_, left_, right_); }
    int32_t getExtent() const override { return extent_; }
    int32_t getLeftInset() override { return left_; }
    int32_t getRightInset() override { return right_; }
    UView* createLaneContent(const URect& rect, int32_t leftInset, int32_t width) override;
    void getEnd(TTime& time) override;
    // Shown always when overview is set.
    UView* createOverview(const URect& rect, bool& alwaysShown, int32_t width) override;

    double rangeEnd = 10.0;
    bool overview = false;

    PTimeView* view = nullptr;

private:
    int32_t extent_, left_, right_;
};

class LaneEditorScene {
public:
    // Opens an editor whose content is width × height, with one unit per extent.
    LaneEditorScene(int32_t width, int32_t height, const std::vector<int32_t>& extents, uint32_t options = 0,
                    double rangeEnd = 10.0);
    ~LaneEditorScene();
    UWindow* window() const { return window_; }
    PTimeEditController* editor() const { return editor_; }
    LaneUnit* unit(size_t i) const { return units_[i]; }

private:
    PTimeEditController* editor_ = nullptr;
    std::vector<LaneUnit*> units_;
    UWindow* window_ = nullptr;
};

} // namespace testing
} // namespace lumetra
