/*
 * Puts a UFinderView into a document window and into a modal dialog, and makes either one grow to
 * the size the view took. The window reads its size and place from the default pool when it is
 * built and writes them back in close(). The dialog adds Accept and Close, follows the finder's
 * result count, and handles both buttons in update(): a press during a search first stops the
 * search. The accept and close messages it posts to itself return through handleMessage() as new
 * presses, so they take the same path again.
 */
#include "framework/finder/UFinderWindow.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/finder/CmObjectFilter.h"
#include "framework/finder/UFinder.h"
#include "framework/finder/UFinderView.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

#include <algorithm>

namespace lumetra {

namespace {

constexpr uint32_t kActionMessage = 2000;
constexpr uint32_t kActionEnabledMessage = 2001;
constexpr uint16_t kBottomRight = 0xC00;
constexpr uint16_t kBottomStrip = 0xD00;

// Searches depth first: a child is tested before its own children, and its whole subtree before
// the next sibling. A null view gives null.
UTextEdit* firstTextEdit(UView* view)
{
    for (UView* child = view ? view->getFirstChild() : nullptr; child; child = view->getChildAfter(child)) {
        if (auto* edit = dynamic_cast<UTextEdit*>(child))
            return edit;
        if (UTextEdit* inner = firstTextEdit(child))
            return inner;
    }
    return nullptr;
}

} // namespace

// Left, top, right, bottom: 350 wide and 250 high, the least either home starts with before the
// view asks for more.
const URect UFinderWindow::kFrame(150, 150, 500, 400);

// The finder must not be null, since its class name is read at once. Windows over the same finder
// class share one section, so the last one closed decides where the next one opens.
UFinderWindow::UFinderWindow(UFinder* finder, int32_t openFlags, const char* title)
    : UDocWindow(kFrame, kStyle, title), section_(finder->getClassName())
{
    URect area(0, 0, getWidth(), getHeight());
    // Style bit 0x800 keeps a strip free below the view. The height below adds it back: with a
    // strip of 16 the area ends at 234, and a view that grew to 300 makes the window 316 high.
    if (getStyle() & 0x800)
        area.bottom -= finderMetric(SchemeMetric::kScrollBarWidth);
    view_ = new UFinderView(area, finder, openFlags);
    addChild(view_);
    // The view may have grown to hold its options; the window takes its size without the
    // view following (it would grow by the same amount once more).
    const int32_t width = std::max(getWidth(), view_->getWidth());
    const int32_t height = std::max(getHeight(), view_->getHeight() + (getHeight() - area.bottom));
    const auto viewMode = int16_t(view_->getSizeMode());
    view_->setSizeMode(0);
    setFrame(URect(frame_.left, frame_.top, frame_.left + width, frame_.top + height), false);
    view_->setSizeMode(viewMode);
    setSizeLimits(URect(width, height - 100, 1000, 1000));
    // The stored size comes after the view has its size mode back, so the view follows this
    // change. A missing entry or one of another type casts to null, and the fitted size stays.
    if (auto* size = dynamic_cast<UPoint*>(FDefaultPool::getObject(section_.text(), "Size", "UPoint", 0)))
        setFrame(URect(frame_.left, frame_.top, frame_.left + size->x, frame_.top + size->y), false);
    // Moves the window with the width and height it has by now, so a restored size is kept.
    if (auto* at = dynamic_cast<UPoint*>(FDefaultPool::getObject(section_.text(), "Location", "UPoint", 0)))
        setFrame(URect(at->x, at->y, at->x + getWidth(), at->y + getHeight()), false);
    if (UTextEdit* edit = firstTextEdit(view_))
        setFocusView(edit);
}

void UFinderWindow::close()
{
    FDefaultPool::setObject(section_.text(), "Size", new UPoint(getWidth(), getHeight()), 0);
    FDefaultPool::setObject(section_.text(), "Location", new UPoint(frame_.left, frame_.top), 0);
    // The search is over before the base class begins to close, so no thread works on while the
    // window is taken down.
    if (view_)
        view_->stopAndJoin();
    UDocWindow::close();
}

bool UFinderWindow::onKeyDown(const UKeyCode& key)
{
    // The base class has the first claim on the key, so Return only gets here when nothing there
    // used it.
    if (UDocWindow::onKeyDown(key))
        return true;
    if (key.virtualKey != UKeyCode::kReturn || !view_)
        return false;
    if (view_->isStartEnabled()) {
        view_->pressStart();
        // Puts the value back to 0, so that the next Return is again a change from 0 to 1. With an
        // unthreaded finder the search has already run inside pressStart().
        if (UValue* value = view_->getStartButton()->getValue())
            value->setValue(0);
    }
    // Return counts as handled even while Start is disabled.
    return true;
}

bool UFinderWindow::handleMessage(FMessage* message)
{
    // The filter's answer is final: the base class sees these two messages only when no filter is
    // chosen.
    if (message && (message->isID(kActionMessage) || message->isID(kActionEnabledMessage)) && view_)
        if (CmObjectFilter* filter = view_->getChosenFilter())
            return filter->handleMessage(message);
    return UDocWindow::handleMessage(message);
}

// --- The dialog ------------------------------------------------------------------------

UFinderDialog::UFinderDialog(UFinder* finder, int32_t openFlags, const char* title)
    : UModalDialog(UFinderWindow::kFrame, 1, title), finder_(finder)
{
    setRunner(this);
    const int32_t m0 = finderMetric(SchemeMetric::kMargin), m1 = finderMetric(SchemeMetric::kButtonHeight),
                  m2 = finderMetric(SchemeMetric::kButtonWidth);
    // Room for one button with a margin above and below: a margin of 8 and a button of 20 make 36.
    const int32_t strip = m1 + 2 * m0;
    view_ = new UFinderView(URect(0, 0, getWidth(), getHeight() - strip), finder, openFlags);
    addChild(view_);
    const int32_t width = std::max(getWidth(), view_->getWidth());
    const int32_t height = std::max(getHeight(), view_->getHeight() + strip);
    const auto viewMode = int16_t(view_->getSizeMode());
    view_->setSizeMode(0);
    setFrame(URect(frame_.left, frame_.top, frame_.left + width, frame_.top + height), false);
    view_->setSizeMode(viewMode);
    setSizeLimits(URect(view_->getWidth(), view_->getHeight() - 50, 1000, 1000));
    const int32_t bottom = getHeight() - m0;
    if (openFlags & UFinder::kOpenStatusLine) {
        auto* line = new USeparator(URect(0, view_->getHeight(), getWidth(), view_->getHeight() + 2));
        line->setSizeMode(kBottomStrip);
        addChild(line);
    }
    // Both buttons are laid out from the right edge. With width 350, margin 10 and button width
    // 80, Close spans 260 to 340 and Accept 170 to 250.
    close_ = new UTextButton(URect(getWidth() - m0 - m2, bottom - m1, getWidth() - m0, bottom), 0, nullptr, "Close");
    close_->setOwner(this, kCloseTag);
    close_->setSizeMode(kBottomRight);
    addChild(close_);
    accept_ = new UTextButton(URect(getWidth() - 2 * (m0 + m2), bottom - m1, getWidth() - 2 * m0 - m2, bottom), 0,
                              nullptr, "Accept");
    accept_->setOwner(this, kAcceptTag);
    accept_->setSizeMode(kBottomRight);
    accept_->setEnabled(false);
    addChild(accept_);
    // Comes last because update() uses accept_ without a null test when the finder reports.
    finder_->addDependent(this);
}

UFinderDialog::~UFinderDialog()
{
    // A press posted during a search may still be waiting; it must not reach a dialog that is
    // gone.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (finder_)
        finder_->removeDependent(this);
}

bool UFinderDialog::canClose()
{
    // Start being enabled stands for "no search under way", so the dialog refuses to close during
    // one.
    return UModalDialog::canClose() && (!view_ || view_->isStartEnabled());
}

void UFinderDialog::update(CmObject* sender, int32_t hint)
{
    if (sender == finder_) {
        accept_->setEnabled(finder_->countResults() > 0);
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    // A value that is being destroyed is not asked for its tag; it goes to the base class, like
    // senders that are no value.
    if (!value || hint == UValue::kHintDestroyed) {
        UModalDialog::update(sender, hint);
        return;
    }
    const int32_t tag = value->getTag();
    const bool accepting = tag == 1 || tag == kAcceptTag;
    const bool closing = tag == -1 || tag == kCloseTag;
    if (!accepting && !closing) {
        UModalDialog::update(sender, hint);
        return;
    }
    // Going back to 0 is no press. This also ends a nested call, should setValue(0) below report
    // its change.
    if (value->getValue() == 0)
        return;
    value->setValue(0);
    if (finder_->isThreaded()) {
        finder_->requestStop();
        UController* controller = UController::getController();
        // The run loop goes on while the thread winds down, so the main thread still serves
        // messages. Afterwards the press is carried out in this same call.
        while (view_ && view_->isRunning() && controller)
            controller->runOnce();
        if (view_)
            view_->stopAndJoin();
    } else if (view_ && !view_->isStartEnabled()) {
        // The search runs further down this very stack: stop it, and press the button again
        // once it has unwound. A run-loop step of the search may deliver that press before
        // the search is over; it is posted again then, so that it is never lost.
        FMessenger* messenger = FMessenger::getMessenger();
        // With a stop requested and a press already waiting, another press would add nothing.
        if (finder_->isStopRequested() && (!messenger || messenger->isPosted(this)))
            return;
        finder_->requestStop();
        if (messenger) {
            messenger->post(this, new FMessage(uint32_t(accepting ? UFinder::kAcceptMessage : UFinder::kCloseMessage)));
            messenger->skipNextDispatch();
        }
        return;
    }
    if (accepting) {
        // Accepting leaves the results in the finder; with none, the dialog stays open.
        if (finder_->countResults() > 0)
            requestClose();
        return;
    }
    // Leaving by Close empties the list first, so a caller that looks at the results afterwards
    // finds none to take.
    if (finder_->countResults() > 0)
        finder_->clearResults();
    requestClose();
}

bool UFinderDialog::handleMessage(FMessage* message)
{
    if (message && message->isID(UFinder::kAcceptMessage)) {
        // Goes through the button's value instead of closing here, so update() checks again
        // whether the search is over.
        accept_->getValue()->changeValue(1);
        return false;
    }
    if (message && message->isID(UFinder::kCloseMessage)) {
        close_->getValue()->changeValue(1);
        return false;
    }
    return UModalDialog::handleMessage(message);
}

void registerFinderWindowClasses()
{
    registerClass<UFinderWindow>(UDocWindow::classRecord(), &createDefaultInstance<UFinderWindow>);
    registerClass<UFinderDialog>(UModalDialog::classRecord(), &createDefaultInstance<UFinderDialog>);
}

} // namespace lumetra
