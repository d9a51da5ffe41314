#include "ui/windows/tests/WindowTestSupport.h"

#include "foundation/messaging/FMessenger.h"

namespace lumetra::testing {

ServerWindow::ServerWindow(const URect& frame, uint32_t style, const char* name, Journal* j, ui::WindowClass windowClass)
    : UWindow(frame, style, name), journal(j)
{
    uint32_t attributes = 0;
    if (style & kStyleCloseBox)
        attributes |= ui::kWindowCloseBox;
    if (style & kStyleZoomBox)
        attributes |= ui::kWindowZoomBox;
    if (style & kStyleCollapseBox)
        attributes |= ui::kWindowCollapseBox;
    if (style & kStyleResizable)
        attributes |= ui::kWindowResizable;
    if (style & kStyleFrameless)
        attributes |= ui::kWindowPlain;
    setWindowRef(ui::WindowServer::instance().newWindow(windowClass, attributes,
                                        raster::rect(frame.left, frame.top, frame.right, frame.bottom),
                                        name ? name : ""));
}

ServerWindow::~ServerWindow()
{
    // The server may be gone, or may no longer own this window, so both are asked first; without
    // the ownership test a window could be disposed of twice.
    if (ui::WindowServer::hasInstance() && ui::WindowServer::instance().owns(server()))
        ui::WindowServer::instance().disposeWindow(server());
}

int32_t RecordingOwner::handleOwnerMessage(FMessage* message)
{
    std::string name;
    for (const char* known : {"Before Open", "Before Close", "On Activate", "ModelCompare"})
        if (message->is(known))
            name = known;
    if (name.empty())
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        name = "#" + std::to_string(message->getID());
#pragma GCC diagnostic pop
    received.push_back(name);
    if (journal_)
        journal_->push_back("owner " + name);
    // Only the close request gets the settable answer; other messages are answered 0 whatever
    // refuseClose holds.
    return message->isID(UWindow::kCloseRequestMessage) ? refuseClose : 0;
}

void UBaseView::closeWindow()
{
    // Written before the call, so that this line precedes the window's own "close" entry in a
    // shared journal.
    if (journal_)
        journal_->push_back("pane closes the window");
    if (UWindow* window = getWindow())
        window->close();
}

int32_t UBaseView::handleContentMessage(FMessage* message)
{
    if (message->is("Before Close")) {
        if (journal_)
            journal_->push_back("pane Before Close");
        return 1;
    }
    return message->is("ModelCompare") && showsModel ? 1 : 0;
}

void MouseView::note(const char* what, const UPoint& where)
{
    if (journal_)
        journal_->push_back(std::string(getName().text()) + " " + what + " " + std::to_string(where.x) + "," +
                            std::to_string(where.y));
    // Runs after the journal entry, so whatever onDown causes is recorded behind the click.
    if (std::string_view(what) == "down" && onDown)
        onDown();
}

WindowTest::WindowTest() : controller(std::make_unique<UController>())
{
    // The controller alone stands in for a program, so it starts as a program's start does:
    // with the messenger open, whatever an earlier program's end left.
    FMessenger::restoreMessenger();
    desktop = controller->getDesktop();
    host.setStep([this] { controller->runOnce(); });
}

WindowTest::~WindowTest()
{
    // Windows still open go with the desktop's planes emptied first.
    for (int32_t p = 0; p < UDesktop::kPlaneCount; ++p)
        for (UWindow* window : desktop->getWindows(p)) {
            desktop->removeWindow(window);
            window->release();
        }
    controller.reset();
}

// Chooses the controller list by class name. A kind without a branch stays unregistered:
// UModalDialog derives from ServerWindow and not from UDialog, so it is shown without being added
// to the controller.
void WindowTest::registerWindow(UWindow* window)
{
    if (window->isA("UPopupWindow"))
        controller->addPopupWindow(window);
    else if (window->isA("UPanel"))
        controller->addPanel(window);
    else if (window->isA("UFullScreenWindow"))
        controller->addFullScreenWindow(window);
    else if (window->isA("UDialog"))
        controller->addDialogWindow(window);
    else if (window->isA("UDocWindow"))
        controller->addDocumentWindow(window);
}

raster::Point WindowTest::at(const UWindow* window, int32_t x, int32_t y)
{
    // Adds the frame's top left corner: with a frame at 100,50 the local point 5,6 becomes 105,56.
    return raster::pt(window->getFrame().left + x, window->getFrame().top + y);
}

void WindowTest::chooseAt(raster::Point from, raster::Point to)
{
    host.press(from).moveTo(to, 100).hold(50).release();
    ui::EventRecord down;
    // A failed ASSERT leaves only this helper, not the test that called it, which goes on unless
    // it checks for the failure itself.
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
}

} // namespace lumetra::testing
