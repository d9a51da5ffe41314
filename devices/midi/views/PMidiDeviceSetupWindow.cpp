#include "devices/midi/views/PMidiDeviceSetupWindow.h"

#include <algorithm>
#include <cstring>

#include "devices/core/PStudio.h"
#include "devices/ui/PPortValue.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/SettingsFile.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/devicemanager/PSoundScript.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UOptionMenu.h"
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

struct ButtonName {
    const char* name;
    int32_t tag;
};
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

// A setup file is outside input: it makes only the classes a device setup holds (checked
// by their bases before any factory runs).
class SetupClassFilter : public FClassFilter {
public:
    bool allows(const FClass& record) const override
    {
        for (const char* base : {"PMidiParameterDevice", "PMidiDeviceNode", "PPresetBank", "PMidiPreset", "MidiMessage",
                                 "MidiValue", "MidiMessageFilter"})
            if (record.inheritsFrom(base))
                return true;
        return false;
    }
};

const FFileType& setupFileType()
{
    static const FFileType type("Brevant XML File", "TEXT", "xml", "xml");
    return type;
}

// The path the user picks (the caller's), its folder remembered; none when cancelled.
FNPath* chooseSetupFile(bool save)
{
    FNPath start(kPathFolder);
    const bool remembered = start.loadDefault(kDefaultPathKey);
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    FPath* picked = save ? files.chooseSaveFileOfType(exportTitle.getText(), setupFileType(), remembered ? &start : nullptr,
                                                      nullptr, 0, 0)
                         : files.chooseFileOfType(importTitle.getText(), setupFileType(), remembered ? &start : nullptr,
                                                  nullptr, 0);
    auto* chosen = dynamic_cast<FNPath*>(picked);
    if (!chosen) {
        if (picked)
            picked->release();
        return nullptr;
    }
    FNPath folder(chosen->nativePath().c_str(), kPathFile);
    folder.ascend();
    folder.storeAsDefault(kDefaultPathKey);
    return chosen;
}

bool isView(const UIElement* element)
{
    return element && element->getKind() >= kSkinView && element->getKind() < kSkinKindCount;
}
} // namespace

PMidiDeviceSetupController::PMidiDeviceSetupController() : buttons_(std::size(kButtons), nullptr) {}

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
    if (deviceNameValue_)
        deviceNameValue_->release();
    for (UValue* value : buttons_)
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
}

UWindow* PMidiDeviceSetupController::open(PMidiDeviceManager&)
{
    if (!UIWizard::exists())
        return nullptr;
    auto* controller = new PMidiDeviceSetupController;
    UView* view = UIWizard::instance().createView(kTemplateName, controller);
    if (!view) {
        controller->release();
        return nullptr;
    }
    const int32_t width = view->getWidth(), height = view->getHeight();
    auto* window = new UDocWindow(URect(100, 100, 100 + width, 100 + height), 0xFF, windowTitle.getText());
    view->setFrame(URect(0, 0, width, height), false);
    window->addChild(view);
    window->setOwner(controller); // the window holds the controller from here on
    controller->release();
    controller->fillDeviceList();
    if (controller->deviceList_ && controller->deviceList_->getCount() > 0)
        controller->deviceList_->selectRow(0);
    return window;
}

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
                buttons_[i] = new UIntValue(0, 1);
                buttons_[i]->setOwner(this, kButtons[i].tag);
            }
            return buttons_[i];
        }
    return nullptr;
}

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
        outputMenu_->setEnabled(false);
        outputMenu_->retain();
        return outputMenu_;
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
            deviceList_->addItem(device ? device->getName().text() : "");
        }
    deviceList_->invalidateFrame();
}

void PMidiDeviceSetupController::selectDevice(int32_t row)
{
    PMidiDeviceManager* manager = PMidiDeviceManager::get();
    if (!manager || !deviceList_)
        return;
    if (deviceNameValue_ && row >= 0 && row < deviceList_->getCount())
        deviceNameValue_->setText(deviceList_->getItem(row).text());
    PMidiParameterDevice* device = manager->getDevice(row);
    if (device == currentDevice_)
        return;
    currentDevice_ = device;
    showBankAssignment();
    PMidiDeviceNode* root = device ? device->getPortLevelRoot() : nullptr;
    PPortValue* port = root ? root->getPortValue() : nullptr;
    if (outputMenu_) {
        outputMenu_->setValue(port);
        outputMenu_->setEnabled(port != nullptr);
        outputMenu_->invalidateFrame();
    }
}

// The channels' bank menus, one below the other, while the device has banks to choose.
void PMidiDeviceSetupController::showBankAssignment()
{
    if (!devicePane_)
        return;
    std::vector<UView*> old;
    devicePane_->getChildren(old);
    for (UView* child : old) {
        devicePane_->removeChild(child);
        child->release();
    }
    PMidiDeviceNode* root = currentDevice_ ? currentDevice_->getPortLevelRoot() : nullptr;
    if (root && currentDevice_->getBankCount() >= 2) {
        int32_t top = 0;
        for (int32_t i = 0; i < root->getChildCount(); ++i)
            if (auto* node = dynamic_cast<PMidiDeviceNode*>(root->getChild(i)))
                if (UView* view = node->createView(PMidiDeviceNode::kSetupPanelKind)) {
                    const int32_t height = view->getHeight();
                    view->setFrame(URect(0, top, view->getWidth(), top + height), false);
                    devicePane_->addChild(view);
                    top += height + 2;
                }
    }
    devicePane_->invalidateFrame();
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
        if (!value || value->getValue() == 0)
            return;
        if (value->getTag() == UModalDialog::kOkTag) {
            cancelled = false;
            dialog_->close();
        } else if (value->getTag() == UModalDialog::kCancelTag) {
            dialog_->close();
        }
    }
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
    dialog->setRunner(nullptr);
    for (int32_t row = 0; !runner.cancelled && row < rows->getCount(); ++row)
        if (rows->isRowSelected(row))
            selected.push_back(row);
    dialog->release();
    return !runner.cancelled;
}
} // namespace

bool PMidiDeviceSetupController::chooseScript(PSoundScript*& chosen)
{
    chosen = nullptr;
    PSoundScriptManager& manager = PSoundScriptManager::instance();
    manager.scan();
    // The top folder's scripts first, in the folder's order; the others by device name.
    std::vector<PSoundScript*> scripts, others;
    for (const auto& script : manager.getScripts())
        (script->getFlags() & PSoundScript::kInTopFolder ? scripts : others).push_back(script.get());
    std::stable_sort(others.begin(), others.end(), [](const PSoundScript* a, const PSoundScript* b) {
        return compareIgnoreCase(a->deviceName.text(), b->deviceName.text()) < 0;
    });
    scripts.insert(scripts.end(), others.begin(), others.end());

    std::vector<std::string> items = {defineNewText.getText()};
    for (PSoundScript* script : scripts) {
        std::string row = script->deviceName.text();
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
        manager->installScriptDevice(script, name.length() > 0 ? name.text() : nullptr);
    }
    fillDeviceList();
    if (deviceList_ && deviceList_->getCount() > 0) {
        deviceList_->deselectAll();
        deviceList_->selectRow(deviceList_->getCount() - 1);
    }
}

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
    deviceList_->setItemText(row, device->getName().text());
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
        selectDevice(value->getValue());
        renameSelected();
        return;
    case kAddDeviceTag:
        if (value->getValue() != 0) {
            value->setValue(0);
            addDevice();
        }
        return;
    case kRemoveDeviceTag:
        if (value->getValue() != 0) {
            value->setValue(0);
            if (PMidiDeviceManager* manager = PMidiDeviceManager::get(); manager && currentDevice_) {
                PMidiParameterDevice* gone = currentDevice_;
                currentDevice_ = nullptr;
                showBankAssignment();
                if (outputMenu_) {
                    outputMenu_->setValue(nullptr);
                    outputMenu_->setEnabled(false);
                }
                manager->removeDevice(gone);
                fillDeviceList();
            }
        }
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

bool PMidiDeviceSetupController::exportSetup(PMidiDeviceManager& manager, const std::string& path)
{
    FAttributes tree;
    if (!manager.saveAttributes(tree))
        return false;
    return saveSettingsFile(path, [&tree](FStream& stream) {
        FXmlArchive archive(&stream, true);
        return archive.writeElement(kSetupElement, tree);
    });
}

bool PMidiDeviceSetupController::beginImportSetup(PMidiDeviceManager& manager, const std::string& path,
                                                  std::vector<CmStr>& names)
{
    names.clear();
    bool found = false;
    loadSettingsFile(path, [&](FStream& stream) { return found = beginImportSetup(manager, stream, names); });
    return found;
}

bool PMidiDeviceSetupController::beginImportSetup(PMidiDeviceManager& manager, FStream& stream, std::vector<CmStr>& names)
{
    names.clear();
    // The objects read live as long as the archive: the import takes them meanwhile.
    FXmlArchive archive(&stream, false);
    static const SetupClassFilter filter;
    archive.setClassFilter(&filter);
    FAttributes tree;
    return archive.parseElement(kSetupElement, tree) && manager.beginImport(tree, names);
}

// "Import Midi Devices": the offered names sorted; each selected row, in row order, the
// index of a different offered device of that name. Empty when cancelled.
std::vector<int32_t> PMidiDeviceSetupController::chooseImported(const std::vector<CmStr>& names)
{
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
        if (!chosen.empty()) {
            manager->installImported(chosen);
            fillDeviceList();
        }
    }
    manager->endImport();
    path->release();
}

namespace {
UView* openSetupWindow(PMidiDeviceManager& manager) { return PMidiDeviceSetupController::open(manager); }
} // namespace

void registerMidiDeviceSetupWindowClasses()
{
    registerClass<PMidiDeviceSetupController>(FShared::classRecord(), &createDefaultInstance<PMidiDeviceSetupController>);
}

void installMidiDeviceSetupWindow() { PMidiDeviceManager::setPanelOpener(&openSetupWindow); }

} // namespace lumetra
