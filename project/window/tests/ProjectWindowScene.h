#pragma once
// A project window of three tracks as a user sees it, in test-font mode: the tool bar, the
// controls column over the record line, the ruler over the rows. The SDL2 twin shows it
// on both window servers.

#include <memory>

namespace lumetra {
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

class ProjectWindowScene {
public:
    // Opens the window on the current window server.
    ProjectWindowScene();
    ~ProjectWindowScene();
    ProjectWindowScene(const ProjectWindowScene&) = delete;
    ProjectWindowScene& operator=(const ProjectWindowScene&) = delete;
    UWindow* window() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace lumetra::testing
