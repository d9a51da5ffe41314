/*
 * Runs a sequence of pages inside a view built from a skin template. While the view is built,
 * createCustomView supplies the steps container, verifyView picks up the next button and
 * viewCreated shows the first page. After that the button values call update, which leads to
 * nextPage, previousPage or the cancel branch, and showPage does the actual swap. A shown page
 * carries two references from here, one for the page list and one for the container, and showPage
 * and the destructor keep them balanced.
 */
#include "ui/skin/UWizardController.h"

#include <algorithm>
#include <cstring>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIViewElement.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// The back button's label in translated skins: listed for the translators.
[[maybe_unused]] UTranslatedString kBackLabel{"< Back"};
UTranslatedString kNextLabel{"Next >"};
UTranslatedString kFinishLabel{"Finish"};

bool named(const UIElement* element, const char* name)
{
    return element && std::strcmp(element->getName().text(), name) == 0;
}

// The new value's first reference belongs to the wizard and is released in its destructor. The tag
// is what update later tells the buttons apart by.
UValue* makeButtonValue(UWizardController* owner, int32_t tag)
{
    auto* value = new UValue();
    value->setOwner(owner, tag);
    return value;
}

// A negative back leaves the "back" entry out. The message is released right after the call, so a
// page that wants to keep it needs its own reference.
void tell(UView* page, const char* name, int32_t back)
{
    auto* message = new FMessage(name);
    if (back >= 0)
        message->setInt("back", back);
    page->handleMessage(message);
    message->release();
}

} // namespace

UWizardController::UWizardController(uint32_t flags)
    : backValue_(makeButtonValue(this, kBackTag)), nextValue_(makeButtonValue(this, kNextTag)),
      cancelValue_(makeButtonValue(this, kCancelTag)), flags_(flags)
{
}

UWizardController::~UWizardController()
{
    // The container can outlive the wizard, because createCustomView gave its callers references.
    // The shown page is therefore taken out first.
    if (stepsView_) {
        if (UView* shown = stepsView_->getFirstChild())
            if (stepsView_->removeChild(shown))
                for (UView* page : pages_)
                    if (page == shown) {
                        // The container's reference came back; the list's stays below.
                        shown->release();
                        break;
                    }
        stepsView_->release();
    }
    for (UView* page : pages_)
        page->release();
    for (UValue* value : {backValue_, nextValue_, cancelValue_}) {
        // A control may still hold the value; with the owner cleared it no longer points to the
        // destroyed wizard.
        value->setOwner(nullptr, value->getTag());
        value->release();
    }
}

void UWizardController::addPage(UView* page)
{
    if (!page)
        return;
    // Pages belong in the list before viewCreated runs, which measures them and shows the first. A
    // page added later reaches the back state and the next label at the following showPage.
    page->retain();
    pages_.push_back(page);
}

// The values are handed out without an added reference.
UValue* UWizardController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "back") == 0)
        return backValue_;
    if (std::strcmp(name, "next") == 0)
        return nextValue_;
    if (std::strcmp(name, "cancel") == 0)
        return cancelValue_;
    return nullptr;
}

UView* UWizardController::createCustomView(UIElement* element, UIDescription*)
{
    if (!named(element, "steps"))
        return nullptr;
    if (!stepsView_) {
        URect rect;
        // Only kinds in this range are view elements, so the cast has to wait for the test. Other
        // kinds give a container with a default rectangle.
        if (element->getKind() >= kSkinView && element->getKind() < kSkinKindCount)
            rect = getSkinViewRect(static_cast<UIViewElement*>(element));
        stepsView_ = new UView(rect, nullptr);
    }
    // The caller takes a reference of its own.
    stepsView_->retain();
    return stepsView_;
}

UView* UWizardController::verifyView(UView* view, UIElement* element)
{
    if (named(element, "next")) {
        nextControl_ = view && view->isA("UControl") ? static_cast<UControl*>(view) : nullptr;
        // In a first build currentPage_ is still -1, so with pages listed this is false and
        // showPage sets the label. It matters when the view is built again while the last page is
        // shown.
        if (nextControl_ && isLastPage())
            nextControl_->setName(kFinishLabel.getText());
    }
    return view;
}

void UWizardController::viewCreated(UView* root, UIElement*)
{
    if (stepsView_ && (flags_ & kWizardGrowToPages) && root) {
        const URect& steps = stepsView_->getFrame();
        // Measured in the container's own coordinates from 0,0. With a container of 300 by 200 and
        // a page frame of 0,0,340,180 the extent is 340 by 200, so root grows by 40 in width and
        // not in height.
        URect extent(0, 0, steps.getWidth(), steps.getHeight());
        for (UView* page : pages_)
            extent.join(page->getFrame());
        const int32_t extraWidth = extent.right - steps.getWidth();
        const int32_t extraHeight = extent.bottom - steps.getHeight();
        if (extraWidth > 0 || extraHeight > 0) {
            URect frame = root->getFrame();
            frame.right += std::max(extraWidth, 0);
            frame.bottom += std::max(extraHeight, 0);
            root->setFrame(frame, true);
        }
    }
    // Comes after the growing, as showPage may resize the page to the container. A rebuilt view
    // keeps the page already current.
    if (currentPage_ == -1)
        showPage(0);
}

// The default flags 13 are 1 + 4 + 8, without the cyclic 2, so page 0 offers no way back.
bool UWizardController::canGoBack() const { return (flags_ & kWizardCyclic) || currentPage_ > 0; }

bool UWizardController::isLastPage() const
{
    // With no pages at all -1 equals 0 - 1, so this is true and nextPage finishes at once.
    return !(flags_ & kWizardCyclic) && currentPage_ == int32_t(pages_.size()) - 1;
}

bool UWizardController::showPage(int32_t index)
{
    const int32_t count = int32_t(pages_.size());
    if (index < 0 || index >= count || !stepsView_)
        return false;
    int32_t back = index < currentPage_ ? 1 : 0;
    // With three cyclic pages the step from 2 to 0 looks like a move back, since 0 < 2; it is the
    // ring going forward, so back is reset to 0.
    if ((flags_ & kWizardCyclic) && currentPage_ == count - 1 && index == 0)
        back = 0;
    if (UView* shown = stepsView_->getFirstChild()) {
        tell(shown, "WizardLeaved", back);
        // The container's reference comes back; the page list keeps its own.
        if (stepsView_->removeChild(shown))
            shown->release();
    }
    // Set between the two messages: the leaving page still sees the old index, the entering one
    // the new.
    currentPage_ = index;
    UView* page = pages_[size_t(index)];
    // This reference is for the container; if addChild refuses the page it is returned at once.
    page->retain();
    if (!stepsView_->addChild(page))
        page->release();
    if (flags_ & kWizardPageFillsSteps) {
        URect local;
        stepsView_->getLocalRect(local);
        page->setFrame(local, true);
    }
    // Sent once the page is in the container with its final frame, so it can lay itself out while
    // hearing it.
    tell(page, "WizardEntered", back);
    backValue_->setEnabled(canGoBack());
    if (nextControl_)
        nextControl_->setName(isLastPage() ? kFinishLabel.getText() : kNextLabel.getText());
    if (UWindow* window = page->getWindow()) {
        URect all;
        page->getLocalRect(all);
        page->invalidate(all);
        window->handleUpdateEvent();
    }
    return true;
}

void UWizardController::tellPages(const char* name)
{
    // A page may drop the wizard's last outside reference while it hears the message.
    retain();
    // Iterates over a copy, since a page that calls addPage meanwhile could move the list's
    // storage. Every page hears the message, shown before or not.
    const std::vector<UView*> pages = pages_;
    for (UView* page : pages)
        tell(page, name, -1);
    release();
}

void UWizardController::nextPage()
{
    if (!isLastPage()) {
        const int32_t last = int32_t(pages_.size()) - 1;
        // Reached on the last page only in a ring: with three pages, 2 >= 2 leads to page 0.
        showPage(currentPage_ >= last ? 0 : currentPage_ + 1);
        return;
    }
    tellPages("WizardFinish");
    finish();
}

void UWizardController::previousPage()
{
    // Page 0 goes to the last page whatever the flags; showPage disables the back value there in a
    // plain sequence. Before any page is shown this asks for -2, which showPage refuses.
    showPage(currentPage_ == 0 ? int32_t(pages_.size()) - 1 : currentPage_ - 1);
}

// Sends no messages itself; the next and cancel paths tell the pages before calling it.
void UWizardController::finish()
{
    if (!(flags_ & kWizardCloseAtFinish) || !stepsView_)
        return;
    if (UWindow* window = stepsView_->getWindow())
        window->requestClose();
}

void UWizardController::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    // A value of 0 is no press, so a button going back to 0 does not step a second time.
    if (!value || value->getValue() == 0) {
        FShared::update(sender, hint);
        return;
    }
    switch (value->getTag()) {
    case kNextTag:
        nextPage();
        break;
    case kBackTag:
        previousPage();
        break;
    case kCancelTag:
        tellPages("WizardCancel");
        finish();
        break;
    default:
        break;
    }
}

void registerWizardControllerClass()
{
    registerClass<UWizardController>(FShared::classRecord(), &createDefaultInstance<UWizardController>);
}

} // namespace lumetra
