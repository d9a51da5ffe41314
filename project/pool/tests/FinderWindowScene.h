#pragma once
// The pool's media finder window as a user sees it, in test-font mode: a pool with a
// stereo take holding two named regions and a second clip, searched with the name criterion
// and an empty name, so that the table lists both regions (clip " / " region), then the
// clips. The headless seen test and the SDL2 twin show the same scene.

#include <memory>

namespace lumetra {
class PMediaFinder;
class UFinderWindow;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

class FinderWindowScene {
public:
    // Opens the window on the current window server through the pool's "Find".
    FinderWindowScene();
    ~FinderWindowScene();
    FinderWindowScene(const FinderWindowScene&) = delete;
    FinderWindowScene& operator=(const FinderWindowScene&) = delete;

    UWindow* window() const;
    UFinderWindow* finderWindow() const;
    PMediaFinder* finder() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace lumetra::testing
