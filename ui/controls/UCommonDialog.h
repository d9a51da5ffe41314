#pragma once
// The common small dialogs. A text is asked through the text prompt service, whose
// interactive backend the window server installs and whose headless one tests script.

#include "foundation/text/CmStr.h"

namespace lumetra {

class UCommonDialog {
public:
    // Offers the text; true with the typed text in it when the user confirmed, false (the
    // text unchanged) when cancelled.
    static bool askText(const char* title, const char* label, CmStr& text);
};

} // namespace lumetra
