// The program's look of events on the project window: a part locked from the Edit menu's key
// shows the skin's lock at the right end of its name bar.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MEvent.h"
#include "platform/raster/Color.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/KeyCodes.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class EventLookInTheProgram : public AppTest {};

// The skin's padlock, 5 by 7 in the middle of its 7 by 7 picture: dark where '#'.
constexpr const char* kLock[7] = {".###.", "#...#", "#...#", "#####", "##.##", "##.##", "#####"};
constexpr raster::Rgb kInk = raster::Rgb::from8(40, 40, 48);

bool isInk(const raster::Rgb& c) { return c.red == kInk.red && c.green == kInk.green && c.blue == kInk.blue; }

// The left edges of every place in the rectangle where the padlock's dark pixels are, and
// its other pixels are not that dark.
std::vector<int32_t> padlocksIn(const raster::PixelMap& screen, const URect& r)
{
    std::vector<int32_t> found;
    for (int32_t y = r.top; y + 7 <= r.bottom; ++y)
        for (int32_t x = r.left; x + 5 <= r.right; ++x) {
            bool match = true;
            for (int32_t dy = 0; dy < 7 && match; ++dy)
                for (int32_t dx = 0; dx < 5 && match; ++dx)
                    match = isInk(screen.color(x + dx, y + dy)) == (kLock[dy][dx] == '#');
            if (match)
                found.push_back(x);
        }
    return found;
}

TEST_F(EventLookInTheProgram, APartLockedByItsKeyShowsTheSkinsLockAtTheRightEndOfItsNameBar)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    MMidiPartEvent* part = nullptr;
    URect shown;
    auto played = [&] { return scriptPlayed(host); };
    runSteps(*application,
             {
                 [&] {
                     auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                     part = document ? importedMidiPart(document) : nullptr;
                     shown = part ? partOnDesktop(document, part) : URect();
                     if (shown.isEmpty())
                         return false;
                     EXPECT_TRUE(padlocksIn(host.server().composite(), shown).empty()) << "not locked yet";
                     const raster::Point at = raster::pt(shown.left + shown.getWidth() / 2, shown.top + shown.getHeight() / 2);
                     host.hold(300).click(at).hold(300).key(keyOf('l'), ui::kCommand | ui::kShift).hold(400);
                     return true;
                 },
                 [&] {
                     if (!played())
                         return false;
                     EXPECT_TRUE(part->isLocked());
                     const std::vector<int32_t> locks = padlocksIn(host.server().composite(), shown);
                     EXPECT_EQ(locks.size(), 1u) << "one padlock on the part";
                     // 3 pixels right of the picture, whose padlock starts a pixel in.
                     if (!locks.empty()) {
                         EXPECT_EQ(locks.front(), shown.right + 1 - (7 + 3) + 1);
                     }
                     return true;
                 },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
