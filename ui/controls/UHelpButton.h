#pragma once
// A push button that names the online help topic it opens.
//
// Stand-in so far: a text button that keeps its topic (there is no online help to open).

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

// Registers the class and the help button as the scheme's control kind 1.
void registerHelpButtonClasses();

} // namespace lumetra
