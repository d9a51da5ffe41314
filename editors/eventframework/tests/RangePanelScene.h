#pragma once
// The range selection panel as a user sees it: the range editor window with a range from
// 10 s to 12 s over tracks 4 to 6, and a window holding the panel of that range (400 × 40).
// The headless seen test and the SDL2 twin open it on whatever window server is current.

#include <memory>

#include "ui/draw/UGeometry.h"

namespace lumetra {

class PRangeSelectionView;
class UWindow;

namespace testing {

class RangeScene;

inline const URect kRangePanelWindowRect(40, 300, 440, 340);
inline const URect kRangePanelRect(0, 0, 400, 40);

class RangePanelScene {
public:
    // withRange false makes the panel of no range: its labels alone.
    explicit RangePanelScene(bool withRange = true);
    ~RangePanelScene();
    UWindow* window() const { return window_; }
    PRangeSelectionView* panel() const { return panel_; }
    RangeScene& ranges() const { return *ranges_; }

private:
    std::unique_ptr<RangeScene> ranges_;
    UWindow* window_ = nullptr;
    PRangeSelectionView* panel_ = nullptr;
};

} // namespace testing
} // namespace lumetra
