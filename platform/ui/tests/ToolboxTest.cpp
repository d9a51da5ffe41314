#include "platform/ui/Toolbox.h"
#include "platform/ui/UiTestHost.h"

#include <gtest/gtest.h>

namespace lumetra::ui {
namespace { namespace LUMETRA_UNIT {

using raster::pt;
using raster::rect;

TEST(ToolboxTest, ClassicCallsReachTheInstalledServer)
{
    UiTestHost host;
    WindowRef w = host.server().newWindow(WindowClass::document, kWindowCloseBox, rect(100, 100, 300, 300), "T", true);
    SelectWindow(w);
    EXPECT_EQ(FrontWindow(), w);
    EventRecord e;
    ASSERT_TRUE(GetNextEvent(activMask, &e));
    ASSERT_TRUE(WaitNextEvent(updateMask, &e, 0));
    EXPECT_EQ(e.message, reinterpret_cast<uintptr_t>(w));
    BeginUpdate(w);
    EndUpdate(w);
    EXPECT_FALSE(GetNextEvent(updateMask, &e));
    WindowRef hit = nullptr;
    EXPECT_EQ(FindWindow(pt(150, 90), &hit), inDrag);
    EXPECT_EQ(hit, w);
    EXPECT_EQ(getTitleBarHeight(), 20);
    EXPECT_EQ(GetMBarHeight(), 22);
    EXPECT_TRUE(GetGrayRgn().contains(0, 0));

    // Typed text the application's encoding holds arrives as its own character; what it
    // cannot hold types nothing.
    host.type("\x8E"); // é: no key of the layout types it, so it comes as text
    HostInput cjk;
    cjk.kind = HostInput::Kind::text;
    cjk.text = "\xE4\xB8\x80";
    host.server().deliver(cjk);
    host.hold(50);
    WaitNextEvent(0, &e, 10);
    ASSERT_TRUE(GetNextEvent(keyDownMask, &e));
    EXPECT_EQ(charCodeOf(e), 0x8E);
    EXPECT_FALSE(GetNextEvent(keyDownMask, &e));

    host.press(pt(150, 90)).moveTo(pt(180, 120), 50).release();
    ASSERT_TRUE(WaitNextEvent(mDownMask, &e, 10));
    DragWindow(w, e.where, nullptr);
    EXPECT_EQ(w->contentRect(), rect(130, 130, 330, 330));
    Point p;
    GetMouse(&p);
    EXPECT_EQ(p, pt(180, 120));
    EXPECT_FALSE(StillDown());
}

}} // namespace
} // namespace lumetra::ui
