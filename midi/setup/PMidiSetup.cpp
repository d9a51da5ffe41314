/*
 * Keeps one program-wide object holding the MIDI options, the current quantize, the controller set
 * and the colour schemes, and connects it to commands, preferences and storage. The program start
 * hook creates it through get() and registers it as command target and auto saver; destroy()
 * undoes both before deleting it. Actions arrive in handleMessage() and pass through
 * performAction(), which either performs them or only reports whether they are available.
 * Preference entries reach the same fields by tag through optionHandler(). write() and read()
 * share a versioned sequence of parts, so their order must stay in step. The auto-quantize flag
 * lives both as a bit of the states and as a value object, and several methods keep the two equal.
 */
#include "midi/setup/PMidiSetup.h"

#include "devices/core/PPort.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FInitializer.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GAction.h"
#include "framework/GCommandManager.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "platform/dialogs/BusyCursor.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiFilterPages.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColorSet.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

namespace lumetra {

namespace {

// Created by get() and deleted only by destroy(), which sets it back to null so that a later get()
// builds a new one.
PMidiSetup* gSetup = nullptr;
// The four openers are null until a window layer installs them, so they are tested before a call.
// They sit outside the setup object and therefore survive destroy().
PMidiSetup::QuantizePanelOpener gQuantizePanelOpener = nullptr;
PMidiSetup::DrumMapSetupOpener gDrumMapSetupOpener = nullptr;
PMidiSetup::LogicalEditorOpener gLogicalEditorOpener = nullptr;
PMidiSetup::InputTransformerOpener gInputTransformerOpener = nullptr;

constexpr const char* kQuantizeCategory = "MIDI Quantize";
// These names are more than labels: performQuantizeCommand() matches them exactly, reads the grid
// from the first number in them and looks for words such as "Triplet". Changing a text here can
// change what the command does.
constexpr const char* kQuantizeCommands[] = {
    "Set Quantize to 1th",     "Set Quantize to 2th",     "Set Quantize to 4th",    "Set Quantize to 8th",
    "Set Quantize to 16th",    "Set Quantize to 32th",    "Set Quantize to 64th",   "Set Quantize to 128th",
    "Toggle Quantize Triplet", "Toggle Quantize Dotted",  "Select Next Quantize",   "Select Prev Quantize",
    "Auto Quantize On/Off",
};

bool hasActiveProject() { return MProject::instance().getActiveRoot() != nullptr; }

struct StateOption {
    int32_t tag;
    int32_t bit;
};
// Pairs each on/off option tag with its bit in the states. Tags missing here are looked up in the
// switches of getOption() and setOption(). The auto-quantize bit has no tag, because it is changed
// through its own value object.
constexpr StateOption kStateOptions[] = {
    {PMidiSetup::kTagThru, PMidiSetup::kThruActive},
    {PMidiSetup::kTagResetOnRecordEnd, PMidiSetup::kResetOnRecordEnd},
    {PMidiSetup::kTagResetOnPartEnd, PMidiSetup::kResetOnPartEnd},
    {PMidiSetup::kTagResetOnStop, PMidiSetup::kResetOnStop},
    {PMidiSetup::kTagNoteOnPriority, PMidiSetup::kNoteOnPriority},
    {PMidiSetup::kTagSnapRecordToBars, PMidiSetup::kSnapRecordToBars},
    {PMidiSetup::kTagSplitEvents, PMidiSetup::kSplitEvents},
    {PMidiSetup::kTagSoloRecordInEditors, PMidiSetup::kSoloRecordInEditors},
    {PMidiSetup::kTagChaseInCycle, PMidiSetup::kChaseInCycle},
};

int32_t stateBitOf(int32_t tag)
{
    for (const StateOption& option : kStateOptions)
        if (option.tag == tag)
            return option.bit;
    // No option uses bit 0, so zero can mean "not an on/off tag" and callers test the result
    // directly.
    return 0;
}

// The colours of one scheme, with its defaults, made the same as another's.
void copyScheme(UColorSet& target, const UColorSet& source)
{
    // Holds notifications back while the target is emptied and refilled twice, so that observers
    // are not told of half-filled states.
    target.setNotificationsSuspended(true);
    target.setName(source.getName().text());
    target.removeAll();
    // The source's defaults go in first as ordinary colours, because saveAsDefaults() turns the
    // current content into the defaults. Only after that can the real colours replace them.
    for (int32_t i = 0; i < source.getDefaultCount(); ++i)
        target.setColor(source.getDefaultName(i).text(), UColor(source.getDefaultColor(i)), -1);
    target.saveAsDefaults();
    // Clears the default colours from the working list again; otherwise they would be mixed with
    // the source's current colours.
    target.removeAll();
    for (int32_t i = 0; i < source.getCount(); ++i) {
        const UColor color = source.getColor(i);
        target.setColor(source.getColorName(i).text(), color, -1);
    }
    target.setNotificationsSuspended(false);
}

} // namespace

// Sets up the parts that other methods use without a null check. The auto-quantize value starts
// before any state is loaded; the later load steps bring it in line with the states.
PMidiSetup::PMidiSetup()
    : autoQuantize_(new UValue), editorDefaults_(new PMidiEditSettings), controllers_(128)
{
    quantize_.setOwner(this);
    autoQuantize_->setOwner(this, 0);
    // These are controller numbers of the MIDI standard: breath, foot, volume, balance, pan,
    // expression and sustain pedal. The set has 128 places because controller numbers run from 0
    // to 127.
    for (int32_t controller : {2, 4, 7, 8, 10, 11, 64})
        controllers_.set(controller);
    // write() and read() dereference these three schemes without a check, so they must exist from
    // construction on. The score scheme's slot stays null until someone asks for it to be built.
    for (int32_t kind : {kPitchColors, kChannelColors, kVelocityColors})
        buildColorScheme(kind);
}

PMidiSetup::~PMidiSetup()
{
    // The value is reference counted and another holder may keep it alive, so its link back to
    // this object is cut before the reference is given up.
    autoQuantize_->setOwner(nullptr, 0);
    autoQuantize_->release();
    editorDefaults_->release();
    // The score slot can still be null here, as that scheme is built only on request.
    for (UColorSet* scheme : schemes_)
        if (scheme)
            scheme->release();
}

PMidiSetup& PMidiSetup::get()
{
    // Creation here runs the constructor only. Registration as command target and auto saver
    // happens in the program start hook, so a setup made after destroy() is not registered until
    // that hook runs again.
    if (!gSetup)
        gSetup = new PMidiSetup;
    return *gSetup;
}

void PMidiSetup::destroy()
{
    if (gSetup) {
        // Both registries hold the raw pointer, so it is withdrawn from them before the object is
        // deleted.
        GCommandManager::instance().removeCommandTarget(gSetup);
        FDefaultPool::removeAutoSaver(gSetup);
    }
    delete gSetup;
    gSetup = nullptr;
}

void PMidiSetup::resetForTesting() { destroy(); }

UValue* PMidiSetup::getPitchFilterValue() const { return editorDefaults_->getPitchFilter(); }
UValue* PMidiSetup::getOnVelocityFilterValue() const { return editorDefaults_->getOnVelocityFilter(); }
UValue* PMidiSetup::getOffVelocityFilterValue() const { return editorDefaults_->getOffVelocityFilter(); }
UValue* PMidiSetup::getMoveInsertValue() const { return editorDefaults_->getMoveInsert(); }
UIntValue* PMidiSetup::getInsertVelocityValue() const { return editorDefaults_->getInsertVelocity(); }
PLengthSnapValue* PMidiSetup::getLengthSnapValue() const { return editorDefaults_->getLengthSnap(); }
UValue* PMidiSetup::getEditFeedbackValue() const { return editorDefaults_->getEditFeedback(); }
UStringListValue* PMidiSetup::getColorModeValue() const { return editorDefaults_->getColorMode(); }

// Sets or clears the given bits and leaves the others alone. From the default 0x883, switching 0x2
// off gives 0x881. When the auto-quantize bit is among them, the value object is updated too, so
// that its observers see the change.
void PMidiSetup::setState(int32_t bit, bool on)
{
    states_ = on ? (states_ | bit) : (states_ & ~bit);
    if (bit & kAutoQuantize)
        applyAutoQuantizeFromStates();
}

void PMidiSetup::setNonQuantize(int32_t ticks) { nonQuantize_ = std::clamp(ticks, 0, 240); }
void PMidiSetup::setRandomQuantize(int32_t ticks) { randomQuantize_ = std::clamp(ticks, 0, 48); }
void PMidiSetup::setIterativeStrength(float strength)
{
    // std::clamp would pass a NaN through, since comparisons with NaN are false; it is turned into
    // 0 first. This matters because read() hands over a float taken straight from an archive.
    iterativeStrength_ = std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
}

bool PMidiSetup::getOption(int32_t tag, int32_t& value) const
{
    // The on/off tags are settled here; the switch below only sees tags that have no bit.
    if (const int32_t bit = stateBitOf(tag)) {
        value = (states_ & bit) ? 1 : 0;
        return true;
    }
    switch (tag) {
    case kTagLengthCorrection:
        value = lengthCorrection_;
        return true;
    case kTagPlayParameterDelay:
        value = playParameterDelay_;
        return true;
    case kTagLegatoOverlap:
        value = legatoOverlap_;
        return true;
    case kTagRecordCatchRange:
        value = recordCatchRange_;
        return true;
    default:
        // The output argument is left untouched for an unknown tag, so the caller keeps its former
        // value.
        return false;
    }
}

bool PMidiSetup::setOption(int32_t tag, int32_t value)
{
    // Any nonzero value counts as on. Going through setState() keeps the states in one place for
    // all on/off options.
    if (const int32_t bit = stateBitOf(tag)) {
        setState(bit, value != 0);
        return true;
    }
    switch (tag) {
    case kTagLengthCorrection:
        // Out-of-range numbers are pulled to the nearest limit and still accepted: -30 becomes -20
        // and 5 becomes 0. read() and loadAttributes() apply the same limits, so a change here has
        // to be made there as well.
        lengthCorrection_ = std::clamp(value, -20, 0);
        return true;
    case kTagPlayParameterDelay:
        // Unlike the neighbouring numeric options, this one is stored without a limit.
        playParameterDelay_ = value;
        return true;
    case kTagLegatoOverlap:
        legatoOverlap_ = std::clamp(value, -100, 100);
        return true;
    case kTagRecordCatchRange:
        recordCatchRange_ = std::clamp(value, 0, 300);
        return true;
    default:
        return false;
    }
}

// Returns a usable quantize in every case. The cast fails both for an empty pointer and for a
// preset of another class, and either way a new grid quantize takes its place.
MMidiQuantize* PMidiSetup::getQuantize()
{
    if (auto* current = dynamic_cast<MMidiQuantize*>(quantize_.getPreset()))
        return current;
    auto* quantize = new MGridQuantize;
    quantize_.setPreset(quantize);
    // The preset pointer keeps its own reference, so the one from creation is given back; the
    // returned pointer is borrowed and must not be released by the caller.
    quantize->release();
    return quantize;
}

void PMidiSetup::makeCurrentQuantize(const MMidiQuantize& quantize)
{
    // The clone keeps the current quantize separate from the object passed in, which is often an
    // entry of the preset list. setQuantizeGrid() and toggleQuantizeType() edit the current
    // quantize in place and would otherwise alter that entry.
    auto* copy = static_cast<MMidiQuantize*>(quantize.clone());
    if (quantize_.getPreset())
        quantize_.applyTo(copy, this);
    else
        quantize_.setPreset(copy);
    copy->release();
}

void PMidiSetup::addControllerListener(CmObject* listener)
{
    // Null and duplicate listeners are ignored, so each listener gets one message per change and a
    // single removal is enough.
    if (listener && std::find(controllerListeners_.begin(), controllerListeners_.end(), listener) ==
                        controllerListeners_.end())
        controllerListeners_.push_back(listener);
}

void PMidiSetup::removeControllerListener(CmObject* listener)
{
    std::erase(controllerListeners_, listener);
}

void PMidiSetup::controllersChanged(CmObject* sender)
{
    // A listener may remove itself while it is told.
    const std::vector<CmObject*> listeners = controllerListeners_;
    // Walks the copy but checks each listener against the live list before calling it. With A, B
    // and C registered, if A removes B while being told, B is skipped and C is still reached.
    // Listeners added meanwhile wait for the next change.
    for (CmObject* listener : listeners) {
        if (listener == sender ||
            std::find(controllerListeners_.begin(), controllerListeners_.end(), listener) ==
                controllerListeners_.end())
            continue;
        FMessage message("ControllersSetup Changed");
        listener->handleMessage(&message);
    }
}

UColorSet* PMidiSetup::getColorScheme(int32_t kind) const
{
    // The range test also protects the array index. The score kind gives null here even after it
    // has been built.
    return kind >= kChannelColors && kind <= kVelocityColors ? schemes_[kind] : nullptr;
}

// Refills an existing scheme in place instead of replacing it, so pointers handed out by
// getColorScheme() stay valid. Custom colours in that scheme are lost, and its defaults are
// overwritten as well.
void PMidiSetup::buildColorScheme(int32_t kind)
{
    if (kind < kScoreColors || kind > kVelocityColors)
        return;
    // A reference to the array slot, so that a newly created scheme is stored in the member
    // itself.
    UColorSet*& scheme = schemes_[kind];
    if (!scheme)
        scheme = new UColorSet;
    scheme->setNotificationsSuspended(true);
    scheme->removeAll();
    UTranslator& translator = UTranslator::instance();
    struct Entry {
        const char* name;
        int index;
    };
    auto fill = [&](const char* name, std::initializer_list<Entry> entries) {
        scheme->setName(translator.translate(name));
        for (const Entry& entry : entries)
            scheme->setColor(translator.translate(entry.name), UColor(entry.index), -1);
    };
    switch (kind) {
    case kScoreColors:
        fill("Score Colors", {{"Melody", 12}, {"Bass", 16}, {"Chords", 18}, {"HiHat", 24}, {"BassDrum", 21},
                              {"Snare", 27}, {"Attention", 14}});
        break;
    case kChannelColors:
        scheme->setName(translator.translate("Channel Colors"));
        // Indices 12 to 27 make 16 colours, one for each MIDI channel. They all carry the same
        // name, so a name alone does not tell one channel's colour from another's.
        for (int index = 12; index <= 27; ++index)
            scheme->setColor(translator.translate("Channel"), UColor(index), -1);
        break;
    case kPitchColors:
        fill("Pitch Colors", {{"C", 12}, {"C#", 15}, {"D", 28}, {"D#", 19}, {"E", 13}, {"F", 24}, {"F#", 18},
                              {"G", 27}, {"G#", 16}, {"A", 21}, {"A#", 29}, {"H", 22}});
        break;
    case kVelocityColors:
        scheme->setName(translator.translate("Velocity Colors"));
        // The uint32_t type matters: it passes a colour value, whereas the plain int used in the
        // cases above passes a colour index.
        scheme->setColor(translator.translate("Soft"), UColor(uint32_t{0x0000FF}), -1);
        scheme->setColor(translator.translate("Loud"), UColor(uint32_t{0xFF0000}), -1);
        break;
    }
    // Comes after the filling, because it records the present content as the scheme's defaults.
    scheme->saveAsDefaults();
    scheme->setNotificationsSuspended(false);
}

void PMidiSetup::update(CmObject* sender, int32_t hint)
{
    if (sender == autoQuantize_) {
        // Writes the bit directly rather than through setState(), which would turn round and
        // update the value that has just reported its change.
        states_ = autoQuantize_->getValue() > 0 ? (states_ | kAutoQuantize) : (states_ & ~kAutoQuantize);
        return;
    }
    CmObject::update(sender, hint);
}

void PMidiSetup::applyAutoQuantizeFromStates()
{
    const int32_t on = (states_ & kAutoQuantize) ? 1 : 0;
    // Sets the value only when it differs, which avoids needless notifications and ends the round
    // trip between value and states.
    if (autoQuantize_->getValue() != on)
        autoQuantize_->setValue(on);
}

// The order of this list is part of the archive format, since write() and read() both walk it. The
// colour mode is left out because it was added to the format later and is stored on its own.
std::array<UValue*, 7> PMidiSetup::editorValues() const
{
    return {getPitchFilterValue(),  getOnVelocityFilterValue(), getOffVelocityFilterValue(),
            getMoveInsertValue(),   getLengthSnapValue(),       getInsertVelocityValue(),
            getEditFeedbackValue()};
}

// Writes the parts in exactly the order in which read() expects them. A new part belongs at the
// end, together with a higher kArchiveVersion and a matching version test in read().
bool PMidiSetup::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // Called for its side effect: it makes sure there is a current quantize for the preset pointer
    // to write.
    getQuantize();
    // The version number follows the filters and the quantize instead of leading the archive.
    // Everything before it is therefore common to all versions and cannot be made conditional on
    // it.
    bool ok = s->writeInt32(legatoOverlap_) && s->writeInt32(quantizeSwing_) && s->writeInt32(nonQuantize_) &&
              s->writeInt32(lengthCorrection_) && s->writeInt32(playParameterDelay_) && s->writeInt32(states_) &&
              filters_.write(archive) && quantize_.writeTo(archive) && s->writeInt32(kArchiveVersion) &&
              s->writeInt32(randomQuantize_);
    for (UValue* value : editorValues())
        ok = ok && s->writeInt32(value->getValue());
    ok = ok && controllers_.write(archive) && s->writeFloat(iterativeStrength_);
    // Pitch comes before channel here, which is not the numeric order of the kinds. read() uses
    // the same sequence to assign the stored schemes.
    for (int32_t kind : {kPitchColors, kChannelColors, kVelocityColors})
        ok = ok && schemes_[kind]->write(archive);
    return ok && chaseFilters_.write(archive) && s->writeInt32(getColorModeValue()->getValue()) &&
           s->writeInt32(recordCatchRange_);
}

bool PMidiSetup::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // Everything is read into a staging area first, so that a damaged archive leaves the
    // setup as it was.
    int32_t head[6] = {};
    // The six numbers are, in order, legato overlap, swing, non-quantize, length correction, play
    // parameter delay and states.
    for (int32_t& value : head)
        if (!s->readInt32(value))
            return false;
    PMidiFilterSetup filters;
    if (!filters.read(archive))
        return false;
    // The stored quantize goes into a separate pointer, so the current one stays untouched until
    // all parts have been read.
    FPresetPointer stored;
    if (!stored.readFrom(archive, "MMidiQuantize"))
        return false;
    int32_t version = 0;
    if (!s->readInt32(version))
        return false;

    // The staging variables start from the present settings. Parts that an older archive lacks
    // thus keep their current values when everything is applied below.
    int32_t randomQuantize = randomQuantize_;
    const std::array<UValue*, 7> editors = editorValues();
    int32_t editorValues[7];
    for (size_t i = 0; i < editors.size(); ++i)
        editorValues[i] = editors[i]->getValue();
    CmBitSet controllers(controllers_);
    float iterativeStrength = iterativeStrength_;
    // A null entry later means that the archive held no scheme, and the existing colours are kept.
    UColorSet* schemes[3] = {};
    PMidiChaseFilterSetup chaseFilters(chaseFilters_);
    int32_t colorMode = getColorModeValue()->getValue();
    int32_t recordCatchRange = recordCatchRange_;
    // Reads as far as the stored version reaches and reports success there. A version 3 archive
    // yields the random quantize, the editor values, the controllers and the iterative strength,
    // then stops before the colour schemes.
    auto readParts = [&]() {
        if (version < 1)
            return true;
        if (!s->readInt32(randomQuantize))
            return false;
        if (version < 2)
            return true;
        for (int32_t& value : editorValues)
            if (!s->readInt32(value))
                return false;
        if (!controllers.read(archive))
            return false;
        if (version < 3)
            return true;
        if (!s->readFloat(iterativeStrength))
            return false;
        if (version < 4)
            return true;
        for (UColorSet*& scheme : schemes) {
            // Stored in the array before reading, so that the cleanup at the end also releases a
            // scheme whose read failed halfway.
            scheme = new UColorSet;
            if (!scheme->read(archive))
                return false;
        }
        if (version < 5)
            return true;
        if (!chaseFilters.read(archive))
            return false;
        if (version < 6)
            return true;
        if (!s->readInt32(colorMode))
            return false;
        // The last part is simply skipped for version 6; from version 7 on, a failed read fails
        // the whole archive.
        return version < 7 || s->readInt32(recordCatchRange);
    };
    const bool ok = readParts();
    if (ok) {
        // Archive values are limited like those set by the user, since the file may hold anything.
        legatoOverlap_ = std::clamp(head[0], -100, 100);
        quantizeSwing_ = head[1];
        nonQuantize_ = std::clamp(head[2], 0, 240);
        lengthCorrection_ = std::clamp(head[3], -20, 0);
        playParameterDelay_ = head[4];
        // Assigned as a whole without telling the auto-quantize value, which is brought in line at
        // the end of this block.
        states_ = head[5];
        filters_ = filters;
        // An archive whose preset is empty or of another class leaves the current quantize as it
        // is.
        if (auto* quantize = dynamic_cast<MMidiQuantize*>(stored.getPreset()))
            makeCurrentQuantize(*quantize);
        setRandomQuantize(randomQuantize);
        // On/off values are reduced to 0 or 1, so a stored 5 becomes 1; the others are handed to
        // their value object unchanged.
        for (size_t i = 0; i < editors.size(); ++i)
            editors[i]->setValue(editors[i]->getType() == UValue::kTypeOnOff ? (editorValues[i] ? 1 : 0)
                                                                             : editorValues[i]);
        controllers_ = controllers;
        setIterativeStrength(iterativeStrength);
        const int32_t kinds[3] = {kPitchColors, kChannelColors, kVelocityColors};
        for (int32_t i = 0; i < 3; ++i)
            if (schemes[i])
                copyScheme(*schemes_[kinds[i]], *schemes[i]);
        chaseFilters_ = chaseFilters;
        // An index beyond the known colour modes is dropped rather than limited, and the present
        // mode stays.
        if (colorMode >= 0 && colorMode < getColorModeValue()->countStrings())
            getColorModeValue()->setValue(colorMode);
        recordCatchRange_ = std::clamp(recordCatchRange, 0, 300);
        applyAutoQuantizeFromStates();
    }
    // Runs after success and failure alike: the staged schemes were only copied from and still
    // belong to this function.
    for (UColorSet* scheme : schemes)
        if (scheme)
            scheme->release();
    return ok;
}

bool PMidiSetup::saveAttributes(FAttributes& attributes)
{
    // Covers fewer settings than the archive: the quantize, the controllers, the colour schemes
    // and the recording catch range, among others, are not stored here. The names are the lookup
    // keys of loadAttributes() and have to match it. The first failure ends the chain.
    return attributes.setInt("legatoOverlap", legatoOverlap_) && attributes.setInt("quantizeSwing", quantizeSwing_) &&
           attributes.setInt("nonQuantize", nonQuantize_) && attributes.setInt("lengthCorrection", lengthCorrection_) &&
           attributes.setInt("playParameterDelay", playParameterDelay_) &&
           attributes.setInt("insertVelocity", getInsertVelocityValue()->getValue()) &&
           attributes.setInt("lengthSnap", getLengthSnapValue()->getValue()) && attributes.setInt("states", states_) &&
           attributes.storeMember("Filters", &filters_) && attributes.storeMember("chaseFilters", &chaseFilters_);
}

bool PMidiSetup::loadAttributes(FAttributes& attributes)
{
    // One variable serves all lookups; it is used only after a successful one, so a missing name
    // leaves its setting alone.
    int32_t value = 0;
    if (attributes.getInt32("legatoOverlap", value))
        legatoOverlap_ = std::clamp(value, -100, 100);
    if (attributes.getInt32("quantizeSwing", value))
        quantizeSwing_ = value;
    if (attributes.getInt32("nonQuantize", value))
        setNonQuantize(value);
    if (attributes.getInt32("lengthCorrection", value))
        lengthCorrection_ = std::clamp(value, -20, 0);
    if (attributes.getInt32("playParameterDelay", value))
        playParameterDelay_ = value;
    if (attributes.getInt32("insertVelocity", value))
        getInsertVelocityValue()->setValue(value);
    if (attributes.getInt32("lengthSnap", value))
        getLengthSnapValue()->setValue(value);
    if (attributes.getInt32("states", value))
        states_ = value;
    attributes.restoreMember("Filters", &filters_);
    attributes.restoreMember("chaseFilters", &chaseFilters_);
    // The states were assigned directly above, so the auto-quantize value has to catch up once at
    // the end.
    applyAutoQuantizeFromStates();
    return true;
}

// --- commands ------------------------------------------------------------------------

void PMidiSetup::setQuantizePanelOpener(QuantizePanelOpener opener) { gQuantizePanelOpener = opener; }
void PMidiSetup::setDrumMapSetupOpener(DrumMapSetupOpener opener) { gDrumMapSetupOpener = opener; }
void PMidiSetup::setLogicalEditorOpener(LogicalEditorOpener opener) { gLogicalEditorOpener = opener; }
void PMidiSetup::setInputTransformerOpener(InputTransformerOpener opener) { gInputTransformerOpener = opener; }

void PMidiSetup::openQuantizePanel(MMidiQuantize* quantize)
{
    if (!quantize)
        quantize = get().getQuantize();
    if (gQuantizePanelOpener)
        gQuantizePanelOpener(quantize);
}

void PMidiSetup::registerKeyCommands()
{
    // Static, so that the table outlives this call if the manager keeps the pointer. The empty key
    // codes mean that the commands start without a preset key.
    static GKeyTableEntry table[std::size(kQuantizeCommands)];
    for (size_t i = 0; i < std::size(kQuantizeCommands); ++i)
        table[i] = {kQuantizeCategory, kQuantizeCommands[i], UKeyCode()};
    GCommandManager::instance().registerKeyTable(table, int32_t(std::size(table)));
}

bool PMidiSetup::handleMessage(FMessage* message)
{
    // Null and all messages other than perform and query go to the base class. Perform and query
    // share the path below and differ only in the execute flag.
    if (!message || (message->getID() != kActionPerform && message->getID() != kActionQuery))
        return CmObject::handleMessage(message);
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (!action) {
        setMessageAnswer(message, -1);
        return true;
    }
    const int32_t answer =
        performAction(action->getCategory().text(), action->getName().text(), message->getID() == kActionPerform);
    // Zero means the action belongs to someone else, so the message is reported as not handled and
    // no answer is set.
    if (answer == 0)
        return false;
    setMessageAnswer(message, answer);
    return true;
}

// The answer is 1 for an available or performed action, -1 for a known one that cannot run now,
// and 0 for one that is not recognised or has no opener. With execute false nothing may be
// changed, since that is only a query.
int32_t PMidiSetup::performAction(const char* category, const char* name, bool execute)
{
    if (std::strcmp(category, "MIDI") == 0) {
        if (std::strcmp(name, "Quantize Setup") == 0) {
            if (execute)
                openQuantizePanel(nullptr);
            return 1;
        }
        if (std::strcmp(name, "Reset") == 0) {
            if (execute) {
                dialogs::BusyCursorScope busy;
                // Without a studio the list stays empty, no port is told, and the command still
                // answers 1.
                std::vector<PPort*> outputs;
                if (PStudio* studio = PStudio::getStudio())
                    studio->collectPorts(false, "PMidiEvent", 0, outputs);
                for (PPort* port : outputs) {
                    // Each port gets a fresh message, so nothing that one port sets on it reaches
                    // the next.
                    FMessage reset("Reset MIDI");
                    port->handleMessage(&reset);
                }
            }
            return 1;
        }
        if (std::strcmp(name, "Logical Editor") == 0) {
            if (!gLogicalEditorOpener)
                return 0;
            if (execute)
                gLogicalEditorOpener();
            return 1;
        }
        if (std::strcmp(name, "Input Transformer") == 0) {
            if (!gInputTransformerOpener)
                return 0;
            if (!hasActiveProject())
                return -1;
            // The opener receives the execute flag and decides the answer itself, because
            // availability also depends on what is selected in the project.
            return gInputTransformerOpener(MProject::instance().getActiveRoot(), execute);
        }
        if (std::strcmp(name, "Drummap Setup") == 0) {
            if (!hasActiveProject())
                return -1;
            if (execute && gDrumMapSetupOpener)
                gDrumMapSetupOpener(MProject::instance().getActiveRoot());
            return 1;
        }
        return 0;
    }
    if (std::strcmp(category, kQuantizeCategory) == 0)
        return performQuantizeCommand(name, execute);
    return 0;
}

int32_t PMidiSetup::performQuantizeCommand(const char* name, bool execute)
{
    // Handled before the project test, so auto quantize can be switched even when no project is
    // active.
    if (std::strcmp(name, "Auto Quantize On/Off") == 0) {
        if (execute)
            autoQuantize_->changeValue(autoQuantize_->getValue() == 0 ? 1 : 0);
        return 1;
    }
    // The name is checked before the project, so that a foreign command gets 0 rather than -1 when
    // no project is open.
    const bool known = std::find_if(std::begin(kQuantizeCommands), std::end(kQuantizeCommands), [name](const char* c) {
                           return std::strcmp(c, name) == 0;
                       }) != std::end(kQuantizeCommands);
    if (!known)
        return 0;
    if (!hasActiveProject())
        return -1;
    if (!execute)
        return 1;
    if (std::strstr(name, "Set Quantize")) {
        // The first decimal number of the name.
        const char* digits = name;
        while (*digits && !std::isdigit(static_cast<unsigned char>(*digits)))
            ++digits;
        // "Set Quantize to 16th" yields 16: strtol stops at the letters that follow the digits.
        if (*digits)
            setQuantizeGrid(int32_t(std::strtol(digits, nullptr, 10)));
    } else if (std::strstr(name, "Toggle Quantize")) {
        // The table has just two toggle commands, so a name without "Triplet" is the dotted one.
        toggleQuantizeType(std::strstr(name, "Triplet") != nullptr);
    } else {
        selectNeighbourQuantize(std::strcmp(name, "Select Next Quantize") == 0 ? 1 : -1);
    }
    return 1;
}

// Turns a note denominator into a grid exponent and makes that grid current. A grid quantize is
// edited in place and keeps its triplet or dotted type. Any other kind is replaced by a straight
// grid from the preset list, which gains a new entry if none matches.
void PMidiSetup::setQuantizeGrid(int32_t number)
{
    if (number <= 0)
        return;
    int32_t halvings = 0;
    // Counts how often the number can be halved before reaching 0: 16, 8, 4, 2, 1 gives 5, hence
    // grid 4. In the same way 1 gives grid 0 and 128 gives 7, up to the largest grid allowed.
    for (int32_t n = number; n > 0; n /= 2)
        ++halvings;
    const int16_t grid = int16_t(std::min(halvings - 1, int32_t(MGridQuantize::kMaxGrid)));
    if (auto* current = dynamic_cast<MGridQuantize*>(getQuantize())) {
        current->setGrid(grid);
        // A whole-note grid is always straight, which agrees with toggleQuantizeType() refusing
        // grid 0.
        if (grid == 0)
            current->setType(MGridQuantize::kStraight);
        // Sent after both grid and type are set, so observers never see a half-made change.
        current->changed(1);
        return;
    }
    MGridQuantize wanted(grid, MGridQuantize::kStraight);
    FPresetList* list = MMidiQuantize::getPresetList();
    for (int32_t i = 0; list && i < list->getPresetCount(); ++i) {
        if (FShared* entry = list->getPresetObject(i); entry && wanted.isEqual(entry)) {
            makeCurrentQuantize(static_cast<MMidiQuantize&>(*entry));
            return;
        }
    }
    if (list) {
        auto* copy = new MGridQuantize(wanted);
        CmStr generated;
        copy->getName(generated);
        list->addPreset(copy, generated.text(), true); // takes over the reference
    }
    // wanted is a local object, which is fine because makeCurrentQuantize() works on a clone.
    makeCurrentQuantize(wanted);
}

void PMidiSetup::toggleQuantizeType(bool triplet)
{
    auto* current = dynamic_cast<MGridQuantize*>(getQuantize());
    // Triplet and dotted apply only to grids finer than a whole note; for other quantizes the
    // command does nothing.
    if (!current || current->getGrid() <= 0)
        return;
    const int16_t type = triplet ? MGridQuantize::kTriplet : MGridQuantize::kDotted;
    // Choosing the active type again returns to straight, while choosing the other switches over
    // directly, for example from triplet to dotted.
    current->setType(current->getType() == type ? int16_t(MGridQuantize::kStraight) : type);
    current->changed(1);
}

void PMidiSetup::selectNeighbourQuantize(int32_t step)
{
    FPresetList* list = MMidiQuantize::getPresetList();
    const int32_t count = list ? list->getPresetCount() : 0;
    if (count == 0)
        return;
    MMidiQuantize* current = getQuantize();
    // Stays -1 when the current quantize is not in the list. The next step then gives 0, the first
    // preset, and the previous step gives -2, which wraps to the last.
    int32_t index = -1;
    for (int32_t i = 0; i < count && index < 0; ++i)
        if (FShared* entry = list->getPresetObject(i); entry && current->isEqual(entry))
            index = i;
    index += step;
    // Wraps at both ends: with 5 presets, next from index 4 goes to 0 and previous from 0 goes to
    // 4.
    if (index < 0)
        index = count - 1;
    else if (index >= count)
        index = 0;
    if (auto* entry = dynamic_cast<MMidiQuantize*>(list->getPresetObject(index)))
        makeCurrentQuantize(*entry);
}

// --- preferences ---------------------------------------------------------------------

void PMidiSetup::optionHandler(UValue* value, int32_t direction)
{
    if (!value)
        return;
    PMidiSetup& setup = get();
    if (direction == 0) {
        int32_t option = 0;
        // For an unknown tag the value keeps what it already holds.
        if (setup.getOption(value->getTag(), option))
            value->setValue(option);
    } else {
        setup.setOption(value->getTag(), value->getValue());
    }
}

void PMidiSetup::addPreferences()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return;
    // A null unit marks an on/off option, whose min and max are then not used. The limits of the
    // numeric entries repeat those in setOption() and should change together with them.
    struct Entry {
        int32_t tag;
        const char* key;
        const char* text;
        int32_t min, max;
        const char* unit;
        bool functionParameter;
    };
    static constexpr Entry kEntries[] = {
        {kTagThru, "MIDI-Thru Active", "MIDI Thru Active", 0, 1, nullptr, false},
        {kTagResetOnRecordEnd, "MIDI-Reset On Rec End", "Reset on Record End", 0, 1, nullptr, false},
        {kTagResetOnPartEnd, "MIDI-Reset On Part End", "Reset on Part End", 0, 1, nullptr, false},
        {kTagResetOnStop, "MIDI-Reset On Stop", "Reset on Stop", 0, 1, nullptr, false},
        {kTagNoteOnPriority, "MIDI-NoteOnPrio", "\"Note On\" Priority", 0, 1, nullptr, false},
        {kTagSnapRecordToBars, "MIDI-SnapRecordToPart", "Snap Record Parts to Bars", 0, 1, nullptr, false},
        {kTagLengthCorrection, "MIDI-Length Correction", "Length Correction", -20, 0, "Ticks", false},
        {kTagLegatoOverlap, "MIDI-Legato Overlap", "Legato Overlap", -100, 100, "Ticks", true},
        {kTagSplitEvents, "MIDI-Split Events", "Split MIDI Events", 0, 1, nullptr, true},
        {kTagSoloRecordInEditors, "MIDI-Record Solo in Editors", "Solo Record in Editors", 0, 1, nullptr, false},
        {kTagRecordCatchRange, "MIDI-Record Catch Range", "Record Catch Range in ms", 0, 300, "ms", false},
        {kTagChaseInCycle, "Chase Events in Cycle", "Chase Events in Cycle", 0, 1, nullptr, false},
    };
    // The folder paths are arrays ended by a null pointer, so the terminator must stay when a
    // level is added.
    static const char* const kMidiFolder[] = {"MIDI", nullptr};
    static const char* const kFunctionFolder[] = {"MIDI", "Function Parameters", nullptr};
    UTranslator& translator = UTranslator::instance();
    for (const Entry& entry : kEntries) {
        const bool onOff = entry.unit == nullptr;
        UValue* value = onOff ? new UValue : new UIntValue(entry.min, entry.max);
        auto* preference = new GPreferenceValue(onOff ? 0 : 2, translator.translate(entry.text), &optionHandler,
                                                entry.tag, value);
        // The setup stores the options itself: the entry only carries its key.
        preference->GPreference::setKey(nullptr, entry.key);
        if (entry.unit)
            preference->setUnit(translator.translate(entry.unit));
        if (entry.tag == kTagSnapRecordToBars)
            preference->setDescription(translator.translate("Record"));
        manager->addPreference(preference, entry.functionParameter ? kFunctionFolder : kMidiFolder, nullptr);
    }
    manager->addPreference(new GMidiFilterPreference, kMidiFolder, nullptr);
    manager->addPreference(new GMidiChaseFilterPreference, kMidiFolder, nullptr);
}

namespace {

// The setup's commands, once a process.
bool startMidiSetup()
{
    PMidiSetup::registerKeyCommands();
    return true;
}

// The setup is the program's: made at its start with the MIDI menu's target, its saver in the
// settings and its preferences, and gone at its end, so that a later program's setup starts
// from that program's own settings.
bool startProgramMidiSetup()
{
    PMidiSetup& setup = PMidiSetup::get();
    GCommandManager::instance().addCommandTarget(&setup);
    // Registers the setup with the format version that write() stores, so raising kArchiveVersion
    // covers both places.
    FDefaultPool::addAutoSaver(&setup, PMidiSetup::kArchiveVersion, 0, "PMidiSetup");
    setup.addPreferences();
    return true;
}

bool endProgramMidiSetup()
{
    PMidiSetup::destroy();
    return true;
}

} // namespace

void registerMidiSetupClasses()
{
    registerClass<PMidiSetup>(CmObject::classRecord(), &createDefaultInstance<PMidiSetup>);
    // The hooks are static locals, built on the first call only; calling this function again does
    // not add them twice.
    static FInitializer start(&startMidiSetup, "PMidiSetup");
    static FInitializer program(&startProgramMidiSetup, "PMidiSetup Program", "PMidiSetup", FHookScope::kProgram);
    static FTerminator programEnd(&endProgramMidiSetup, "PMidiSetup Program", FHookScope::kProgram);
}

} // namespace lumetra
