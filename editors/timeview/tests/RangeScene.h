#pragma once
// A time editor window with a range over rows: one unit whose scroll view holds a time
// view of 400 pixels showing 0 .. 40 s (0.1 s a pixel) over eight rows of 20 pixels, with
// the range tool. The view draws its range over the grid, snaps times to whole seconds
// while its snap switch is on, has one object (10 .. 15 s on row 2) and notes the "Edit"
// actions it receives. The headless tests and the SDL2 twin open it on whatever window
// server is current.

#include <string>
#include <vector>

#include "editors/timeview/PTimeView.h"
#include "framework/editors/GEditUnitController.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class PRangeSelectTool;
class PRangeSelection;
class PTimeEditController;
class UScale;
class UScrollView;
class UWindow;

namespace testing {

inline const URect kRangeEditorRect(40, 40, 40 + 420, 40 + 220);
inline constexpr int32_t kRangeRowHeight = 20;
inline constexpr int32_t kRangeRowCount = 8;
inline const URect kRangeObjectRect(100, 40, 150, 60);

class RangeView : public PTimeView {
public:
    RangeView(const URect& frame, UScale* rows);
    bool drawContent(UDrawDevice& port, const URect& area) override;
    bool handleMessage(FMessage* message) override;
    CmObject* getObjectAt(const UPoint& where) override;
    bool getObjectRect(CmObject* object, URect& rect) override;
    PRangeSelection* range();

    bool snapToSeconds = false;
    std::vector<std::string> actions;
    CmObject object;
};

class RangeUnit : public GEditUnitController {
public:
    UView* createView(const URect& rect) override;
    RangeView* view = nullptr;
    lumetra::UScrollView* scroll = nullptr;
    UScale* rows = nullptr;
};

class RangeScene {
public:
    // Opens the window with the range tool set; the range is empty.
    RangeScene();
    ~RangeScene();
    UWindow* window() const { return window_; }
    PTimeEditController* editor() const { return editor_; }
    RangeUnit* unit() const { return unit_; }
    RangeView* view() const { return unit_->view; }
    PRangeSelectTool* tool() const;
    PRangeSelection* range() const { return unit_->view->range(); }
    // Tracks 1..3 (contiguous) or 1, 3, 4 over 5 .. 15 s, shown.
    void showContiguous();
    void showSplit();

private:
    PTimeEditController* editor_ = nullptr;
    RangeUnit* unit_ = nullptr;
    UWindow* window_ = nullptr;
};

} // namespace testing
} // namespace lumetra
