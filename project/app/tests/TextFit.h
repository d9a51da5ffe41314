#pragma once
// The texts a window's views draw, each measured in the font its view draws it in, beside
// the room the view gives it: the static texts (labels, the labels of text displays and
// pop-ups, read-only displays), the check boxes, the radio buttons and the push buttons.

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {
class UView;
}

namespace lumetra::testing {

struct DrawnText {
    std::string view; // the view's class
    std::string text;
    int32_t width = 0; // measured in the view's font
    int32_t room = 0;  // what the view leaves the text
    bool fits() const { return width <= room; }
};

// Every such text in the tree below `root` (the root too), shown or not, in tree order;
// views without a text are left out.
std::vector<DrawnText> drawnTexts(UView* root);

} // namespace lumetra::testing
