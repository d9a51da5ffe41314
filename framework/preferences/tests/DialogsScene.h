#pragma once
// Three framework dialogs as a user sees them, shown in test-font mode on the current
// window server: the key command editor, the "Tool Modifiers" page in a dialog, and the
// action history with three done actions. The headless test and its SDL2 twin show the
// same scenes; the geometry the rules give is asserted from the capture.

#include <memory>

namespace lumetra {

class UWindow;

namespace testing {

class DialogsScene {
public:
    enum Kind { kKeyCommands, kToolModifiers, kHistory };
    explicit DialogsScene(Kind kind);
    ~DialogsScene();
    UWindow* window() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace testing
} // namespace lumetra
