#include "devices/midi/views/TSyncDialog.h"

#include <cstring>

#include "devices/core/PDevice.h"
#include "devices/core/PPort.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PMidiPortSelector.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "model/MModelServices.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {
UTranslatedString titleText{"Synchronization Setup"};
UTranslatedString sourceText{"Timecode Source"};
UTranslatedString noneText{"None"};
UTranslatedString mtcText{"MIDI Timecode"};
UTranslatedString linkText{"Zov Skarn"};
UTranslatedString mtcSettingsText{"MIDI Timecode Settings"};
UTranslatedString clockText{"Send MIDI Clock"};

constexpr const char* kSection = "Transport";
constexpr const char* kReaderName = "MTC Reader";
constexpr const char* kAudioPositioningName = "DOR Uvevuviviz";
constexpr const char* kLinkName = "ZOV Skarn";
constexpr const char* kMasterName = "MMC Master";
constexpr const char* kClockGeneratorName = "MIDI Clock Generator";
constexpr int32_t kSourceTags[3] = {TSyncDialog::kNone, TSyncDialog::kMidiTimecode, TSyncDialog::kLink};

const char* storedText(const char* key)
{
    auto* text = dynamic_cast<CmString*>(FDefaultPool::getObject(kSection, key, "CmString", 0));
    return text ? text->text() : "";
}

void storeText(const char* key, const char* text) { FDefaultPool::setObject(kSection, key, new CmString(text), 0); }
} // namespace

TSyncDialog::TSyncDialog()
    : UModalDialog(URect(200, 200, 670, 520), kStyle, titleText.getText()), candidates_(new CmLinkedList),
      chosen_(new CmLinkedList)
{
    const char* source = storedText("TimecodeSource");
    source_ = std::strcmp(source, kReaderName) == 0            ? kMidiTimecode
              : std::strcmp(source, kAudioPositioningName) == 0 ? kAudioPositioning
              : std::strcmp(source, kLinkName) == 0             ? kLink
                                                                : kNone;
    machine_ = std::strcmp(storedText("MachineControl"), kMasterName) == 0 ? kMmc : kNoMachine;

    auto* sourceFrame = new UFrame(URect(10, 10, 220, 110), 0, sourceText.getText());
    auto* radios = new URadioGroup(URect(10, 20, 200, 90));
    UTranslatedString* names[3] = {&noneText, &mtcText, &linkText};
    for (int32_t i = 0; i < 3; ++i) {
        auto* value = new UIntValue(0, 1);
        value->setValue(source_ == kSourceTags[i] ? 1 : 0);
        value->setOwner(this, kSourceTags[i]);
        sourceValues_[i] = value;
        radios->addChild(new URadioButton(URect(0, i * 20, 180, i * 20 + 18), value, names[i]->getText()));
    }
    sourceFrame->addChild(radios);
    addChild(sourceFrame);

    PStudio* studio = PStudio::getStudio();
    auto* readerFrame = new UFrame(URect(230, 10, 460, 110), 0, mtcSettingsText.getText());
    if (PDevice* reader = studio ? studio->findDeviceByName(kReaderName) : nullptr)
        if ((readerView_ = reader->createView(101)))
            readerFrame->addChild(readerView_);
    addChild(readerFrame);

    if (studio) {
        const int32_t count = studio->countPorts(true, "PMidiEvent", kPortFlags);
        for (int32_t i = 1; i <= count; ++i)
            if (PPort* port = studio->getPort(i, true, "PMidiEvent", kPortFlags))
                candidates_->add(port);
    }
    if (auto* pairs = dynamic_cast<CmContainer*>(FDefaultPool::getObject(kSection, "MCLSendPorts", "CmContainer", 0)))
        for (int32_t i = 0; studio && i + 1 < pairs->getCount(); i += 2) {
            auto* deviceName = dynamic_cast<CmString*>(pairs->at(i));
            auto* portName = dynamic_cast<CmString*>(pairs->at(i + 1));
            PDevice* device = deviceName ? studio->findDeviceByName(deviceName->text()) : nullptr;
            if (PPort* port = device && portName ? device->findInput(portName->text()) : nullptr)
                chosen_->add(port);
        }
    auto* clockFrame = new UFrame(URect(10, 120, 460, 270), 0, clockText.getText());
    selector_ = new PMidiPortSelector(URect(10, 20, 440, 140), 0, candidates_, chosen_);
    selector_->setRowHeight(kRowHeight);
    clockFrame->addChild(selector_);
    addChild(clockFrame);

    addHelpButton("syncdialog");
    addOkCancelButtons();
}

TSyncDialog::~TSyncDialog()
{
    for (UIntValue* value : sourceValues_)
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
    // The selector, a child, goes later without reading the lists.
    candidates_->removeAll();
    chosen_->removeAll();
    candidates_->release();
    chosen_->release();
}

UIntValue* TSyncDialog::getSourceValue(int32_t tag) const
{
    for (int32_t i = 0; i < 3; ++i)
        if (kSourceTags[i] == tag)
            return sourceValues_[i];
    return nullptr;
}

void TSyncDialog::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return UModalDialog::update(sender, hint);
    switch (const int32_t tag = value->getTag()) {
    case kNone:
    case kMidiTimecode:
    case kLink:
        if (value->getValue() != 0)
            source_ = tag;
        break;
    case kCancelTag:
        if (value->getValue() != 0)
            close();
        break;
    case kOkTag:
        if (value->getValue() != 0) {
            apply();
            close();
        }
        break;
    default:
        break;
    }
}

void TSyncDialog::apply()
{
    if (!FDefaultPool::getSection(kSection, 0, true))
        return;
    if (readerView_) {
        auto* message = new FMessage("Apply");
        readerView_->handleMessage(message);
        message->release();
    }
    storeText("TimecodeSource", source_ == kMidiTimecode       ? kReaderName
                                : source_ == kAudioPositioning ? kAudioPositioningName
                                : source_ == kLink             ? kLinkName
                                                               : "None");
    storeText("MachineControl", machine_ == kMmc ? kMasterName : "None");
    auto* pairs = new CmLinkedList;
    pairs->setOwnershipMode(CmContainer::kModeOwned);
    for (int32_t i = 0; i < chosen_->getCount(); ++i) {
        auto* port = dynamic_cast<PPort*>(chosen_->at(i));
        PDevice* owner = port ? port->getOwner() : nullptr;
        if (!owner)
            continue;
        pairs->add(new CmString(owner->FNode::getName().text()));
        pairs->add(new CmString(port->getName().text()));
    }
    FDefaultPool::setObject(kSection, "MCLSendPorts", pairs, 0);
    if (PStudio* studio = PStudio::getStudio())
        if (PDevice* generator = studio->findDeviceByName(kClockGeneratorName))
            generator->reset(false);
    if (MTransportDeviceHook* device = MModelServices::instance().transportDevice)
        device->syncSetupChanged();
}

void TSyncDialog::run()
{
    auto* dialog = new TSyncDialog();
    dialog->runModal();
    dialog->release();
}

void registerSyncDialogClasses() { registerClass<TSyncDialog>(UModalDialog::classRecord(), nullptr); }

void installSyncDialog() { MModelServices::instance().openSyncSetup = &TSyncDialog::run; }

} // namespace lumetra
