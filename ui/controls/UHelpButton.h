#pragma once
// A push button that names the online help topic it opens, and the window title bar a
// skin places.
//
// Stand-ins so far: the help button is a text button that keeps its topic (there is no
// online help to open); the title bar keeps its flags and height and draws nothing.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/controls/UTextButton.h"

namespace lumetra {

class UHelpButton : public UTextButton {
    LUMETRA_DECLARE_CLASS(UHelpButton, UTextButton)
public:
    UHelpButton() = default;
    // A null or empty title is the translated "Help".
    UHelpButton(const URect& frame, int32_t tag, const char* title, const char* topic);
    const CmStr& getTopic() const { return topic_; }

private:
    CmStr topic_;
};

class UTitleBar : public UView {
    LUMETRA_DECLARE_CLASS(UTitleBar, UView)
public:
    UTitleBar() = default;
    UTitleBar(const URect& frame, uint32_t flags, int32_t height)
        : UView(frame, nullptr), barFlags_(flags), barHeight_(height)
    {
    }
    uint32_t getBarFlags() const { return barFlags_; }
    int32_t getBarHeight() const { return barHeight_; }

private:
    uint32_t barFlags_ = 0;
    int32_t barHeight_ = 0;
};

// Registers the classes and the help button as the scheme's control kind 1.
void registerHelpButtonClasses();

} // namespace lumetra
