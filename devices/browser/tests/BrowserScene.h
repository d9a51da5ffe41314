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

class BrowserScene {
public:
    BrowserScene();
    ~BrowserScene();
    BrowserScene(const BrowserScene&) = delete;
    BrowserScene& operator=(const BrowserScene&) = delete;

    UWindow* window() const { return window_; }

private:
    PStudio* studio_;
    UWindow* window_ = nullptr;
};

} // namespace lumetra::testing
