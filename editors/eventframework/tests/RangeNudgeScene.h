#pragma once
// An editor window whose time view shows a range selection over its whole height, nudged
// one grid step to the right after the window first drew it. The headless seen test and
// the SDL2 twin open it on whatever window server is current.

#include <cstdint>

namespace lumetra {

class MTimeView;
class PRangeSelection;
class UWindow;

namespace testing {

class SceneEditor;

class RangeNudgeScene {
public:
    // With nudged, the range has moved one step right by the time the constructor returns.
    explicit RangeNudgeScene(bool nudged = true);
    ~RangeNudgeScene();
    RangeNudgeScene(const RangeNudgeScene&) = delete;
    RangeNudgeScene& operator=(const RangeNudgeScene&) = delete;
    UWindow* window() const;
    MTimeView* view() const;
    PRangeSelection* range() const { return range_; }
    // The view's answer to the nudge action of that name.
    int32_t nudge(const char* name);

private:
    SceneEditor* editor_ = nullptr;
    PRangeSelection* range_ = nullptr;
};

} // namespace testing
} // namespace lumetra
