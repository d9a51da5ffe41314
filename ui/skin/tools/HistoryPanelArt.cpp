// The processing history's status pictures, drawn into the program's resource store: a
// padlock for an entry that can no longer be modified, a crossed-out bin for one that can no
// longer be removed.
#include "ui/skin/tools/DefaultSkinArt.h"

#include <cstdlib>

namespace lumetra::skinart {

namespace {

constexpr int kSide = 12;
constexpr uint32_t kInk = 0xFF202830u;
constexpr uint32_t kMark = 0xFFC03020u;
// White is left out when the picture is drawn (a transparent copy).
constexpr uint32_t kClear = 0xFFFFFFFFu;

// A shackle over a body with a keyhole.
uint32_t padlock(int x, int y)
{
    const bool shackle = y >= 1 && y <= 5 && ((x == 3 || x == 8) || (y == 1 && x >= 4 && x <= 7));
    const bool body = y >= 5 && y <= 10 && x >= 2 && x <= 9;
    const bool keyhole = (x == 5 || x == 6) && (y == 7 || y == 8);
    return (shackle || body) && !keyhole ? kInk : kClear;
}

// A bin with its lid, a red bar across.
uint32_t lockedBin(int x, int y)
{
    if (std::abs(x - (kSide - 1 - y)) <= 0 && y >= 1 && y <= 10)
        return kMark;
    const bool lid = y == 2 && x >= 2 && x <= 9;
    const bool handle = y == 1 && x >= 5 && x <= 6;
    const bool sides = y >= 3 && y <= 10 && (x == 3 || x == 8);
    const bool bottom = y == 10 && x >= 3 && x <= 8;
    const bool ribs = y >= 4 && y <= 8 && (x == 5 || x == 6) && y % 2 == 0;
    return lid || handle || sides || bottom || ribs ? kInk : kClear;
}

} // namespace

void appendHistoryPanelPictures(std::vector<NumberedPicture>& out)
{
    out.push_back({kHistoryNotRemovablePicture, kSide, kSide, lockedBin});
    out.push_back({kHistoryNotModifiablePicture, kSide, kSide, padlock});
}

} // namespace lumetra::skinart
