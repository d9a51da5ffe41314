#pragma once
// The in-place editor of a list cell whose operand is a choice (an event type, a
// property): it shows nothing itself; a click opens a menu of every text the value can
// show, and the chosen entry becomes the value.

#include "ui/controls/UControl.h"

#include <string>
#include <vector>

namespace lumetra {

class LeMenuSelector : public UControl {
    LUMETRA_DECLARE_CLASS(LeMenuSelector, UControl)
public:
    LeMenuSelector() = default;
    LeMenuSelector(const URect& frame, UValue* value);
    // A new selector over the same value.
    CmObject* clone() const override;

    // Opens the menu at the top-left corner; returns once it closes.
    bool onMouseDown(const UPoint& where) override;

    // The texts of the values 0 .. max, made with the value's notifications off; the
    // value is left as it was (a type value keeps its index).
    static std::vector<std::string> menuTexts(UValue& value);
    // What a choice does: an entry (0 ..) goes to the value through changeValue, so its
    // owner hears of it; -1 (no choice) puts the kept value back.
    static void takeChoice(UValue& value, int32_t chosen, int32_t kept);
    // The value as the menu keeps it: a type value's index, else its value.
    static int32_t keptValue(const UValue& value);
};

void registerLogicalUiClasses();

} // namespace lumetra
