#pragma once
// The device browser scene of the seen test and its SDL2 twin: a studio with one device of
// two parameters, the browser opened over it with the device selected, so that its list
// pane shows the values under the "Name" and "Value" columns.

#include <memory>

namespace lumetra {
class PStudio;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

// A studio of its own with its device browser open; the window goes with the scene.
class StudioBrowserScene {
public:
    StudioBrowserScene();
    ~StudioBrowserScene();
    StudioBrowserScene(const StudioBrowserScene&) = delete;
    StudioBrowserScene& operator=(const StudioBrowserScene&) = delete;

    UWindow* window() const { return window_; }

protected:
    // Opens the browser over the studio's devices (the window stays none when it fails).
    void openBrowser();

    PStudio* studio_;
    UWindow* window_ = nullptr;
};

class BrowserScene : public StudioBrowserScene {
public:
    BrowserScene();
};

} // namespace lumetra::testing
