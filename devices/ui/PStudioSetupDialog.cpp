/*
 * Builds a modal dialog over one studio in the constructor, after which everything arrives through
 * update(), where the tag of the sending value picks the action. Choosing a device row looks the
 * device up by name, asks it for a page view and puts that view into pageHolder_. The page reports
 * edits back as a dependent, which enables Apply and sets modified_; Apply and OK answer by
 * handing it an "Apply" message. The destructor does the saving, so the last release() must come
 * after the modal run. Two file-level variables outlive the members: the open instance, which
 * keeps PStudio from making a second dialog, and the row chosen last.
 */
#include "devices/ui/PStudioSetupDialog.h"

#include <algorithm>
#include <vector>

#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMultiPane.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UAlert.h"

namespace lumetra {

namespace {

UTranslatedString kTitle{"Device Setup"};
UTranslatedString kSetupTab{"Setup"};
UTranslatedString kAddRemoveTab{"Add/Remove"};
UTranslatedString kDevicesTitle{"Devices"};
UTranslatedString kClassesTitle{"Device Classes"};
UTranslatedString kOnlyOne{"The Studio can only have one \"%s\"!"};

constexpr uint32_t kStyle = 0;
constexpr int16_t kAttachAll = int16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom);
constexpr int16_t kAttachLeftColumn = int16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachBottom);
// The "Devices" list keeps several rows selected for "Remove".
constexpr int32_t kListStyle = UMatrixView::kRowSelection | UMatrixView::kClickSelects;
// One class at a time, because classIndex_ holds a single index for Add.
constexpr int32_t kClassListStyle = kListStyle | UMatrixView::kSingleSelection;

// Not counted: set by the constructor when it is empty and cleared by the destructor of that same
// instance.
PStudioSetupDialog* gOpenDialog = nullptr;
// A row of the filtered list, not a studio index: if the device at index 1 is not listed, row 1
// shows the device at index 2.
int32_t gRememberedRow = 0;

// An index without a device counts as not listed, so a caller may use getDevice(index) unchecked
// once this answered true.
bool isListed(PStudio& studio, int32_t index)
{
    return studio.getDevice(index) && !(studio.getDeviceFlagsAt(index) & PDeviceDescription::kNotListed);
}

// The message with the name in place of its "%s": names are never used as a format.
CmStr withName(const char* message, const char* name)
{
    // Only the first "%s" is replaced, and a text without one comes back unchanged. A null name
    // leaves empty quotes, and a percent sign inside a name stays as it is.
    CmStr text(message);
    const int32_t at = text.find("%s");
    if (at >= 0)
        text.replace(at, 2, CmStr(name ? name : ""));
    return text;
}

} // namespace

PStudioSetupDialog::PStudioSetupDialog() : PStudioSetupDialog(PStudio::getStudio()) {}

// A null studio is allowed: the device list then stays empty and nothing is followed or saved,
// while the class list is still filled.
PStudioSetupDialog::PStudioSetupDialog(PStudio* studio)
    : UModalDialog(URect(50, 50, 560, 400), kStyle, kTitle.getText()), studio_(studio)
{
    if (!gOpenDialog)
        gOpenDialog = this;
    if (studio_)
        studio_->addDependent(this);

    // The fallback scheme lives only as long as this constructor, so the pointer must not be kept
    // in a member.
    UScheme standard;
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t m1 = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t m2 = scheme->getMetric(SchemeMetric::kButtonWidth);
    const int32_t w = getWidth(), h = getHeight();
    // Leaves room for the button row with a margin above and below it. With a height of 350, a
    // margin of 10 and buttons 20 high this is 310, and the row then spans 320 to 340.
    const int32_t bottom = h - 2 * m - m1;

    deviceList_ = new UStringList(URect(m, m, kListRight, bottom), kListStyle, kDevicesTitle.getText());
    deviceList_->setSizeMode(kAttachLeftColumn);
    deviceList_->setSelectionOwner(this, kDevicesTag);
    addChild(deviceList_);

    panes_ = new UMultiPane(URect(kListRight + m, m, w - m, bottom), 0);
    panes_->setSizeMode(kAttachAll);
    const URect inner = panes_->getBounds();
    const int32_t pw = inner.getWidth(), ph = inner.getHeight();

    // The "Setup" page: the holder of the device's page above Reset and Apply.
    setupPage_ = new UView(URect(0, 0, pw, ph), nullptr);
    setupPage_->setName(kSetupTab.getText());
    pageHolder_ = new UView(URect(0, 0, pw, ph - m1 - m), nullptr);
    // The holder follows setupPage_, so when grow() enlarges that page the device's view gets the
    // added room too.
    pageHolder_->setSizeMode(kAttachAll);
    setupPage_->addChild(pageHolder_);
    const URect apply(pw - m - m2, ph - m1, pw - m, ph);
    applyButton_ = makePageButton(apply, "Apply", kApplyTag);
    setupPage_->addChild(applyButton_);
    // Reset sits one button and one margin to the left of Apply. With pw 310, a margin of 10 and
    // buttons 80 wide, Apply spans 220 to 300 and Reset 130 to 210.
    URect reset = apply;
    reset.offset(-(m2 + m), 0);
    resetButton_ = makePageButton(reset, "Reset", kResetTag);
    setupPage_->addChild(resetButton_);

    // The "Add/Remove" page: the classes, and Add and Remove below them.
    addRemovePage_ = new UView(URect(0, 0, pw, ph), nullptr);
    addRemovePage_->setName(kAddRemoveTab.getText());
    classList_ = new UStringList(URect(m, m, pw - m, ph - m1 - 2 * m), kClassListStyle, kClassesTitle.getText());
    classList_->setSizeMode(kAttachAll);
    classList_->setSelectionOwner(this, kClassesTag);
    addRemovePage_->addChild(classList_);
    const URect add(m, ph - m1, m + m2, ph);
    addButton_ = makePageButton(add, "Add", kAddTag);
    addRemovePage_->addChild(addButton_);
    URect remove = add;
    remove.offset(m2 + m, 0);
    removeButton_ = makePageButton(remove, "Remove", kRemoveTag);
    addRemovePage_->addChild(removeButton_);

    panes_->addChild(setupPage_);
    panes_->addChild(addRemovePage_);
    addChild(panes_);

    rebuildDeviceList();
    const int32_t classes = FComponentManager::countComponents(kDeviceCategory);
    // Every component gets a row, in index order, so a row number of this list can serve directly
    // as the component index in addChosenClass().
    for (int32_t i = 0; i < classes; ++i)
        classList_->addItem(FComponentManager::getComponentName(kDeviceCategory, i));
    if (classes > 0) {
        classIndex_ = 0;
        classList_->selectRow(0);
    }
    setApplyEnabled(false);

    // "Reset All" takes the third button place from the right: widen when it would reach
    // into the left margin (or the help button's place).
    const int32_t leftmost = UWindow::hasOnlineHelp() ? 2 * m + m1 : m;
    // Runs before the bottom buttons are placed, because their places count from the right edge.
    // With a width of 510, a margin of 10, buttons 170 wide and no help button, the third place
    // would start at 510 - 540 = -30, so the dialog widens by 10 + 30 = 40. With buttons 80 wide
    // the result is negative and grow() does nothing.
    grow(leftmost - (w - 3 * (m2 + m)), 0);
    addOkCancelButtons(kOkTag, kCancelTag);
    // Read again, since w may be out of date after grow().
    const int32_t width = getWidth();
    const URect resetAll(width - 3 * (m2 + m), getHeight() - m - m1, width - 3 * (m2 + m) + m2, getHeight() - m);
    resetAllButton_ = makePushButton(resetAll, "Reset All", kResetAllTag);
    addChild(resetAllButton_);

    // The row chosen last, clamped to the rows the list shows.
    const int32_t rows = deviceList_->getCount();
    // A remembered row 4 in a list of three becomes 2. An empty list gives -1, which selects
    // nothing and puts the memory back to 0.
    gRememberedRow = std::min(gRememberedRow, rows - 1);
    if (gRememberedRow >= 0) {
        deviceList_->selectRow(gRememberedRow);
        if (studio_)
            showDevice(studio_->findDeviceByName(deviceList_->getItem(gRememberedRow).text()));
    } else {
        gRememberedRow = 0;
    }
    modified_ = false;
}

// The page goes first, while pageHolder_ and the dependency on it are still in place. The saving
// does not ask how the dialog was closed: after Cancel, devices already added or removed and
// changes already applied are written as well.
PStudioSetupDialog::~PStudioSetupDialog()
{
    if (gOpenDialog == this)
        gOpenDialog = nullptr;
    dropPage();
    if (studio_) {
        studio_->removeDependent(this);
        studio_->saveSetup();
        FDefaultPool::save();
    }
}

PStudioSetupDialog* PStudioSetupDialog::getOpenDialog() { return gOpenDialog; }
int32_t PStudioSetupDialog::getRememberedRow() { return gRememberedRow; }
// Takes any value, since the next constructor sorts it out: too large a row is clamped to the last
// one, and a negative one selects nothing and becomes 0.
void PStudioSetupDialog::setRememberedRow(int32_t row) { gRememberedRow = row; }

UControl* PStudioSetupDialog::makePageButton(const URect& at, const char* title, int32_t tag)
{
    UControl* control = makePushButton(at, title, tag);
    if (tag == kAddTag || tag == kRemoveTag)
        control->setSizeMode(int16_t(UView::kAttachLeft | UView::kAttachBottom));
    return control;
}

void PStudioSetupDialog::setApplyEnabled(bool on)
{
    if (applyButton_)
        applyButton_->setEnabled(on);
}

// Gives up the dialog's reference to the shown page, and does nothing when there is none.
void PStudioSetupDialog::dropPage()
{
    if (!page_)
        return;
    UView* page = page_;
    // Cleared before the page is touched, so a notice it sends while being taken down no longer
    // matches page_ in update() and cannot count as an edit.
    page_ = nullptr;
    page->removeDependent(this);
    if (page->getParent() == pageHolder_)
        pageHolder_->removeChild(page);
    // Comes last, because the page may end here and the calls above still need it.
    page->release();
}

// Edits that were not applied go with the old page. A device that makes no view still becomes
// device_ and gets its help topic, so Reset keeps working for it while the holder stays empty.
void PStudioSetupDialog::showDevice(PDevice* device)
{
    setApplyEnabled(false);
    modified_ = false;
    dropPage();
    device_ = device;
    deviceHelpTopic_ = "";
    if (!device)
        return;
    page_ = device->createView(kPageKind);
    deviceHelpTopic_ = kHelpPrefix;
    // A device of class "PFoo" gives "studio setup/PFoo".
    deviceHelpTopic_.append(device->getClassName());
    if (!page_)
        return;
    UScheme standard;
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    // Makes the holder large enough for the page with a margin all round before the page goes in.
    // A page 400 wide in a holder of 300 with a margin of 10 asks for 20 + 400 - 300 = 120 more; a
    // smaller page gives a negative amount, which grow() ignores.
    grow(2 * m + page_->getFrame().getWidth() - pageHolder_->getWidth(),
         2 * m + page_->getFrame().getHeight() - pageHolder_->getHeight());
    URect at = page_->getFrame();
    at.moveTo(UPoint(m, m));
    page_->setFrame(at, false);
    page_->addDependent(this);
    pageHolder_->addChild(page_);
}

// Each direction counts for itself: grow(40, -10) widens by 40 and keeps the height.
void PStudioSetupDialog::grow(int32_t dw, int32_t dh)
{
    if (dw < 1 && dh < 1)
        return;
    dw = std::max(dw, 0);
    dh = std::max(dh, 0);
    const URect before = getFrame();
    setSize(UPoint(getWidth() + dw, getHeight() + dh));
    if (getFrame() == before) {
        // Without a server window the frame is the only size there is.
        URect f = before;
        f.right += dw;
        f.bottom += dh;
        setFrame(f, false);
    } else if (UDesktop* desktop = UDesktop::getDesktop()) {
        // A taller page would push the dialog's buttons below the screen: it moves up as
        // far as its top allows.
        URect screen;
        // With a screen from 0 to 768 and a dialog from 100 to 800, the overshoot of 32 moves the
        // top to 68. An overshoot of 150 would need a top of -50, so the dialog stops at 0 and its
        // lower edge stays off the screen.
        const URect now = getFrame();
        if (desktop->getScreenRect(desktop->getMainScreenIndex(), screen) && now.bottom > screen.bottom &&
            now.top > screen.top)
            setPosition(UPoint(now.left, std::max(screen.top, now.top - (now.bottom - screen.bottom))));
    }
    // The page that is not shown is no child of the tabs: it grows here.
    for (UView* page : {setupPage_, addRemovePage_})
        if (page && page->getParent() != panes_) {
            URect f = page->getFrame();
            f.right += dw;
            f.bottom += dh;
            page->setFrame(f, false);
        }
    // The shown one follows the tabs only when it has a size mode: it has none.
    for (UView* page : {setupPage_, addRemovePage_})
        if (page && page->getParent() == panes_) {
            const URect want(0, 0, panes_->getWidth(), panes_->getHeight());
            if (!(page->getFrame() == want))
                page->setFrame(want, false);
        }
}

// Rows carry nothing but the name, which is what deviceOfRow() resolves back to a device. The
// shown page and device_ are left alone.
void PStudioSetupDialog::rebuildDeviceList()
{
    deviceList_->removeAll();
    if (!studio_)
        return;
    for (int32_t i = 0; i < studio_->getDeviceCount(); ++i)
        if (isListed(*studio_, i))
            deviceList_->addItem(studio_->getDevice(i)->getName().text());
}

// Answers null for a row outside the list or a name the studio no longer knows, which showDevice()
// takes as "show nothing".
PDevice* PStudioSetupDialog::deviceOfRow(int32_t row) const
{
    if (!studio_ || row < 0 || row >= deviceList_->getCount())
        return nullptr;
    return studio_->findDeviceByName(deviceList_->getItem(row).text());
}

template <class Reset>
void PStudioSetupDialog::withClosingAllowed(Reset reset)
{
    // The setting belongs to all windows, so the earlier value is put back instead of a plain
    // false.
    const bool before = UWindow::canCloseDuringModal();
    UWindow::setCloseDuringModal(true);
    reset();
    UWindow::setCloseDuringModal(before);
}

void PStudioSetupDialog::addChosenClass()
{
    if (classIndex_ == -1 || !studio_)
        return;
    const char* name = FComponentManager::getComponentName(kDeviceCategory, classIndex_);
    if (!name)
        return;
    // The test for an existing instance goes by name: it finds a device that bears the name of its
    // component.
    if (FComponentManager::getComponentFlags(kDeviceCategory, classIndex_) == FComponent::kOneInstance &&
        studio_->findDeviceByName(name)) {
        showNoteAlert(withName(kOnlyOne.getText(), name).text());
        return;
    }
    CmObject* made = FComponentManager::createComponentAt(studio_, kDeviceCategory, classIndex_);
    // A component that is no PDevice is released at once, as nobody else would hold it; a failed
    // creation adds nothing.
    if (auto* device = dynamic_cast<PDevice*>(made))
        studio_->addDevice(device, 0);
    else if (made)
        made->release();
    rebuildDeviceList();
}

void PStudioSetupDialog::removeSelected()
{
    if (!studio_)
        return;
    // The names are copied before the first removal, so no step below depends on row numbers while
    // the studio changes.
    const int32_t remembered = deviceList_->getSelection();
    std::vector<CmStr> names;
    for (int32_t row = 0; row < deviceList_->getCount(); ++row)
        if (deviceList_->isRowSelected(row))
            names.push_back(deviceList_->getItem(row));
    for (const CmStr& name : names) {
        // Takes down the page and clears device_ before the device goes, so neither the page nor
        // Reset can reach a removed device.
        showDevice(nullptr);
        if (PDevice* device = studio_->findDeviceByName(name.text()))
            studio_->removeDevice(device);
    }
    // Usually gone now: then nothing is shown.
    showDevice(deviceOfRow(remembered));
    if (remembered >= 0)
        deviceList_->selectRow(remembered);
    // Must follow deviceOfRow() above, which reads the name from the rows as they were before the
    // removal.
    rebuildDeviceList();
}

// The page is checked first, then changed values are sorted by tag; what is neither goes to the
// base class. The button cases act only on a non-zero value, so a value going back to 0 triggers
// nothing.
void PStudioSetupDialog::update(CmObject* sender, int32_t hint)
{
    if (sender && page_ && sender == page_) {
        // The page is ending by itself, so the pointer is only forgotten, without a release.
        // modified_ may stay true, which is why OK and Apply also test page_.
        if (hint == kHintPageGone) {
            page_ = nullptr;
            return;
        }
        setApplyEnabled(true);
        modified_ = true;
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || hint != UValue::kHintChanged || (studio_ && sender == studio_))
        return UModalDialog::update(sender, hint);
    const int32_t v = value->getValue();
    switch (value->getTag()) {
    case kOkTag:
        if (v == 0)
            return;
        // An untouched page gets no "Apply", so OK then just closes.
        if (page_ && modified_) {
            FMessage apply("Apply");
            page_->handleMessage(&apply);
        }
        close();
        return;
    case kCancelTag:
        if (v != 0)
            close();
        return;
    case kResetAllTag:
        if (v != 0 && studio_)
            withClosingAllowed([this] { studio_->resetDevices(); });
        return;
    case kApplyTag:
        if (v != 0 && page_) {
            FMessage apply("Apply");
            page_->handleMessage(&apply);
            // Cleared after the page has handled the message, so a change it reports while
            // applying does not leave Apply enabled.
            setApplyEnabled(false);
            modified_ = false;
        }
        return;
    case kResetTag:
        if (v != 0 && device_)
            withClosingAllowed([this] { device_->reset(0); });
        return;
    case kAddTag:
        if (v != 0)
            addChosenClass();
        return;
    case kRemoveTag:
        if (v != 0)
            removeSelected();
        return;
    case kDevicesTag:
        // A negative row means no selection: the last device stays shown and remembered.
        if (v >= 0) {
            gRememberedRow = v;
            showDevice(deviceOfRow(v));
        }
        return;
    case kClassesTag:
        if (v >= 0)
            classIndex_ = v;
        return;
    default:
        UModalDialog::update(sender, hint);
    }
}

// --- PStudio -------------------------------------------------------------------------------------

UWindow* PStudio::createWindow(int32_t kind)
{
    // Null is the answer both for a foreign window kind and while a setup dialog is open;
    // openSetupDialog() turns either into false.
    if (kind != kSetupWindowKind || PStudioSetupDialog::getOpenDialog())
        return nullptr;
    return new PStudioSetupDialog(this);
}

bool PStudio::openSetupDialog()
{
    UWindow* window = createWindow(kSetupWindowKind);
    auto* dialog = dynamic_cast<PStudioSetupDialog*>(window);
    if (!dialog)
        return false;
    // Blocks until the dialog is closed. The result true says that it ran, not that OK was chosen.
    dialog->runModal();
    dialog->release();
    return true;
}

void registerStudioSetupDialogClasses()
{
    // The class factory goes through the default constructor and so works on the global studio.
    registerClass<PStudioSetupDialog>(UModalDialog::classRecord(), &createDefaultInstance<PStudioSetupDialog>);
    // The row chosen last is the program's: each program's setup opens on its first row.
    static FInitializer start(
        [] {
            gRememberedRow = 0;
            return true;
        },
        "PStudioSetupDialog", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
