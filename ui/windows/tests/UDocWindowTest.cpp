// The document window on the headless window server: the default frame, the style's boxes
// and the plain and overlay classes, and activation that reorders the document plane and
// moves the focus only for a window behind the front one.
#include <gtest/gtest.h>

#include "foundation/object/FClassRegistry.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Doc = ::lumetra::UDocWindow;

// Counts the focus it gains.
class CountingDoc : public Doc {
public:
    using Doc::Doc;
    // The count goes up before the base handler runs, so a gain is recorded whatever the base then
    // does with the focus.
    void onFocusGained() override
    {
        ++focused;
        Doc::onFocusGained();
    }
    int focused = 0;
};

// The cast is unchecked: it holds while the reference really is a window of the headless server,
// and a null reference stays null.
ui::Window* serverOf(UWindow* window) { return static_cast<ui::Window*>(window->getWindowRef()); }

class DocWindows : public WindowTest {
protected:
    // Shows the window and runs the pending work before returning it, so the callers compare a
    // settled frame. The fixture keeps no pointer to the window, so each test closes what it
    // makes.
    template <class Kind = Doc>
    Kind* make(const URect& frame, uint32_t style, const char* name)
    {
        auto* window = new Kind(frame, style, name);
        window->show();
        run();
        return window;
    }
};

TEST_F(DocWindows, AnEmptyFrameOpensAt50With450By350)
{
    // Three ways to be empty: the default rectangle, a width of zero (10 to 10) and a height of -1
    // (bottom 9 above top 10). Each is replaced by 50,50 to 500,400, which is 450 wide and 350
    // high.
    for (const URect& given : {URect(), URect(10, 10, 10, 300), URect(10, 10, 300, 9)}) {
        Doc* window = make(given, UWindow::kStyleCloseBox, "Empty");
        EXPECT_EQ(window->getFrame(), URect(50, 50, 500, 400));
        EXPECT_EQ(serverOf(window)->contentRect(), raster::rect(50, 50, 500, 400));
        window->close();
        run();
    }
    // One pixel each way is the smallest frame that is not empty, and it is kept as given.
    Doc* sized = make(URect(100, 120, 101, 121), UWindow::kStyleCloseBox, "One pixel");
    EXPECT_EQ(sized->getFrame(), URect(100, 120, 101, 121));
    sized->close();
}

TEST_F(DocWindows, TheStyleGivesTheBoxesAndThePlainAndOverlayClasses)
{
    // The last two styles carry the same low bits, 0x11, as the first row, yet lose its resize and
    // close attributes. So the high bit must win over the box bits.
    struct Case {
        uint32_t style;
        ui::WindowClass windowClass;
        uint32_t attributes;
    } cases[] = {
        {0x11, ui::WindowClass::document, ui::kWindowResizable | ui::kWindowCloseBox},
        {0x1C, ui::WindowClass::document, ui::kWindowZoomBox | ui::kWindowCollapseBox | ui::kWindowCloseBox},
        {0x10000011, ui::WindowClass::document, ui::kWindowPlain},
        {0x40000011, ui::WindowClass::overlay, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Doc* window = make(URect(100, 100, 300, 200), c.style, "Styled");
        ui::Window* server = serverOf(window);
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->windowClass(), c.windowClass);
        EXPECT_EQ(server->attributes(), c.attributes);
        if (c.style & UWindow::kStyleFrameless) {
            // All content: no frame to drag, no grow box.
            EXPECT_EQ(server->structureRect(), server->contentRect());
        }
        window->close();
        run();
    }
    URect margins;
    // The margins are one width per side, 25 on top and 2 elsewhere, not the corners of a
    // rectangle. The call is static and needs no open window.
    ASSERT_TRUE(Doc::getFrameMargins(margins));
    EXPECT_EQ(margins, URect(2, 25, 2, 2));
}

TEST_F(DocWindows, ActivatingTheFrontWindowReordersNothingAndOneBehindComesForward)
{
    auto* back = make<CountingDoc>(URect(100, 100, 300, 300), UWindow::kStyleCloseBox, "Back");
    auto* front = make<CountingDoc>(URect(150, 150, 350, 350), UWindow::kStyleCloseBox, "Front");
    UWindowPlane* plane = desktop->getDocumentPlane();
    ASSERT_EQ(desktop->getFrontDocumentWindow(), front);
    // Opening the windows may already have given focus, so later counts are taken as differences
    // from these.
    const int frontFocus = front->focused, backFocus = back->focused;
    // The plain activation's own focus gains are the same for both; the one behind also
    // gets the controller's focus.
    front->onWindowActivated();
    const int plain = front->focused - frontFocus;
    EXPECT_EQ(desktop->getFrontDocumentWindow(), front);
    back->onWindowActivated();
    EXPECT_EQ(desktop->getFrontDocumentWindow(), back);
    EXPECT_EQ(plane->getFirstWindow(), back);
    EXPECT_EQ(back->focused - backFocus, plain + 1);
    front->close();
    back->close();
}

TEST_F(DocWindows, TheRegistryMakesOneWithoutAServerWindow)
{
    // Built by class name alone, the object was given no frame and was not shown. It is therefore
    // released, not closed.
    CmObject* made = FClassRegistry::getRegistry().createObject("UDocWindow");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("UWindow"));
    EXPECT_EQ(static_cast<UWindow*>(made)->getWindowRef(), nullptr);
    static_cast<UWindow*>(made)->release();
}

}} // namespace
} // namespace lumetra::testing
