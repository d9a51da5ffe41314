#pragma once
// The MIDI device setup window: the installed devices listed (a row's text edited in place
// renames its device), adding a device from a patch-name script or as an empty definition,
// removing one, the output port of the selected device and its channels' bank assignment.
// Laid out by the skin's "MidiDeviceManager"; the device manager opens it.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

class FStream;
class PMidiDeviceManager;
class PMidiParameterDevice;
class PSoundScript;
class UControl;
class URadioGroup;
class URect;
class UStringList;
class UStringValue;
class UValue;
class UView;
class UWindow;

class PMidiDeviceSetupController : public FShared, public UDescriptionClient, public UWindowOwner {
    LUMETRA_DECLARE_CLASS(PMidiDeviceSetupController, FShared)
public:
    static constexpr const char* kTemplateName = "MidiDeviceManager";
    // What the patch bank editor tells its window when a bank came or went.
    static constexpr const char* kBankCountChanged = "PresetBankCountChanged";
    // The patch bank editor of a device for a page of that size (the editors' layer
    // installs it); none without one.
    using PatchBankEditorMaker = UView* (*)(PMidiParameterDevice& device, const URect& bounds);
    static void setPatchBankEditorMaker(PatchBankEditorMaker maker);
    static constexpr int32_t kListStyle = 0x202701A;
    enum Tag : int32_t {
        kEditPatchesTag = 1000,
        kAddDeviceTag = 1001,
        kRemoveDeviceTag = 1002,
        kExportTag = 1003,
        kImportTag = 1004,
        kPatchBanksTag = 1005,
        kBankAssignmentTag = 1006,
        kListTag = 1007,
    };

    PMidiDeviceSetupController();
    ~PMidiDeviceSetupController() override;
    CmObject* clone() const override { return nullptr; }

    // The window over the manager's devices (the manager's opener); null when the skin has
    // no "MidiDeviceManager".
    static UWindow* open(PMidiDeviceManager& manager);

    UValue* getValue(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    void update(CmObject* sender, int32_t hint) override;

    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }
    CmObject* getObject() override { return this; }
    // "PresetBankCountChanged" rebuilds the page buttons.
    bool handleMessage(FMessage* message) override;
    // The window holds the controller.
    void addUse() override { retain(); }
    void removeUse() override { release(); }
    CmObject* getOwnerObject() override { return this; }
    int32_t handleOwnerMessage(FMessage* message) override { return handleMessage(message) ? 1 : 0; }

    PMidiParameterDevice* getCurrentDevice() const { return currentDevice_; }
    UStringList* getDeviceList() const { return deviceList_; }
    UControl* getOutputMenu() const { return outputMenu_; }
    URadioGroup* getPageSwitch() const { return pageSwitch_; }
    // The page shown: "Patch Banks" or "Bank Assignment"; null without a device.
    UView* getPatchBanksPage() const { return patchBanksPage_; }
    UView* getBankAssignmentPage() const { return bankAssignmentPage_; }
    // The page buttons' values by their tags (1005, 1006).
    UValue* getPageValue(int32_t tag) const;

    // One row per installed device, in the manager's order.
    void fillDeviceList();
    // The dialog "Add Midi Device" over the scripts of the patch-name folder: the script
    // chosen, none for "Define New..." or no row; false when cancelled.
    static bool chooseScript(PSoundScript*& chosen);

    // The setup file: an XML document of one element "MidiDevices" holding the manager's
    // "Devices". Written through a temporary file, so a failed store leaves an old file as
    // it was.
    static constexpr const char* kSetupElement = "MidiDevices";
    static bool exportSetup(PMidiDeviceManager& manager, const std::string& path);
    // Reads the file's devices into the manager's pending import (their names into
    // `names`); false for a file without a readable element or without any device. The
    // caller installs the ones chosen and ends the import.
    static bool beginImportSetup(PMidiDeviceManager& manager, const std::string& path, std::vector<CmStr>& names);
    static bool beginImportSetup(PMidiDeviceManager& manager, FStream& stream, std::vector<CmStr>& names);

    // "Import Midi Devices" over the offered names: the indexes chosen, none when cancelled.
    static std::vector<int32_t> chooseImported(const std::vector<CmStr>& names);

private:
    void exportChosen();
    void importChosen();
    void selectDevice(int32_t row);
    void updatePageButtons();
    void clearPageButtons();
    void showPage(int32_t tag, bool fill);
    void fillPatchBanksPage();
    void fillBankAssignmentPage();
    void removePages();
    void addDevice();
    void renameSelected();

    PMidiParameterDevice* currentDevice_ = nullptr; // not retained
    UStringList* deviceList_ = nullptr;             // retained
    UStringValue* deviceNameValue_ = nullptr;       // owned
    UControl* outputMenu_ = nullptr;                // retained
    UView* devicePane_ = nullptr;                   // retained
    std::vector<UValue*> buttons_;                  // owned
    URadioGroup* pageSwitch_ = nullptr;             // retained
    UValue* pageValues_[2] = {nullptr, nullptr};    // owned: "Patch Banks", "Bank Assignment"
    UView* patchBanksPage_ = nullptr;               // the device pane's child
    UView* bankAssignmentPage_ = nullptr;           // the device pane's child
    bool settingPages_ = false;                     // the buttons follow the code, not the user
};

void registerMidiDeviceSetupWindowClasses();
void installMidiDeviceSetupWindow();

} // namespace lumetra
