/*
 * Runs the window where MIDI devices are added, removed, renamed, exported and imported. The
 * skin's template asks the controller for values and custom views by name; the controls then
 * report back through update(), which picks the action by tag. The selected row sets
 * currentDevice_, from which the page buttons, the page and the output menu are derived, so it has
 * to change before they are refreshed. Export and import go through the device manager, with a
 * progress display counting the bytes.
 */
#include "devices/midi/views/PMidiDeviceSetupWindow.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "devices/core/PStudio.h"
#include "devices/ui/PPortValue.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/SettingsFile.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgramFileTypes.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/devicemanager/PSoundScript.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "persistence/streams/FStream.h"
#include "platform/dialogs/Progress.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UView.h"

namespace lumetra {

namespace {
UTranslatedString windowTitle{"MIDI Device Manager"};
UTranslatedString installedText{"Installed Devices"};
UTranslatedString addTitle{"Add Midi Device"};
UTranslatedString scriptsText{"Scripts"};
UTranslatedString defineNewText{"Define New..."};
UTranslatedString askNameTitle{"Type In Midi Device Name"};
UTranslatedString nameLabel{"Name"};
UTranslatedString patchBanksText{"Patch Banks"};
UTranslatedString bankAssignmentText{"Bank Assignment"};
constexpr int32_t kPageButtonWidth = 100;
// Null until setPatchBankEditorMaker() is called; the "Patch Banks" page stays empty until then.
// Every controller shares it.
PMidiDeviceSetupController::PatchBankEditorMaker gPatchBankEditorMaker = nullptr;

struct ButtonName {
    const char* name;
    int32_t tag;
};
// Ties the value names the skin asks for to the tags update() switches on. A position in this
// table is also the position in buttons_, which the constructor sizes to match.
constexpr ButtonName kButtons[] = {
    {"editPatches", PMidiDeviceSetupController::kEditPatchesTag},
    {"addDevice", PMidiDeviceSetupController::kAddDeviceTag},
    {"removeDevice", PMidiDeviceSetupController::kRemoveDeviceTag},
    {"exportSetup", PMidiDeviceSetupController::kExportTag},
    {"importSetup", PMidiDeviceSetupController::kImportTag},
};

UTranslatedString exportTitle{"Export Midi Device Setup"};
UTranslatedString importTitle{"Import Midi Device Setup"};
UTranslatedString importDialogTitle{"Import Midi Devices"};
UTranslatedString devicesText{"Devices"};
constexpr const char* kDefaultPathKey = "Midi Devices";

// "Brevant XML File", one of the program's types.
const FFileType& setupFileType() { return programFileType(FProgramType::kBrevantXml); }

// The path the user picks (the caller's), its folder remembered; none when cancelled.
FNPath* chooseSetupFile(bool save)
{
    FNPath start(kPathFolder);
    // With no folder remembered, the file dialogs get a null start folder and not an empty path.
    const bool remembered = start.loadDefault(kDefaultPathKey);
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    FPath* picked = save ? files.chooseSaveFileOfType(exportTitle.getText(), setupFileType(), remembered ? &start : nullptr,
                                                      nullptr, 0, 0)
                         : files.chooseFileOfType(importTitle.getText(), setupFileType(), remembered ? &start : nullptr,
                                                  nullptr, 0);
    auto* chosen = dynamic_cast<FNPath*>(picked);
    // Only an FNPath can be used further. A path of any other type is released and treated like a
    // cancelled dialog.
    if (!chosen) {
        if (picked)
            picked->release();
        return nullptr;
    }
    // Works on a copy, because ascend() turns the path into its folder and the caller still needs
    // the full file path.
    FNPath folder(chosen->nativePath().c_str(), kPathFile);
    folder.ascend();
    folder.storeAsDefault(kDefaultPathKey);
    return chosen;
}

bool isView(const UIElement* element)
{
    // The range includes kSkinView and excludes kSkinKindCount. createCustomView() relies on this
    // test before it casts the element to UIViewElement.
    return element && element->getKind() >= kSkinView && element->getKind() < kSkinKindCount;
}
} // namespace

PMidiDeviceSetupController::PMidiDeviceSetupController() : buttons_(std::size(kButtons), nullptr) {}

// Drops the controller's own reference to each view and value. Whatever reports to the controller
// loses its owner first, since another holder may keep it alive and it would then call update() on
// a destroyed object. The device name value has no owner, so a release is enough.
PMidiDeviceSetupController::~PMidiDeviceSetupController()
{
    if (deviceList_) {
        deviceList_->setSelectionOwner(nullptr, 0);
        deviceList_->release();
    }
    if (outputMenu_)
        outputMenu_->release();
    if (devicePane_)
        devicePane_->release();
    if (pageSwitch_)
        pageSwitch_->release();
    for (UValue*& value : pageValues_)
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
    if (deviceNameValue_)
        deviceNameValue_->release();
    for (UValue* value : buttons_)
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
}

// Makes the controller, lets the wizard build the view from the template, and wraps it in a
// window. Returns null when there is no wizard or the template gives no view. The manager argument
// is not read; the methods ask PMidiDeviceManager::get() each time.
UWindow* PMidiDeviceSetupController::open(PMidiDeviceManager&)
{
    if (!UIWizard::exists())
        return nullptr;
    auto* controller = new PMidiDeviceSetupController;
    UView* view = UIWizard::instance().createView(kTemplateName, controller);
    if (!view) {
        // No window holds the controller yet, so the reference from its creation is given back
        // here.
        controller->release();
        return nullptr;
    }
    const int32_t width = view->getWidth(), height = view->getHeight();
    auto* window = new UDocWindow(URect(100, 100, 100 + width, 100 + height), 0xFF, windowTitle.getText());
    view->setFrame(URect(0, 0, width, height), false);
    window->addChild(view);
    window->setOwner(controller); // the window holds the controller from here on
    controller->release();
    // The wizard has already called createCustomView(), so the list exists if the template has
    // one. Selecting the first row makes the window start with a device instead of empty panes.
    controller->fillDeviceList();
    if (controller->deviceList_ && controller->deviceList_->getCount() > 0)
        controller->deviceList_->selectRow(0);
    return window;
}

// Creates each value at the first request and returns the same object afterwards. The controller
// keeps its reference, so the result is borrowed. Unknown names give null.
UValue* PMidiDeviceSetupController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "deviceName") == 0) {
        if (!deviceNameValue_)
            deviceNameValue_ = new UStringValue("");
        return deviceNameValue_;
    }
    for (size_t i = 0; i < std::size(kButtons); ++i)
        if (std::strcmp(name, kButtons[i].name) == 0) {
            if (!buttons_[i]) {
                // Ranges from 0 to 1: a press sets 1, and update() puts it back to 0 before it
                // acts.
                buttons_[i] = new UIntValue(0, 1);
                buttons_[i]->setOwner(this, kButtons[i].tag);
            }
            return buttons_[i];
        }
    return nullptr;
}

// Makes the four views the template leaves to the controller. Each is made once: a second element
// of the same name gets null. The extra retain() gives the controller a reference of its own,
// which the destructor releases, beside the one that goes with the returned view.
UView* PMidiDeviceSetupController::createCustomView(UIElement* element, UIDescription*)
{
    if (!isView(element))
        return nullptr;
    const char* name = element->getName().text();
    const URect rect = getSkinViewRect(static_cast<UIViewElement*>(element));
    if (std::strcmp(name, "deviceList") == 0 && !deviceList_) {
        deviceList_ = new UStringList(rect, kListStyle, installedText.getText());
        deviceList_->setSelectionOwner(this, kListTag);
        deviceList_->retain(); // the controller's own
        return deviceList_;
    }
    if (std::strcmp(name, "output") == 0 && !outputMenu_) {
        // Framed at its skin size; a named menu would size itself to its text.
        outputMenu_ = new UOptionMenu(rect, UOptionMenu::kFramed | UOptionMenu::kFixedFrame, static_cast<UValue*>(nullptr),
                                      nullptr, 0);
        // Off until selectDevice() finds a device with a port value to show.
        outputMenu_->setEnabled(false);
        outputMenu_->retain();
        return outputMenu_;
    }
    if (std::strcmp(name, "viewControls") == 0 && !pageSwitch_) {
        pageSwitch_ = new URadioGroup(rect);
        pageSwitch_->retain();
        return pageSwitch_;
    }
    if (std::strcmp(name, "devicePane") == 0 && !devicePane_) {
        devicePane_ = new UView(rect, name);
        devicePane_->retain();
        return devicePane_;
    }
    return nullptr;
}

void PMidiDeviceSetupController::fillDeviceList()
{
    if (!deviceList_)
        return;
    deviceList_->removeAll();
    if (PMidiDeviceManager* manager = PMidiDeviceManager::get())
        for (int32_t i = 0; i < manager->getDeviceCount(); ++i) {
            PMidiParameterDevice* device = manager->getDevice(i);
            // A null device still gets a row with empty text. Row numbers therefore equal the
            // manager's device indices, which selectDevice() and renameSelected() depend on.
            deviceList_->addItem(device ? device->getName().text() : "");
        }
    deviceList_->invalidateFrame();
}

void PMidiDeviceSetupController::selectDevice(int32_t row)
{
    PMidiDeviceManager* manager = PMidiDeviceManager::get();
    if (!manager || !deviceList_)
        return;
    // Done before the test for an unchanged device, so the name follows the row's text even when
    // the same device stays selected.
    if (deviceNameValue_ && row >= 0 && row < deviceList_->getCount())
        deviceNameValue_->setText(deviceList_->getItem(row).text());
    PMidiParameterDevice* device = manager->getDevice(row);
    if (device == currentDevice_)
        return;
    // The calls below read currentDevice_, so it is set first. The buttons are updated while the
    // old page still exists: that page tells updatePageButtons() which button to leave on. Only
    // then are the old device's pages removed and a page for the new device filled.
    currentDevice_ = device;
    updatePageButtons();
    removePages();
    if (device) {
        const int32_t selected = pageSwitch_ ? pageSwitch_->getSelected() : 0;
        UControl* button = pageSwitch_ ? pageSwitch_->getButton(selected) : nullptr;
        // Keeps the kind of page the user was looking at when the device changes, and falls back
        // to "Patch Banks" if no button is selected.
        showPage(button ? button->getTag() : kPatchBanksTag, true);
    }
    // No device, or one without a port-level root, leaves the port null, which empties and
    // disables the menu.
    PMidiDeviceNode* root = device ? device->getPortLevelRoot() : nullptr;
    PPortValue* port = root ? root->getPortValue() : nullptr;
    if (outputMenu_) {
        outputMenu_->setValue(port);
        outputMenu_->setEnabled(port != nullptr);
        outputMenu_->invalidateFrame();
    }
}

void PMidiDeviceSetupController::setPatchBankEditorMaker(PatchBankEditorMaker maker) { gPatchBankEditorMaker = maker; }

UValue* PMidiDeviceSetupController::getPageValue(int32_t tag) const
{
    // Null for any other tag, and also while the button's value has not been made yet.
    return tag == kPatchBanksTag ? pageValues_[0] : tag == kBankAssignmentTag ? pageValues_[1] : nullptr;
}

void PMidiDeviceSetupController::clearPageButtons()
{
    if (!pageSwitch_)
        return;
    // Works on a copy of the child list, because removing a child changes the original. The
    // removed button is then released here.
    std::vector<UView*> old;
    pageSwitch_->getChildren(old);
    for (UView* child : old) {
        pageSwitch_->removeChild(child);
        child->release();
    }
}

// "Bank Assignment" only while the device has two banks or more, right-most; "Patch Banks"
// always, to its left. The page shown keeps its button on.
void PMidiDeviceSetupController::updatePageButtons()
{
    if (!pageSwitch_)
        return;
    // A device with 2 banks gets both buttons, one with 1 bank or none gets only "Patch Banks".
    const bool assignment = currentDevice_ && currentDevice_->getBankCount() > 1;
    const bool hadAssignment = pageSwitch_->getButton(1) != nullptr;
    const bool showingAssignment = bankAssignmentPage_ != nullptr;
    // Nothing to rebuild if the set of buttons stays the same. Going from 3 banks to 5 ends here;
    // going from 2 to 1 does not.
    if (currentDevice_ && pageSwitch_->getButton(0) && assignment == hadAssignment)
        return;
    // While settingPages_ is true, update() ignores the page values, so setting them below opens
    // no page. The former state is put back afterwards, not plain false, so that a caller's own
    // guard survives.
    const bool wasSetting = settingPages_;
    settingPages_ = true;
    clearPageButtons();
    if (!currentDevice_) {
        settingPages_ = wasSetting;
        pageSwitch_->invalidateFrame();
        return;
    }
    const URect bounds(0, 0, pageSwitch_->getWidth(), pageSwitch_->getHeight());
    int32_t right = bounds.right;
    std::vector<UView*> made;
    // Places the buttons from the right edge inwards. In a switch 300 wide, "Bank Assignment"
    // takes 200 to 300 and "Patch Banks" 100 to 200; without the first, "Patch Banks" takes 200 to
    // 300.
    for (int32_t tag : {kBankAssignmentTag, kPatchBanksTag}) {
        if (tag == kBankAssignmentTag && !assignment)
            continue;
        UValue*& value = pageValues_[tag == kPatchBanksTag ? 0 : 1];
        // The values outlive the buttons: they are made once and attached to each new set.
        if (!value) {
            value = new UIntValue(0, 1);
            value->setOwner(this, tag);
        }
        value->setValue(0);
        auto* button = new UTransparentButton(URect(right - kPageButtonWidth, 0, right, bounds.bottom),
                                              (tag == kPatchBanksTag ? patchBanksText : bankAssignmentText).getText(),
                                              USwitchBase::kSet);
        button->setValue(value);
        button->setTag(tag);
        made.push_back(button);
        right -= kPageButtonWidth;
    }
    // Left to right: "Patch Banks" is button 0.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        pageSwitch_->addChild(*it);
    const int32_t on = showingAssignment && assignment ? kBankAssignmentTag : kPatchBanksTag;
    getPageValue(on)->setValue(1);
    settingPages_ = wasSetting;
    pageSwitch_->invalidateFrame();
    // The bank count fell below two while the assignment page was open. Its button is gone, so the
    // page gives way to "Patch Banks".
    if (showingAssignment && !assignment)
        showPage(kPatchBanksTag, true);
}

void PMidiDeviceSetupController::removePages()
{
    // Both pointers end up null, which is how showPage() knows to create a page anew and update()
    // knows that none is shown.
    for (UView** page : {&patchBanksPage_, &bankAssignmentPage_})
        if (*page) {
            if (devicePane_)
                devicePane_->removeChild(*page);
            (*page)->release();
            *page = nullptr;
        }
    if (devicePane_)
        devicePane_->invalidateFrame();
}

// Keeps at most one page alive: the other one is removed and released before this one is made.
// With fill true an existing page is rebuilt, while a newly made page is filled in either case.
// Does nothing without a pane or a current device.
void PMidiDeviceSetupController::showPage(int32_t tag, bool fill)
{
    if (!devicePane_ || !currentDevice_)
        return;
    const bool banks = tag == kPatchBanksTag;
    UView*& page = banks ? patchBanksPage_ : bankAssignmentPage_;
    UView*& other = banks ? bankAssignmentPage_ : patchBanksPage_;
    if (other) {
        devicePane_->removeChild(other);
        other->release();
        other = nullptr;
    }
    if (!page) {
        page = new UView(URect(0, 0, devicePane_->getWidth(), devicePane_->getHeight()),
                         (banks ? patchBanksText : bankAssignmentText).getText());
        // Attached on all four sides, so the page follows the pane when that is resized.
        page->setSizeMode(int16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom));
        devicePane_->addChild(page);
        fill = true;
    }
    if (fill) {
        if (banks)
            fillPatchBanksPage();
        else
            fillBankAssignmentPage();
    }
    // Switches the button on when the page was opened by code and not by a press. The guard keeps
    // this from coming back through update() as a press.
    if (UValue* value = getPageValue(tag); value && value->getValue() == 0) {
        const bool wasSetting = settingPages_;
        settingPages_ = true;
        value->setValue(1);
        settingPages_ = wasSetting;
    }
    devicePane_->invalidateFrame();
}

namespace {
// Empties a page before it is filled again. As with the page buttons, the list is copied first and
// each removed child is released.
void removeChildren(UView* view)
{
    std::vector<UView*> old;
    view->getChildren(old);
    for (UView* child : old) {
        view->removeChild(child);
        child->release();
    }
}
} // namespace

void PMidiDeviceSetupController::fillPatchBanksPage()
{
    if (!patchBanksPage_)
        return;
    removeChildren(patchBanksPage_);
    if (!currentDevice_)
        return;
    // The editor gets the whole page as its frame. Without a maker, or if the maker returns null,
    // the page is left empty.
    if (gPatchBankEditorMaker)
        if (UView* view = gPatchBankEditorMaker(*currentDevice_,
                                                URect(0, 0, patchBanksPage_->getWidth(), patchBanksPage_->getHeight())))
            patchBanksPage_->addChild(view);
}

// The channels' bank menus, one below the other, while the device has banks to choose.
void PMidiDeviceSetupController::fillBankAssignmentPage()
{
    if (!bankAssignmentPage_)
        return;
    removeChildren(bankAssignmentPage_);
    PMidiDeviceNode* root = currentDevice_ ? currentDevice_->getPortLevelRoot() : nullptr;
    // With fewer than two banks there is nothing to assign, so the page stays empty after the old
    // menus are cleared.
    if (!root || currentDevice_->getBankCount() < 2)
        return;
    int32_t top = 0;
    for (int32_t i = 0; i < root->getChildCount(); ++i)
        if (auto* node = dynamic_cast<PMidiDeviceNode*>(root->getChild(i)))
            if (UView* view = node->createView(PMidiDeviceNode::kSetupPanelKind)) {
                // Each view keeps its size and goes 2 below the one before: heights of 20 give
                // tops of 0, 22 and 44. Children that are no device nodes or give no panel take up
                // no space.
                const int32_t height = view->getHeight();
                view->setFrame(URect(0, top, view->getWidth(), top + height), false);
                bankAssignmentPage_->addChild(view);
                top += height + 2;
            }
}

bool PMidiDeviceSetupController::handleMessage(FMessage* message)
{
    // The message says only that some count changed. The current device is looked at again, and
    // updatePageButtons() returns early if its buttons still fit.
    if (message && message->is(kBankCountChanged)) {
        updatePageButtons();
        return true;
    }
    return FShared::handleMessage(message);
}

namespace {
// Hears the dialog's buttons.
class ListDialogRunner : public CmObject {
public:
    explicit ListDialogRunner(UModalDialog* dialog) : dialog_(dialog) {}
    CmObject* clone() const override { return nullptr; }
    const char* getClassName() const override { return "ListDialogRunner"; }
    void update(CmObject* sender, int32_t) override
    {
        const auto* value = dynamic_cast<const UValue*>(sender);
        // A value that returns to 0 is a button let go, not a press.
        if (!value || value->getValue() == 0)
            return;
        if (value->getTag() == UModalDialog::kOkTag) {
            cancelled = false;
            dialog_->close();
        } else if (value->getTag() == UModalDialog::kCancelTag) {
            dialog_->close();
        }
    }
    // Starts as true and is cleared by OK alone, so a dialog closed in any other way counts as
    // cancelled.
    bool cancelled = true;

private:
    UModalDialog* dialog_;
};

// A dialog of 250 by 350 with a list of the rows above OK and Cancel: the rows selected at
// OK, in row order; false when cancelled.
bool runListDialog(const char* title, const char* listTitle, int32_t style, const std::vector<std::string>& items,
                   std::vector<int32_t>& selected)
{
    selected.clear();
    auto* dialog = new UModalDialog(URect(0, 0, 250, 350), 0, title);
    const int32_t margin = 10;
    auto* rows = new UStringList(URect(margin, margin, 250 - margin, 350 - 50), style, listTitle);
    for (const std::string& item : items)
        rows->addItem(item.c_str());
    dialog->addChild(rows);
    ListDialogRunner runner(dialog);
    dialog->setRunner(&runner);
    dialog->addOkCancelButtons();
    dialog->runModal();
    // The runner lives on this function's stack, so the dialog must let go of it before the
    // function returns.
    dialog->setRunner(nullptr);
    // The list belongs to the dialog, so the selection is read after the modal run but before the
    // dialog is released. A cancelled dialog skips the loop and leaves the result empty.
    for (int32_t row = 0; !runner.cancelled && row < rows->getCount(); ++row)
        if (rows->isRowSelected(row))
            selected.push_back(row);
    dialog->release();
    return !runner.cancelled;
}
} // namespace

// False means cancelled. True with a null script means "Define New..." or OK with nothing
// selected, and addDevice() then asks for a name. The pointer stays the script manager's property,
// so the caller must not free it.
bool PMidiDeviceSetupController::chooseScript(PSoundScript*& chosen)
{
    chosen = nullptr;
    PSoundScriptManager& manager = PSoundScriptManager::instance();
    manager.scan();
    // The top folder's scripts first, in the folder's order; the others by device name.
    std::vector<PSoundScript*> scripts, others;
    for (const auto& script : manager.getScripts())
        (script->getFlags() & PSoundScript::kInTopFolder ? scripts : others).push_back(script.get());
    // The stable sort leaves scripts with equal device names in the order the manager lists them.
    std::stable_sort(others.begin(), others.end(), [](const PSoundScript* a, const PSoundScript* b) {
        return compareIgnoreCase(a->deviceName.text(), b->deviceName.text()) < 0;
    });
    scripts.insert(scripts.end(), others.begin(), others.end());

    // The extra first row shifts the scripts by one: row 3 stands for scripts[2], hence the
    // subtraction when the choice is read.
    std::vector<std::string> items = {defineNewText.getText()};
    for (PSoundScript* script : scripts) {
        std::string row = script->deviceName.text();
        // Scripts outside the top folder show their manufacturer in brackets, which tells equal
        // device names apart.
        if (!(script->getFlags() & PSoundScript::kInTopFolder))
            row += std::string(" (") + script->deviceManufacturer.text() + ")";
        items.push_back(row);
    }
    std::vector<int32_t> selected;
    if (!runListDialog(addTitle.getText(), scriptsText.getText(), 0xA701A, items, selected))
        return false;
    if (!selected.empty() && selected.front() > 0)
        chosen = scripts[size_t(selected.front() - 1)];
    return true;
}

// Adds a device by one of two ways: an empty one under a typed name, or one from a script. A
// script in the top folder offers its device name for editing, and cancelling that stops the whole
// action. Other scripts are installed without a question.
void PMidiDeviceSetupController::addDevice()
{
    PMidiDeviceManager* manager = PMidiDeviceManager::get();
    PSoundScript* script = nullptr;
    if (!manager || !chooseScript(script))
        return;
    if (!script) {
        CmStr name;
        if (UCommonDialog::askText(askNameTitle.getText(), nameLabel.getText(), name) && name.length() > 0)
            manager->newEmptyDevice(name.text());
    } else {
        CmStr name;
        if (script->getFlags() & PSoundScript::kInTopFolder) {
            name = script->deviceName;
            if (!UCommonDialog::askText(askNameTitle.getText(), nameLabel.getText(), name))
                return;
        }
        // An empty name is passed as null, which covers both the scripts that ask for no name and
        // a name the user erased.
        manager->installScriptDevice(script, name.length() > 0 ? name.text() : nullptr);
    }
    fillDeviceList();
    if (deviceList_ && deviceList_->getCount() > 0) {
        deviceList_->deselectAll();
        // Selecting the last row relies on the manager listing its newest device at the end. The
        // old selection is cleared first so that only one row is selected.
        deviceList_->selectRow(deviceList_->getCount() - 1);
    }
}

// Runs at every report from the list, for a new selection as well as for an edited row. Comparing
// the row's text with the device's name tells the two apart: equal text means there is nothing to
// rename.
void PMidiDeviceSetupController::renameSelected()
{
    PMidiDeviceManager* manager = PMidiDeviceManager::get();
    PStudio* studio = PStudio::getStudio();
    if (!manager || !studio || !deviceList_)
        return;
    const int32_t row = deviceList_->getSelection();
    PMidiParameterDevice* device = manager->getDevice(row);
    if (!device)
        return;
    const CmStr text(deviceList_->getItem(row));
    if (text.length() == 0 || text.compare(device->getName()) == 0)
        return;
    studio->renameDevice(device, text.text());
    // The row takes the name the device has after the call, so list and device agree even if the
    // studio settled on a name other than the one typed.
    deviceList_->setItemText(row, device->getName().text());
    // The bank tree shows the device by its name.
    if (device == currentDevice_)
        fillPatchBanksPage();
}

void PMidiDeviceSetupController::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value) {
        FShared::update(sender, hint);
        return;
    }
    switch (value->getTag()) {
    case kListTag:
        // Selection comes first, so that currentDevice_ is already the row's device when a rename
        // decides whether to refill the bank page.
        selectDevice(value->getValue());
        renameSelected();
        return;
    case kAddDeviceTag:
        if (value->getValue() != 0) {
            // Reset before the dialog opens, so the next press is a change from 0 to 1 again. A
            // report of the 0 itself fails the test above and does nothing.
            value->setValue(0);
            addDevice();
        }
        return;
    case kRemoveDeviceTag:
        if (value->getValue() != 0) {
            value->setValue(0);
            if (PMidiDeviceManager* manager = PMidiDeviceManager::get(); manager && currentDevice_) {
                // Everything that shows the device is taken down before the manager removes it:
                // pages, page buttons and the output menu's port value. Clearing currentDevice_
                // first makes updatePageButtons() remove the buttons instead of building new ones.
                PMidiParameterDevice* gone = currentDevice_;
                currentDevice_ = nullptr;
                removePages();
                updatePageButtons();
                if (outputMenu_) {
                    outputMenu_->setValue(nullptr);
                    outputMenu_->setEnabled(false);
                }
                manager->removeDevice(gone);
                fillDeviceList();
            }
        }
        return;
    case kPatchBanksTag:
    case kBankAssignmentTag:
        // A button pressed shows its page once; the page shown already stays as it is.
        if (!settingPages_ && value->getValue() != 0 && currentDevice_ &&
            !(value->getTag() == kPatchBanksTag ? patchBanksPage_ : bankAssignmentPage_))
            showPage(value->getTag(), true);
        return;
    case kExportTag:
    case kImportTag:
        if (value->getValue() != 0) {
            value->setValue(0);
            if (value->getTag() == kExportTag)
                exportChosen();
            else
                importChosen();
        }
        return;
    default:
        return;
    }
}

namespace {
UTranslatedString writingTitle{"Writing Midi Devices"};
UTranslatedString readingTitle{"Reading Midi Devices"};

// A progress display over one file: its name, and the share of its bytes passed so far.
class FileProgress {
public:
    // The display opens here and closes in the destructor, so every way out of an export or import
    // ends it. Copying is ruled out because a copy would end it a second time.
    FileProgress(const char* title, const std::string& path, int64_t total) : total_(total)
    {
        dialogs::ProgressRequest request;
        request.title = title;
        dialogs::progressBackend().begin(request);
        dialogs::progressBackend().setText(std::filesystem::path(path).filename().string());
    }
    FileProgress(const FileProgress&) = delete;
    FileProgress& operator=(const FileProgress&) = delete;
    ~FileProgress() { dialogs::progressBackend().end(); }
    void passed(int64_t bytes)
    {
        // Zero or negative results, such as a failed read, add nothing.
        done_ += bytes > 0 ? bytes : 0;
        // A total of 0 means the size is unknown: no share is shown and the division is avoided.
        // With 250 of 1000 bytes passed, the fraction is 0.25.
        if (total_ > 0)
            dialogs::progressBackend().setFraction(double(done_) / double(total_));
    }

private:
    int64_t total_;
    int64_t done_ = 0;
};

// The file's stream, counted for the progress display as its bytes pass.
class CountedStream : public FStream {
public:
    // Holds plain references, so the inner stream and the progress display must both outlive this
    // object.
    CountedStream(FStream& inner, FileProgress& progress) : inner_(inner), progress_(progress) {}
    const char* getClassName() const override { return "CountedStream"; }
    int64_t read(void* buffer, int64_t count) override { return counted(inner_.read(buffer, count)); }
    int64_t write(const void* buffer, int64_t count) override { return counted(inner_.write(buffer, count)); }
    int64_t seek(int64_t offset, int32_t mode) override { return inner_.seek(offset, mode); }
    int64_t tell() override { return inner_.tell(); }
    void rewind() override { inner_.rewind(); }
    void flush() override { inner_.flush(); }

private:
    int64_t counted(int64_t bytes)
    {
        // Counts the bytes really passed, not those asked for, and returns the result unchanged so
        // that the archive still sees short or failed transfers.
        progress_.passed(bytes);
        return bytes;
    }
    FStream& inner_;
    FileProgress& progress_;
};
} // namespace

bool PMidiDeviceSetupController::exportSetup(PMidiDeviceManager& manager, const std::string& path)
{
    // The devices are gathered into memory before the target file is touched. If that fails,
    // nothing has been written.
    FAttributes tree;
    if (!manager.saveAttributes(tree))
        return false;
    // Written once into a counter first: the display's total.
    FStreamCounter counter;
    {
        // The inner block ends the archive before the counter's size is read for the total.
        FXmlArchive archive(&counter, true);
        if (!archive.writeElement(kSetupElement, tree))
            return false;
    }
    FileProgress progress(writingTitle.getText(), path, counter.getSize());
    // Writes the same tree a second time, now into the file, so the bytes passed can be measured
    // against the total just counted. The result is that of saveSettingsFile().
    return saveSettingsFile(path, [&](FStream& stream) {
        CountedStream counted(stream, progress);
        FXmlArchive archive(&counted, true);
        return archive.writeElement(kSetupElement, tree);
    });
}

bool PMidiDeviceSetupController::beginImportSetup(PMidiDeviceManager& manager, const std::string& path,
                                                  std::vector<CmStr>& names)
{
    names.clear();
    bool found = false;
    std::error_code failed;
    // The form with an error code does not throw. If the size cannot be read, the total becomes 0
    // and the display runs without a fraction.
    const auto size = std::filesystem::file_size(path, failed);
    FileProgress progress(readingTitle.getText(), path, failed ? 0 : int64_t(size));
    // The answer travels in found, set inside the callback. It stays false if the callback is
    // never run, for instance when the file cannot be opened.
    loadSettingsFile(path, [&](FStream& stream) {
        CountedStream counted(stream, progress);
        return found = beginImportSetup(manager, counted, names);
    });
    return found;
}

bool PMidiDeviceSetupController::beginImportSetup(PMidiDeviceManager& manager, FStream& stream, std::vector<CmStr>& names)
{
    // The manager keeps what it has read between the steps of an import, and the names are its
    // offer. Callers follow with installImported() for the chosen indices and then endImport().
    return manager.beginImport(stream, names);
}

// "Import Midi Devices": the offered names sorted; each selected row, in row order, the
// index of a different offered device of that name. Empty when cancelled.
std::vector<int32_t> PMidiDeviceSetupController::chooseImported(const std::vector<CmStr>& names)
{
    // Sorts indices instead of names, so a row leads back to the offered device. Names C, A, B
    // give the order 1, 2, 0; selecting rows 0 and 2 returns 1 and 0. Equal names keep their
    // offered order and their separate indices.
    std::vector<int32_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int32_t(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return names[size_t(a)].compare(names[size_t(b)]) < 0; });
    std::vector<std::string> items;
    for (int32_t index : order)
        items.push_back(names[size_t(index)].text());
    std::vector<int32_t> rows, chosen;
    runListDialog(importDialogTitle.getText(), devicesText.getText(), 0xA501A, items, rows);
    for (int32_t row : rows)
        chosen.push_back(order[size_t(row)]);
    return chosen;
}

void PMidiDeviceSetupController::exportChosen()
{
    PMidiDeviceManager* manager = PMidiDeviceManager::get();
    // Without a manager the file dialog is not opened at all. The path returned belongs to this
    // method, which releases it at the end.
    FNPath* path = manager ? chooseSetupFile(true) : nullptr;
    if (!path)
        return;
    exportSetup(*manager, path->nativePath());
    path->release();
}

void PMidiDeviceSetupController::importChosen()
{
    PMidiDeviceManager* manager = PMidiDeviceManager::get();
    FNPath* path = manager ? chooseSetupFile(false) : nullptr;
    if (!path)
        return;
    std::vector<CmStr> names;
    if (beginImportSetup(*manager, path->nativePath(), names)) {
        const std::vector<int32_t> chosen = chooseImported(names);
        // A cancelled dialog and an OK with nothing selected both give an empty list, and the
        // devices stay as they are.
        if (!chosen.empty()) {
            manager->installImported(chosen);
            fillDeviceList();
        }
    }
    // Called after a failed read and a cancelled choice as well as after an install, so the
    // manager does not hold on to a half-done import.
    manager->endImport();
    path->release();
}

namespace {
// Returns the window as a plain view, in the form the manager's panel opener takes.
UView* openSetupWindow(PMidiDeviceManager& manager) { return PMidiDeviceSetupController::open(manager); }
} // namespace

void registerMidiDeviceSetupWindowClasses()
{
    registerClass<PMidiDeviceSetupController>(FShared::classRecord(), &createDefaultInstance<PMidiDeviceSetupController>);
}

// From here on the manager opens this window through the stored pointer and needs no knowledge of
// the controller.
void installMidiDeviceSetupWindow() { PMidiDeviceManager::setPanelOpener(&openSetupWindow); }

} // namespace lumetra
