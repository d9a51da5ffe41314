/*
 * Builds the synchronization dialog in code and applies its choices on OK. The constructor reads
 * the "Transport" section and lays out the source, reader and clock frames in turn, each placed by
 * the finished size of those before it. Until OK the source is held in source_ and the clock ports
 * in chosen_, while the embedded reader view looks after its own choice. apply stores everything
 * first and then tells the clock generator and the transport device; Cancel just closes.
 */
#include "devices/midi/views/TSyncDialog.h"

#include <algorithm>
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
#include "ui/draw/UScheme.h"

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
// The order fits the button titles and sourceValues_. kAudioPositioning is left out: it can be
// read from the settings and stored again, but has no button.
constexpr int32_t kSourceTags[3] = {TSyncDialog::kNone, TSyncDialog::kMidiTimecode, TSyncDialog::kLink};
// The group sizes that are not the scheme's: the source buttons' width, the reader frame's
// least width (its menus' own), and the clock ports' rows shown without scrolling.
constexpr int32_t kRadioWidth = 180;
constexpr int32_t kMinReaderWidth = 230;
constexpr int32_t kSelectorRows = 8;
// A frame with its title in the top edge.
constexpr int32_t kGroupStyle = 3;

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
    // An empty or unknown name counts as no source. With kAudioPositioning stored, all three
    // buttons start off, and source_ keeps that choice through OK unless a button is picked.
    const char* source = storedText("TimecodeSource");
    source_ = std::strcmp(source, kReaderName) == 0            ? kMidiTimecode
              : std::strcmp(source, kAudioPositioningName) == 0 ? kAudioPositioning
              : std::strcmp(source, kLinkName) == 0             ? kLink
                                                                : kNone;
    // Any text other than kMasterName reads as no machine, and apply then stores it as "None".
    machine_ = std::strcmp(storedText("MachineControl"), kMasterName) == 0 ? kMmc : kNoMachine;

    UScheme standard;
    // The local standard scheme stands in when the dialog has none, so the pointer is good only
    // within this constructor.
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t m1 = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t row = scheme->getMetric(SchemeMetric::kRadioButtonHeight);

    // The source buttons, one below the other, in a frame sized to them.
    auto* sourceFrame = new UFrame(URect(m, m, m + 1, m + 1), kGroupStyle, sourceText.getText());
    // Room for three rows and two gaps of a quarter row. With a row of 16 the height is 56, and
    // the buttons start at 0, 20 and 40, the last ending exactly at 56.
    auto* radios = new URadioGroup(URect(m, m, m + kRadioWidth, m + 3 * row + 2 * (row / 4)));
    UTranslatedString* names[3] = {&noneText, &mtcText, &linkText};
    for (int32_t i = 0; i < 3; ++i) {
        auto* value = new UIntValue(0, 1);
        value->setValue(source_ == kSourceTags[i] ? 1 : 0);
        // The owner follows the initial value, so setting up the buttons does not run update.
        value->setOwner(this, kSourceTags[i]);
        sourceValues_[i] = value;
        const int32_t top = i * (row + row / 4);
        radios->addChild(new URadioButton(URect(0, top, kRadioWidth, top + row), value, names[i]->getText()));
    }
    sourceFrame->addChild(radios);
    sourceFrame->sizeToChildren(m, m);
    addChild(sourceFrame);

    // Beside it the reader's input menu, in a frame at least as wide as the clock ports'
    // list needs and as high as the source frame.
    PStudio* studio = PStudio::getStudio();
    // Read only after sizeToChildren, since the frame started one unit wide and high.
    const URect sources = sourceFrame->getFrame();
    auto* readerFrame =
        new UFrame(URect(sources.right + m, m, sources.right + m + kMinReaderWidth, sources.bottom), kGroupStyle,
                   mtcSettingsText.getText());
    // Without a studio, a reader device or a view from it, the frame stays empty at its least
    // width and readerView_ is null, which apply checks.
    if (PDevice* reader = studio ? studio->findDeviceByName(kReaderName) : nullptr)
        if ((readerView_ = reader->createView(101))) {
            URect at = readerView_->getFrame();
            at.moveTo(UPoint(0, m));
            readerView_->setFrame(at, false);
            readerFrame->addChild(readerView_);
            readerFrame->sizeToChildren(0, -1);
        }
    addChild(readerFrame);
    // Spans both frames, down to the lower bottom edge. The loop below then gives both that edge:
    // bottoms of 90 and 110 both become 110.
    const URect top(sources.left, sources.top, readerFrame->getFrame().right,
                    std::max(sources.bottom, readerFrame->getFrame().bottom));
    for (UView* frame : {static_cast<UView*>(sourceFrame), static_cast<UView*>(readerFrame)}) {
        URect f = frame->getFrame();
        f.bottom = top.bottom;
        frame->setFrame(f, false);
    }

    if (studio) {
        const int32_t count = studio->countPorts(true, "PMidiEvent", kPortFlags);
        // Ports are numbered from 1 up to and including the count. The count and the lookup must
        // use the same direction, type and flags, or the numbers would not match.
        for (int32_t i = 1; i <= count; ++i)
            if (PPort* port = studio->getPort(i, true, "PMidiEvent", kPortFlags))
                candidates_->add(port);
    }
    // The setting is a flat list of alternating device and port names. Testing i + 1 ignores an
    // unpaired last name: five entries are read as two pairs. A pair whose device or port is not
    // found is skipped.
    if (auto* pairs = dynamic_cast<CmContainer*>(FDefaultPool::getObject(kSection, "MCLSendPorts", "CmContainer", 0)))
        for (int32_t i = 0; studio && i + 1 < pairs->getCount(); i += 2) {
            auto* deviceName = dynamic_cast<CmString*>(pairs->at(i));
            auto* portName = dynamic_cast<CmString*>(pairs->at(i + 1));
            PDevice* device = deviceName ? studio->findDeviceByName(deviceName->text()) : nullptr;
            if (PPort* port = device && portName ? device->findInput(portName->text()) : nullptr)
                chosen_->add(port);
        }
    // Below both, as wide as they are together: the clock ports' list grows with its frame.
    auto* clockFrame = new UFrame(URect(m, top.bottom + m, top.right, top.bottom + m + 1), kGroupStyle, clockText.getText());
    const int32_t inner = clockFrame->getBounds().getWidth();
    // The selector works on the dialog's own lists, and apply later reads the result from chosen_.
    selector_ = new PMidiPortSelector(URect(m, m, inner - m, m + kSelectorRows * kRowHeight), 0, candidates_, chosen_);
    selector_->setRowHeight(kRowHeight);
    clockFrame->addChild(selector_);
    clockFrame->sizeToChildren(-1, m);
    selector_->setSizeMode(UView::kSizeModeMask);
    addChild(clockFrame);

    // The buttons' row below the groups.
    sizeToChildren(m, m1 + 2 * m);
    addHelpButton("syncdialog");
    addOkCancelButtons();
}

TSyncDialog::~TSyncDialog()
{
    for (UIntValue* value : sourceValues_)
        if (value) {
            // Others may still hold the value, and its changes must no longer reach this dialog.
            value->setOwner(nullptr, 0);
            value->release();
        }
    // The selector, a child, goes later without reading the lists.
    candidates_->removeAll();
    chosen_->removeAll();
    candidates_->release();
    chosen_->release();
}

// Gives null for a tag without a button, kAudioPositioning among them.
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
    // Only values are handled here; other senders go on to the base class.
    if (!value)
        return UModalDialog::update(sender, hint);
    switch (const int32_t tag = value->getTag()) {
    case kNone:
    case kMidiTimecode:
    case kLink:
        // A button being switched off also reports its tag. Only the one switched on may set
        // source_, or the old choice could overwrite the new one.
        if (value->getValue() != 0)
            source_ = tag;
        break;
    case kCancelTag:
        if (value->getValue() != 0)
            close();
        break;
    case kOkTag:
        if (value->getValue() != 0) {
            // Must come before close, as it reads the lists and the reader view that go with the
            // dialog.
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
    // Without the section nothing is stored and no device is told, though the dialog still closes.
    if (!FDefaultPool::getSection(kSection, 0, true))
        return;
    // The reader view is sent its own "Apply" before the dialog stores its settings and informs
    // the devices.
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
    // This list owns the strings created for it, unlike chosen_, which holds ports that belong to
    // their devices.
    pairs->setOwnershipMode(CmContainer::kModeOwned);
    for (int32_t i = 0; i < chosen_->getCount(); ++i) {
        auto* port = dynamic_cast<PPort*>(chosen_->at(i));
        PDevice* owner = port ? port->getOwner() : nullptr;
        // Both names are added or neither, which keeps the alternating order the constructor
        // reads. Two ports with owners give four strings.
        if (!owner)
            continue;
        pairs->add(new CmString(owner->FNode::getName().text()));
        pairs->add(new CmString(port->getName().text()));
    }
    FDefaultPool::setObject(kSection, "MCLSendPorts", pairs, 0);
    // The generator is reset only after the new port list is stored.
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
    // Drops the reference from creation once the modal run has ended.
    dialog->release();
}

// Registered without a factory, so unlike the metronome dialog it cannot be made by class name.
void registerSyncDialogClasses() { registerClass<TSyncDialog>(UModalDialog::classRecord(), nullptr); }

void installSyncDialog() { MModelServices::instance().openSyncSetup = &TSyncDialog::run; }

} // namespace lumetra
