#pragma once
// A pool window's content as a user sees it, in test-font mode: a library whose tree holds
// a missing, an extern, a recorded and an edited item and a region row below the recorded
// one, the status strip along the bottom and the search pane with three results above it.
// The headless seen test and the SDL2 twin show the same scene.

#include <memory>

#include "ui/draw/UGeometry.h"

namespace lumetra {
class PPoolController;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

inline const URect kPoolWindowRect(40, 60, 40 + 560, 60 + 420);

class PoolWindowScene {
public:
    // Opens the window on the current window server.
    PoolWindowScene();
    ~PoolWindowScene();
    PoolWindowScene(const PoolWindowScene&) = delete;
    PoolWindowScene& operator=(const PoolWindowScene&) = delete;

    UWindow* window() const;
    PPoolController* controller() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace lumetra::testing
