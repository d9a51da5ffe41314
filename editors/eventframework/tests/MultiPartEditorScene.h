#pragma once
// A multi-part editor as a user sees it: two lanes, each a part of one track under its lane
// control column (the part's name, solo and mute; the second part muted), the ruler above
// them and the tool bar the skin's "MultiEditToolbar" describes across the top (the tool
// group, a solo button, the standard controls' place and two more buttons on two rows).
// The headless seen test and the SDL2 twin open it on whatever window server is current.

#include <vector>

#include "ui/draw/UGeometry.h"

namespace lumetra {

class MEditContext;
class MEditUnitController;
class MRoot;
class MTimeEditController;
class MTrackEvent;
class UWindow;

namespace testing {

inline constexpr int32_t kMultiPartWidth = 420;
inline constexpr int32_t kMultiPartHeight = 260;

// The skin's tool bar description of the scene (the tool bar's geometry follows from it).
extern const char* const kMultiPartToolbarSkin;

class MultiPartEditorScene {
public:
    MultiPartEditorScene();
    ~MultiPartEditorScene();
    MultiPartEditorScene(const MultiPartEditorScene&) = delete;
    MultiPartEditorScene& operator=(const MultiPartEditorScene&) = delete;
    UWindow* window() const { return window_; }
    MTimeEditController* editor() const { return editor_; }
    MEditUnitController* unit(size_t i) const { return units_[i]; }

private:
    MRoot* root_ = nullptr;
    MTrackEvent* track_ = nullptr;
    MEditContext* rootContext_ = nullptr;
    MEditContext* trackContext_ = nullptr;
    std::vector<MEditContext*> parts_;
    MTimeEditController* editor_ = nullptr;
    std::vector<MEditUnitController*> units_;
    UWindow* window_ = nullptr;
};

} // namespace testing
} // namespace lumetra
