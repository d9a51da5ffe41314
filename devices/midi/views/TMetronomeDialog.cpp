/*
 * Answers a skin's controls with values made on demand, follows their changes by tag, and writes
 * them to the studio's defaults on OK. A row of kEntries gives each value its setting, kind and
 * tag; findValue makes the value through makeValue and keeps it in values_ under the row's index,
 * and update receives its changes. A slot stays null until its control asks for it, so the code
 * that reads values_ has to allow for null. The MIDI output is chosen on a placeholder port, and
 * the choice is held as two names until saveSettings stores them.
 */
#include "devices/midi/views/TMetronomeDialog.h"

#include <cstring>
#include <memory>

#include "audio/files/streams/AudioFile.h"
#include "devices/audio/AEngineInterface.h"
#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/midi/TMetronome.h"
#include "devices/ui/PPortValue.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/setup/PMidiValues.h"
#include "model/MModelServices.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "transport/values/TTempoValue.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {
UTranslatedString titleText{"Metronome Setup"};
UTranslatedString chooseText{"Choose Metronome Sound"};

constexpr const char* kMediaPathKey = "Media Path";
constexpr double kPreviewLength = 0.125;

// The kind picks the class of value makeValue creates and the way saveSettings turns it back into
// a setting. The static casts in saveSettings rely on that pairing, so change both switches
// together.
enum class Kind { kOnOff, kInt, kChannel, kNote, kVelocity, kSound, kButton, kUseMaster, kSignature, kOutput };

struct Entry {
    const char* name;
    const char* key; // the setting; for signatures the key's stem ("N", "D" follow)
    Kind kind;
    // Used when nothing is stored, and given in the setting's own units: channel 9 here is shown
    // as 10. For signatures it is the numerator only.
    int32_t initial;
    int32_t tag; // 0: no owner
    // Read only for plain integers, channels and notes; the other kinds ignore the range.
    int32_t min, max;
};

// In the order OK stores them; the buttons and the output last, since they store nothing.
constexpr Entry kEntries[TMetronomeDialog::kValueCount] = {
    {"midiClick", "MidiClick", Kind::kOnOff, 1, TMetronomeDialog::kMidiClickTag, 0, 1},
    {"channel", "Channel", Kind::kChannel, 9, TMetronomeDialog::kChannelTag, 1, 16},
    {"highNote", "HighNote", Kind::kNote, 60, TMetronomeDialog::kHighNoteTag, 0, 127},
    {"highVel", "HighVelocity", Kind::kVelocity, 100, TMetronomeDialog::kHighVelocityTag, 0, 127},
    {"lowNote", "LowNote", Kind::kNote, 60, TMetronomeDialog::kLowNoteTag, 0, 127},
    {"lowVel", "LowVelocity", Kind::kVelocity, 80, TMetronomeDialog::kLowVelocityTag, 0, 127},
    {"audioClick", "AudioClick", Kind::kOnOff, 1, TMetronomeDialog::kAudioClickTag, 0, 1},
    {"beep", "Beep", Kind::kOnOff, 1, TMetronomeDialog::kBeepTag, 0, 1},
    {"beepVolume", "BeepVolume", Kind::kInt, 16383, TMetronomeDialog::kBeepVolumeTag, 0, 32767},
    {"custom", "CustomClick", Kind::kOnOff, 0, TMetronomeDialog::kCustomTag, 0, 1},
    {"highSound", "HighSound", Kind::kSound, 0, 0, 0, 0},
    {"highSoundVol", "HighSoundVolume", Kind::kInt, 16383, TMetronomeDialog::kHighSoundVolumeTag, 0, 32767},
    {"lowSound", "LowSound", Kind::kSound, 0, 0, 0, 0},
    {"lowSoundVol", "LowSoundVolume", Kind::kInt, 16383, TMetronomeDialog::kLowSoundVolumeTag, 0, 32767},
    {"precount", "Precount", Kind::kOnOff, 1, TMetronomeDialog::kPrecountTag, 0, 1},
    {"precountBars", "PrecountBars", Kind::kInt, 2, 0, 1, 16},
    {"useMaster", "UseSignature", Kind::kUseMaster, 0, TMetronomeDialog::kUseMasterTag, 0, 1},
    {"useSignature", "UseSignature", Kind::kOnOff, 0, TMetronomeDialog::kUseSignatureTag, 0, 1},
    {"signature", "Signature", Kind::kSignature, 4, 0, 0, 0},
    {"useCountBase", "UseCountBase", Kind::kOnOff, 0, 0, 0, 1},
    {"countBase", "CountBase", Kind::kSignature, 1, 0, 0, 0},
    {"inPlay", "InPlay", Kind::kOnOff, 1, 0, 0, 1},
    {"inRecord", "InRecord", Kind::kOnOff, 1, 0, 0, 1},
    {"highBrowse", nullptr, Kind::kButton, 0, TMetronomeDialog::kHighBrowseTag, 0, 1},
    {"lowBrowse", nullptr, Kind::kButton, 0, TMetronomeDialog::kLowBrowseTag, 0, 1},
    {"midiOutput", nullptr, Kind::kOutput, 0, TMetronomeDialog::kOutputTag, 0, 0},
};
// These numbers repeat row positions in kEntries: rows 0 to 15 are stored first, 16 and 17 share
// one setting, 18 to 22 follow, and 23 to 25 are not stored by row. Adding or moving a row means
// adjusting them.
constexpr int32_t kStoredInSettingsOrder = 16; // entries stored before "UseSignature"
constexpr int32_t kUseMasterIndex = 16;
constexpr int32_t kUseSignatureIndex = 17;
constexpr int32_t kLaterStored = 18; // from here to the buttons: after "UseSignature"
constexpr int32_t kButtonsIndex = 23;

// The result indexes kEntries and values_ alike. Null and unknown names give -1, which callers
// with a name from outside must check before using it.
int32_t indexOf(const char* name)
{
    if (name)
        for (int32_t i = 0; i < TMetronomeDialog::kValueCount; ++i)
            if (std::strcmp(kEntries[i].name, name) == 0)
                return i;
    return -1;
}

std::string key(const char* stem, const char* suffix) { return std::string(stem) + suffix; }

int32_t storedInt(const char* section, const char* key, int32_t fallback)
{
    // Set beforehand, so that without a studio the fallback is what comes back.
    int32_t value = fallback;
    if (PStudio* studio = PStudio::getStudio())
        studio->getDefaultValue(section, key, value);
    return value;
}

// No studio, no entry and an entry of another class all read as an empty string, so callers can
// pass the result on without a null check.
const char* storedText(const char* section, const char* key)
{
    PStudio* studio = PStudio::getStudio();
    CmObject* object = studio ? studio->getDefaultObject(section, key) : nullptr;
    return object && object->isA("CmString") ? static_cast<CmString*>(object)->text() : "";
}

void storeInt(const char* section, const char* key, int32_t value)
{
    if (PStudio* studio = PStudio::getStudio())
        studio->setDefaultValue(section, key, value);
}

void storeText(const char* section, const char* key, const char* text)
{
    if (PStudio* studio = PStudio::getStudio())
        studio->setDefaultObject(section, key, new CmString(text));
}

bool isOn(const UValue* value) { return value && value->getValue() != 0; }
} // namespace

TMetronomeDialog::TMetronomeDialog() : UDialogController(kTemplateName), metronome_(TMetronome::getMetronome())
{
    // The settings section carries the metronome's current name. Without a metronome the fixed
    // device name is used, so settings can still be read and stored.
    section_ = metronome_ ? metronome_->FNode::getName().text() : TMetronome::kDeviceName;
}

TMetronomeDialog::~TMetronomeDialog()
{
    if (placeholder_)
        placeholder_->disconnectAll();
    for (UValue*& value : values_)
        if (value) {
            // Someone else may still hold a reference to the value. Clearing the owner first keeps
            // a late change from calling update on a dialog that is gone.
            value->setOwner(nullptr, 0);
            value->release();
            value = nullptr;
        }
    // Released after the values, because the output value was created over this port.
    if (placeholder_)
        placeholder_->release();
}

UValue* TMetronomeDialog::peekValue(const char* name) const
{
    const int32_t index = indexOf(name);
    return index < 0 ? nullptr : values_[index];
}

UValue* TMetronomeDialog::findValue(const char* name, uint32_t)
{
    // These two belong to the transport device, so they are neither kept in values_ nor released
    // by the dialog. The second letter tells them apart: 'r' in "preroll", 'o' in "postroll".
    if (name && (std::strcmp(name, "preroll") == 0 || std::strcmp(name, "postroll") == 0)) {
        MTransportDeviceHook* device = MModelServices::instance().transportDevice;
        return device ? device->getRollValue(name[1] == 'r' ? kPreRollTag : kPostRollTag) : nullptr;
    }
    const int32_t index = indexOf(name);
    if (index < 0)
        return nullptr;
    // Each value is made once, and later requests get the same object. If no output value could be
    // made for lack of a studio, the slot stays null and the next request tries again.
    if (!values_[index])
        values_[index] = makeValue(index);
    return values_[index];
}

UValue* TMetronomeDialog::makeValue(int32_t index)
{
    const Entry& entry = kEntries[index];
    const char* section = section_.text();
    UValue* value = nullptr;
    switch (entry.kind) {
    case Kind::kOutput:
        // Returns directly because makeOutputValue sets the owner and tag itself.
        return makeOutputValue();
    case Kind::kOnOff:
    case Kind::kButton:
        value = new UValue();
        value->setValue(entry.key ? storedInt(section, entry.key, entry.initial) : 0);
        break;
    case Kind::kUseMaster:
        value = new UValue();
        // Shares "UseSignature" with the next row but shows it reversed: a stored 0 turns this
        // value on and "useSignature" off, a stored 1 does the opposite. With nothing stored, this
        // one is on.
        value->setValue(storedInt(section, entry.key, 0) != 0 ? 0 : 1);
        break;
    case Kind::kInt:
        value = new UIntValue(entry.min, entry.max);
        value->setValue(storedInt(section, entry.key, entry.initial));
        break;
    case Kind::kChannel:
        value = new UIntValue(entry.min, entry.max);
        // The setting counts channels from 0, the control from 1: stored 9 is shown as 10.
        // saveSettings and preview subtract the 1 again.
        value->setValue(storedInt(section, entry.key, entry.initial) + 1);
        break;
    case Kind::kNote:
        value = new PMidiNoteValue(entry.min, entry.max);
        value->setValue(storedInt(section, entry.key, entry.initial));
        break;
    case Kind::kVelocity:
        value = new PVelocityValue(entry.initial);
        value->setValue(storedInt(section, entry.key, entry.initial));
        break;
    case Kind::kSound: {
        auto* text = new UStringValue(storedText(section, entry.key));
        text->setEnabled(false);
        value = text;
        break;
    }
    case Kind::kSignature: {
        auto* signature = new TSignatureValue();
        // A signature takes two settings, such as "SignatureN" and "SignatureD". The denominator
        // falls back to 4 for both rows, so with nothing stored "signature" is 4/4 and "countBase"
        // is 1/4.
        signature->setFraction(storedInt(section, key(entry.key, "N").c_str(), entry.initial),
                               storedInt(section, key(entry.key, "D").c_str(), 4));
        value = signature;
        break;
    }
    }
    // Done only after the initial value is set, so that filling in a note or velocity cannot reach
    // update and sound a preview.
    if (entry.tag != 0)
        value->setOwner(this, entry.tag);
    return value;
}

UValue* TMetronomeDialog::makeOutputValue()
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return nullptr;
    // A port of no device that stands for the metronome's output while the user chooses.
    placeholder_ = new PMidiOutput(nullptr, "Fake");
    // Starts the placeholder on the stored destination. If the device or its port can no longer be
    // found, the placeholder stays unconnected.
    if (PDevice* device = studio->findDeviceByName(storedText(section_.text(), "OutputDevice")))
        if (PPort* input = device->findInput(storedText(section_.text(), "OutputPort")))
            placeholder_->connect(input);
    PPortValue* value = studio->createPortValue(placeholder_, "PMidiEvent", kOutputFlags);
    value->setOwner(this, kOutputTag);
    // Called by hand to fill outputDevice_ and outputPort_ from the starting connection, so that
    // an OK without any change of the menu stores the same destination again.
    outputChosen(value);
    return value;
}

// Records the choice twice: as names for saveSettings and as the placeholder's connection for the
// menu. A port without a device counts as not connected, because the setting needs a device name.
// placeholder_ must already exist.
void TMetronomeDialog::outputChosen(UValue* value)
{
    auto* ports = dynamic_cast<PPortValue*>(value);
    // Asked before disconnecting: the value follows the placeholder's connection.
    PPort* port = ports ? ports->getSelectedPort() : nullptr;
    PDevice* device = port ? port->getOwner() : nullptr;
    placeholder_->disconnectAll();
    if (device) {
        outputPort_ = port->getName().text();
        outputDevice_ = device->FNode::getName().text();
        placeholder_->connect(port);
    } else {
        outputPort_ = kNotConnected;
        outputDevice_ = kNotConnected;
    }
}

int32_t TMetronomeDialog::intOf(const char* name, int32_t fallback) const
{
    const UValue* value = peekValue(name);
    return value ? value->getValue() : fallback;
}

// Plays one click with the values as edited, falling back to the stored setting for a control that
// was never asked for. It goes to the metronome's real output 0, not to the output being chosen in
// the dialog.
void TMetronomeDialog::preview(bool accent)
{
    PPort* output = metronome_ ? metronome_->getOutput(0) : nullptr;
    if (!output)
        return;
    const char* section = section_.text();
    // Both sources are brought to the shown range 1 to 16 before the final subtraction: a stored 9
    // becomes 10 and then 9 again, just like an edited 10.
    const int32_t channel = intOf("channel", storedInt(section, "Channel", 9) + 1) - 1;
    const int32_t note =
        accent ? intOf("highNote", storedInt(section, "HighNote", 60)) : intOf("lowNote", storedInt(section, "LowNote", 60));
    const int32_t velocity = accent ? intOf("highVel", storedInt(section, "HighVelocity", 100))
                                    : intOf("lowVel", storedInt(section, "LowVelocity", 80));
    // A channel message keeps to its ranges: channel 0-15, data 0-127.
    auto* event = new PMidiEvent(uint8_t(0x90 | (channel & 0x0F)), uint8_t(note & 0x7F), uint8_t(velocity & 0x7F));
    // The event carries its length, as no separate note-off is sent here.
    event->setLength(kPreviewLength);
    output->sendEvent(event);
    // Gives up only the reference held here since the event was created.
    event->release();
}

// Lets the user pick a sound file and puts its full path into the high or low sound value. The
// path becomes a setting only when saveSettings runs.
void TMetronomeDialog::chooseSound(bool high)
{
    FNPath start(kPathFolder);
    start.loadDefault(kMediaPathKey);
    // The list borrows the types; the dialog leaves it without ownership.
    std::vector<FFileType> offered;
    for (int32_t i = 0; const FFileType* type = AudioFile::getHandlerFileType(i); ++i)
        offered.push_back(*type);
    CmLinkedList types;
    types.setOwnershipMode(CmContainer::kModeNone);
    // Pointers are taken only once the vector is complete, since a further push_back could move
    // its elements and leave earlier pointers dangling.
    for (FFileType& type : offered)
        types.add(&type);
    FPath* chosen =
        FNFileSystem::getNativeFileSystem().chooseFile(chooseText.getText(), &types, 0, &start, nullptr, 0, 0);
    // A null result means nothing was chosen, and the current sound stays.
    if (!chosen)
        return;
    // Only a native path of exactly that class is remembered as the folder to start from.
    if (std::strcmp(chosen->getClassName(), "FNPath") == 0)
        static_cast<FNPath*>(chosen)->storeAsDefault(kMediaPathKey);
    CmStr full;
    // Both names must remain in kEntries, as the index is used unchecked. When no control has
    // asked for the value, the cast gives null and the path is dropped.
    if (auto* sound = dynamic_cast<UStringValue*>(values_[indexOf(high ? "highSound" : "lowSound")]);
        sound && chosen->getFullPath(full))
        sound->setText(full.text());
    chosen->release();
}

void TMetronomeDialog::update(CmObject* sender, int32_t)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return;
    const int32_t v = value->getValue();
    switch (value->getTag()) {
    case kOkTag:
        if (v != 0) {
            // Saving comes before closing because it reads the values, which the dialog's
            // destructor releases.
            saveSettings();
            closeDialog();
        }
        break;
    case kCancelTag:
        if (v != 0)
            closeDialog();
        break;
    case kOutputTag:
        // outputChosen uses the placeholder without checking it, so the check belongs here.
        if (placeholder_)
            outputChosen(value);
        break;
    case kHighNoteTag:
    case kHighVelocityTag:
    // The channel applies to both clicks; the accented one is played as its sample.
    case kChannelTag:
        preview(true);
        break;
    case kLowNoteTag:
    case kLowVelocityTag:
        preview(false);
        break;
    case kBeepVolumeTag:
        AEngineInterface::instance()->engineSetClickLevel(v);
        break;
    case kHighBrowseTag:
    case kLowBrowseTag:
        chooseSound(value->getTag() == kHighBrowseTag);
        break;
    case kUseMasterTag:
        // The two switches exclude each other, but both may be off. Clearing the other one brings
        // a nested update with 0, which fails this test, so the two do not call each other
        // endlessly.
        if (v != 0 && isOn(values_[kUseSignatureIndex]))
            values_[kUseSignatureIndex]->setValue(0);
        break;
    case kUseSignatureTag:
        if (v != 0 && isOn(values_[kUseMasterIndex]))
            values_[kUseMasterIndex]->setValue(0);
        break;
    default:
        break;
    }
}

// Stores the destination, then the rows in table order with the shared "UseSignature" in its place
// between them.
void TMetronomeDialog::saveSettings()
{
    const char* section = section_.text();
    storeText(section, "OutputDevice", outputDevice_.text());
    storeText(section, "OutputPort", outputPort_.text());
    auto store = [&](int32_t i) {
        const Entry& entry = kEntries[i];
        UValue* value = values_[i];
        // A control that never asked for its value cannot have changed it, so its stored setting
        // is left alone.
        if (!value)
            return;
        switch (entry.kind) {
        case Kind::kChannel:
            storeInt(section, entry.key, value->getValue() - 1);
            break;
        case Kind::kSound:
            storeText(section, entry.key, static_cast<UStringValue*>(value)->getText().text());
            break;
        case Kind::kSignature: {
            auto* fraction = static_cast<URationalValue*>(value);
            storeInt(section, key(entry.key, "N").c_str(), fraction->getNumerator());
            storeInt(section, key(entry.key, "D").c_str(), fraction->getDenominator());
            break;
        }
        // Takes on/off, integer, note and velocity rows as they are. Button rows must not get
        // here: they have no key.
        default:
            storeInt(section, entry.key, value->getValue());
            break;
        }
    };
    for (int32_t i = 0; i < kStoredInSettingsOrder; ++i)
        store(i);
    // Two values stand for one setting, so it is written once. The master switch decides if it
    // exists, reversed as in makeValue: on stores 0, off stores 1. Otherwise "useSignature" is
    // stored directly.
    if (UValue* master = values_[kUseMasterIndex])
        storeInt(section, "UseSignature", master->getValue() == 0 ? 1 : 0);
    else if (UValue* signature = values_[kUseSignatureIndex])
        storeInt(section, "UseSignature", signature->getValue());
    for (int32_t i = kLaterStored; i < kButtonsIndex; ++i)
        store(i);
    // Last, so that the metronome restarts after the new settings are in place.
    if (metronome_)
        metronome_->reset(false);
}

int32_t openMetronomeDialog()
{
    auto* dialog = new TMetronomeDialog();
    dialog->createDialog(TMetronomeDialog::kDialogFlags, titleText.getText());
    dialog->release();
    return 0;
}

void registerMetronomeDialogClasses()
{
    registerClass<TMetronomeDialog>(UDialogController::classRecord(), &createDefaultInstance<TMetronomeDialog>);
}

void installMetronomeDialog()
{
    MModelServices::instance().openMetronomeSetup = [] { openMetronomeDialog(); };
}

} // namespace lumetra
