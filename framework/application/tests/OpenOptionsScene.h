#pragma once
// The open options dialog as a user sees it at start-up with two recent documents, shown in
// test-font mode on the current window server and drawn as its modal run would draw it.
// The headless test and its SDL2 twin show the same scene.

#include <memory>
#include <string>

namespace lumetra {

class GOpenDocumentOptions;

namespace testing {

class OpenOptionsScene {
public:
    // The recent documents are made in the folder.
    explicit OpenOptionsScene(const std::string& folder);
    ~OpenOptionsScene();
    GOpenDocumentOptions* dialog() const { return dialog_; }
    // Draws the whole dialog now.
    void draw();

private:
    GOpenDocumentOptions* dialog_ = nullptr;
};

} // namespace testing
} // namespace lumetra
