/*
 * Lets the user edit the current staff's settings on several pages that share one working copy,
 * held by the common controller. Loading a staff fills that copy and announces it, and the pages'
 * reload() then puts its numbers into their values. An edit travels the other way: update() passes
 * it to the page's change(), which writes the copy, and propagate() sends it through the selected
 * preset back to the common controller, which announces it to the pages again. The staff itself is
 * written by apply(), when OK reports a change. The pages read the copy in their constructors, so
 * the common controller must be built before them and released after them.
 */
#include "score/editor/ScStaffSettings.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "foundation/text/UTranslator.h"
#include "framework/presets/UPresetListValue.h"
#include "framework/presets/UPresetView.h"
#include "midi/setup/PMidiValues.h"
#include "score/data/StaffSettings.h"
#include "score/draw/KeyClefPreview.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/editor/ScoreStaffSettingsOpener.h"
#include "model/MTrackEvent.h"
#include "score/model/Score.h"
#include "score/model/ScoreContext.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Voice.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UHelpButton.h"
#include "ui/controls/UMatrixView.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/controls/ControlScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

// A null element or a name without text counts as no match, so strcmp() gets two real strings.
bool named(const UIElement* element, const char* name)
{
    return element && element->getName().text() && std::strcmp(element->getName().text(), name) == 0;
}

// Turns position and size into edges: a view at (10, 20) that is 50 wide and 16 high gives (10,
// 20, 60, 36). An element that is not a view has no position to read and gets a 100 by 100
// rectangle instead.
URect elementRect(const UIElement* element)
{
    if (!element || element->getKind() != kSkinView)
        return URect(0, 0, 100, 100);
    const auto* view = static_cast<const UIViewElement*>(element);
    return URect(view->position.x, view->position.y, view->position.x + view->width, view->position.y + view->height);
}

// The result is cast back because the bit arithmetic may run in a wider type than the flag word,
// which is 16 bits in some callers. Clearing 0x8 in 0x9 leaves 0x1, and the other bits are kept.
template <typename Int> void setBit(Int& word, int32_t bit, bool on)
{
    word = Int(on ? (word | bit) : (word & ~bit));
}

UValue* onOff()
{
    auto* value = new UValue();
    value->setType(UValue::kTypeOnOff);
    return value;
}

// Skips a null value and one already in the wanted state, so reload() can call it freely.
void enable(UValue* value, bool on)
{
    if (value && value->isEnabled() != on)
        value->setEnabled(on);
}

// Modifier bit tested when a note length is picked; while it is held, the rest length takes the
// same choice.
constexpr int32_t kCommandKey = 0x4;

} // namespace

// --- Quantize lengths --------------------------------------------------------------------------

const int16_t ScQuantizeLengthValue::kTicks[kLengths] = {30, 60, 120, 240, 480, 20, 40, 80, 160, 320};

// The names must stay in the order of kTicks, since a position in this list is used directly as an
// index there: " 4 " is position 4 and 480 ticks, " 4T" is position 9 and 320. The nullptr ends
// the list.
ScQuantizeLengthValue::ScQuantizeLengthValue()
{
    static const char* const names[] = {"64 ", "32 ", "16 ", " 8 ", " 4 ", "64T", "32T", "16T", " 8T", " 4T", nullptr};
    appendStrings(names);
}

// Selects the entry for a tick length, so 240 selects position 3. A length missing from the table
// leaves the previous selection standing.
void ScQuantizeLengthValue::showTicks(int32_t ticks)
{
    const auto* at = std::find(std::begin(kTicks), std::end(kTicks), ticks);
    if (at != std::end(kTicks))
        UStringListValue::UIntValue::setValue(int32_t(at - std::begin(kTicks)));
}

// A position outside the table yields 120 ticks, the entry named "16 ", so callers get a usable
// length even when nothing valid is selected.
int16_t ScQuantizeLengthValue::getTicks() const
{
    const int32_t index = getValue();
    return index >= 0 && index < kLengths ? kTicks[index] : kTicks[2];
}

// --- Pages -------------------------------------------------------------------------------------

ScStaffPageController::ScStaffPageController(const char* name, ScStaffCommonController* common)
    : UDialogController(name), common_(common)
{
    // Subscribes the page to the common controller, whose announcements make update() reload it.
    // The destructor undoes this.
    if (common_)
        common_->addDependent(this);
}

// A value can outlive this release if something else still holds a reference, so its owner is
// cleared first and it cannot report to a page that is gone.
ScStaffPageController::~ScStaffPageController()
{
    if (common_)
        common_->removeDependent(this);
    for (Binding& b : values_) {
        b.value->setOwner(nullptr, b.tag);
        b.value->release();
    }
}

// The page becomes the value's owner under this tag, and the tag is what change() later switches
// on. The reference passed in is the one the destructor releases.
void ScStaffPageController::addValue(const char* name, int32_t tag, UValue* value)
{
    value->setOwner(this, tag);
    values_.push_back({name, tag, value});
}

// Searches by name when one is given and ignores the tag then; otherwise it searches by tag. The
// first match wins, and an unknown name or tag gives nullptr.
UValue* ScStaffPageController::getValue(const char* name, int32_t tag) const
{
    for (const Binding& b : values_)
        if (name ? b.name == name : b.tag == tag)
            return b.value;
    return nullptr;
}

// A null name must stop here, because getValue() would take it as a search for tag 0.
UValue* ScStaffPageController::findValue(const char* name, uint32_t) { return name ? getValue(name, 0) : nullptr; }

VoiceData& ScStaffPageController::settings() const { return common_->settings(); }

// Used to display a number from the working copy. Equal numbers are not written again, so a reload
// touches just the values that differ.
void ScStaffPageController::show(UValue* value, int32_t number)
{
    if (value && value->getValue() != number)
        value->setValue(number);
}

// Tells two senders apart. The common controller's change hint means the copy has new contents and
// the page reloads; a change of one of the page's own values goes to change(), and a false result
// from there means there is nothing to pass on to the other pages.
void ScStaffPageController::update(CmObject* sender, int32_t hint)
{
    if (sender == common_) {
        if (hint == UValue::kHintChanged)
            reload();
        return;
    }
    for (const Binding& b : values_)
        if (sender == b.value) {
            if (hint == UValue::kHintChanged && change(b.tag, *b.value))
                common_->propagate();
            return;
        }
}

// A tag that no value of the page carries is ignored.
void ScStaffPageController::choose(int32_t tag, int32_t value)
{
    if (UValue* v = getValue(nullptr, tag))
        v->changeValue(value);
}

// --- Common ------------------------------------------------------------------------------------

ScStaffCommonController::ScStaffCommonController(ScoreFrame* frame, ScStatusValues* status)
    : UDialogController("Staff Common"), frame_(frame), status_(status)
{
    // The working copy itself serves as the first preset, with this controller as its observer, so
    // propagate() has a target before the user has chosen any preset.
    preset_.set(&info_.settings, this);
    ok_ = new UValue();
    ok_->setOwner(this, kOkTag);
    cancel_ = new UValue();
    cancel_->setOwner(this, kCancelTag);
    if (status_)
        status_->addDependent(this);
    // No page exists yet to hear this announcement, which is why the pages call reload() in their
    // own constructors.
    loadCurrentStaff();
}

ScStaffCommonController::~ScStaffCommonController()
{
    // Idle messages are stopped first, so none can load a staff during the teardown. The preset
    // value is emptied afterwards because it may point at the settings inside info_, which end
    // with this object.
    followIdle(false);
    frameGone();
    preset_.setPreset(nullptr);
    for (UValue* v : {ok_, cancel_}) {
        v->setOwner(nullptr, 0);
        v->release();
    }
}

// The flag pairs each registration with one removal, so repeated calls with the same argument do
// nothing. Without a UController the flag stays as it was, since nothing was registered or
// removed.
void ScStaffCommonController::followIdle(bool on)
{
    UController* controller = UController::getController();
    if (on == followingIdle_ || !controller)
        return;
    followingIdle_ = on;
    if (on)
        controller->addIdleReceiver(this);
    else
        controller->removeIdleReceiver(this);
}

bool ScStaffCommonController::handleMessage(FMessage* message)
{
    // The window tells nobody when another staff becomes current: an open panel looks.
    if (message && message->isID(UController::kIdleMessage)) {
        // Returns at once while the staff and its track index are the ones last loaded, so it can
        // run on every idle message.
        loadCurrentStaff();
        return false;
    }
    return UDialogController::handleMessage(message);
}

// The pointers are compared here, not followed. The frame is cast by way of FShared because the
// address of that CmObject base can differ from the address of the frame itself.
void ScStaffCommonController::objectEnded(const CmObject* object)
{
    if (object && (object == status_ || object == static_cast<const CmObject*>(static_cast<const FShared*>(frame_))))
        frameGone();
}

// Drops the pointers to frame, status values, score and staves together, whichever of the two
// watched objects ended. From then on currentScore() gives nullptr and apply() refuses, while the
// working copy keeps its numbers. A second call is harmless, and the destructor relies on that.
void ScStaffCommonController::frameGone()
{
    // The dependency table is asked directly, so no method is called on status_, which may be the
    // very object that is ending.
    if (status_)
        FDependencies::getTable().removeDependent(status_, this);
    status_ = nullptr;
    frame_ = nullptr;
    loaded_ = nullptr;
    info_.score = nullptr;
    info_.staff = nullptr;
    info_.lowerStaff = nullptr;
}

Score* ScStaffCommonController::currentScore() const { return frame_ ? frame_->getScore() : nullptr; }

// A given name decides alone; the tag counts when the name is null. Names other than "OK" and
// "Cancel" give nullptr.
UValue* ScStaffCommonController::getValue(const char* name, int32_t tag) const
{
    if (name ? std::strcmp(name, "OK") == 0 : tag == kOkTag)
        return ok_;
    if (name ? std::strcmp(name, "Cancel") == 0 : tag == kCancelTag)
        return cancel_;
    return nullptr;
}

UValue* ScStaffCommonController::findValue(const char* name, uint32_t) { return name ? getValue(name, 0) : nullptr; }

UView* ScStaffCommonController::createCustomView(UIElement* element, UIDescription*)
{
    // Elements with another name get nullptr, as this controller makes a view of its own for the
    // preset selector alone.
    if (!named(element, "presets"))
        return nullptr;
    FPresetList* list = FPresetPool::getFileList(VoiceData::kPresetListName, true);
    if (!list)
        return nullptr;
    auto* value = new UPresetListValue(preset_.getPreset(), list, UPresetListValue::kKindObjects);
    list->relinquish();
    value->addDependent(this);
    auto* view = new UPresetView(elementRect(element), value, true);
    // The view holds its own reference; the controller follows the value while it lives.
    value->release();
    return view;
}

UView* ScStaffCommonController::verifyView(UView* view, UIElement* element)
{
    if (view && view->isA("UHelpButton"))
        help_ = view;
    return UDialogController::verifyView(view, element);
}

// Loads the score's current staff and returns true if it was not the one already loaded. Loading
// overwrites the working copy, so edits to the previous staff that were not applied are gone.
bool ScStaffCommonController::loadCurrentStaff()
{
    Score* score = currentScore();
    Voice* staff = score ? score->currentStaff : nullptr;
    // The track index is compared as well as the pointer, because the same Voice object may come
    // to stand for another track and then has to be read again.
    if (!staff || (staff == loaded_ && staff->trackIndex == loadedTrack_))
        return false;
    info_.setStaff(staff);
    loadFromStaff(info_.settings, *staff);
    loaded_ = staff;
    loadedTrack_ = staff->trackIndex;
    // The title is built from the long name in the copy, so it has to wait until the staff is
    // loaded.
    retitle();
    // Remembers the split point of a staff that was split when loaded, for apply() to put back; 0
    // means there is none to restore.
    split_ = info_.settings.polyphonic.getMode() == Polyphonic::kSplit ? info_.settings.polyphonic.splitNote : 0;
    announce();
    return true;
}

std::string ScStaffCommonController::panelTitle() const
{
    // A staff without a long name of its own is named after its track.
    std::string name = info_.settings.longName.text() ? info_.settings.longName.text() : "";
    if (name.empty() && info_.score && info_.score->context && info_.staff)
        if (MTrackEvent* track = info_.score->context->trackAt(info_.staff->trackIndex); track && track->getName())
            name = track->getName();
    // With neither a long name nor a named track, the title is the translated prefix alone.
    return std::string(tr(kPanelTitle)) + name;
}

void ScStaffCommonController::retitle()
{
    if (titleSink_)
        titleSink_(panelTitle());
}

void ScStaffCommonController::announce() { changed(UValue::kHintChanged); }

// Sends an edit round to the pages by way of the selected preset. The change reported by the
// target comes back to update(), which announces it. With no target the edit stays in the working
// copy and no page is told.
void ScStaffCommonController::propagate()
{
    FShared* target = preset_.getPreset();
    if (!target)
        return;
    // A chosen preset is a separate object, and update() is about to copy it back into the working
    // copy. Without this assignment its old numbers would overwrite the edit just made.
    if (target != &info_.settings && target->isA("VoiceData"))
        *static_cast<VoiceData*>(target) = info_.settings;
    target->changed(UValue::kHintChanged);
}

// Writes the working copy to the staff, commits the commands, refreshes what depends on them and
// closes the panel. Returns false, with nothing written, when no staff is loaded or the frame has
// gone.
bool ScStaffCommonController::apply()
{
    if (!info_.staff || !info_.score)
        return false;
    // The split point a split staff had survives a switch to polyphonic (through single,
    // which clears it); it is set before the write so that the staff keeps it.
    if (split_ != 0 && info_.settings.polyphonic.on) {
        info_.settings.polyphonic.splitNote = split_;
        split_ = 0;
    }
    applyToStaff(info_.settings, *info_.staff);
    if (frame_)
        frame_->commitCommands();
    // The commit can leave the staff pointers outdated, so they are fetched again before the next
    // lines use them.
    info_.rebuild();
    // Noted afresh from the rebuilt info_, so that the next idle look does not take the staff just
    // written for a new one and load it again.
    loaded_ = info_.staff;
    loadedTrack_ = info_.staff ? info_.staff->trackIndex : -1;
    if (info_.score->mode) {
        // The active mode is told to update the score's whole range, from rangeStart to rangeEnd,
        // not a selection within it.
        ScMask whole;
        whole.kind = ScMask::kFull;
        whole.from = info_.score->rangeStart;
        whole.to = info_.score->rangeEnd;
        whole.score = info_.score;
        info_.score->mode->postUpdate(whole);
    }
    announce();
    // Closing has to come last: it can release the holder and with it this controller, so no
    // member is used after the call.
    if (closeSink_)
        closeSink_();
    return true;
}

void ScStaffCommonController::update(CmObject* sender, int32_t hint)
{
    if (sender == ok_) {
        if (hint == UValue::kHintChanged)
            apply();
        return;
    }
    // Cancel needs no undoing, since the edits live in the working copy and have not reached the
    // staff.
    if (sender == cancel_)
        return;
    // The hint is not examined, because loadCurrentStaff() finds out for itself whether the
    // current staff is another one.
    if (status_ && sender == status_) {
        loadCurrentStaff();
        return;
    }
    // When the sender is the working copy itself there is nothing to copy, and just the title and
    // the pages are refreshed. The title is renewed because the long name may have changed.
    if (sender && sender == preset_.getPreset() && hint == UValue::kHintChanged) {
        // A preset chosen, or a page's own propagation coming back: the staff keeps its keys,
        // moved by the change of transposition.
        if (sender != &info_.settings && sender->isA("VoiceData"))
            info_.settings.assignTransposed(*static_cast<VoiceData*>(sender));
        retitle();
        announce();
    }
}

// --- Main page ---------------------------------------------------------------------------------

const int16_t ScStaffMainController::kClefCodes[kClefs] = {0, 8, 7, 10, 1, 2, 3, 16, 12, 14, 4, 6, 13, 5, 9, 11, 15};
// Menu positions mapped to key codes. The order is not numeric: position 0 holds code 7, position
// 7 holds code 0 and position 8 holds code 9. Code 8 has no entry, so keyPosition(8) falls to the
// last position.
const int16_t ScStaffMainController::kKeyCodes[kKeys] = {7, 6, 5, 4, 3, 2, 1, 0, 9, 10, 11, 12, 13, 14, 15};
// Each entry pairs a name with the semitones stored as the staff's transposition. The position is
// stored too, so reordering the table would give existing settings other instrument names. Entry 0
// also serves transpositions that match no instrument.
const ScStaffMainController::Instrument ScStaffMainController::kInstrumentTable[kInstruments] = {
    {"Other Transpose", 0}, {"Piccolo", -12},     {"Alto Flute", 5},   {"English Horn", 7},
    {"Clarinet", 2},        {"Clarinet in A", 3}, {"Bass Clarinet", 14}, {"French Horn", 7},
    {"Trumpet", 2},         {"Fluegelhorn", 2},   {"Soprano Sax", 2},  {"Alto Sax", 9},
    {"Tenor Sax", 14},      {"Baritone Sax", 21}, {"Double Bass", 12}, {"Guitar", 12}};

// The inverse of kClefCodes: code 7 gives position 2. A code that is not listed gives the last
// position, so the result is a valid menu entry.
int32_t ScStaffMainController::clefPosition(int16_t code)
{
    const auto* at = std::find(std::begin(kClefCodes), std::end(kClefCodes), code);
    return at == std::end(kClefCodes) ? kClefs - 1 : int32_t(at - std::begin(kClefCodes));
}

// The inverse of kKeyCodes: code 7 gives position 0, and a code that is not listed gives the last
// position.
int32_t ScStaffMainController::keyPosition(int16_t code)
{
    const auto* at = std::find(std::begin(kKeyCodes), std::end(kKeyCodes), code);
    return at == std::end(kKeyCodes) ? kKeys - 1 : int32_t(at - std::begin(kKeyCodes));
}

ScStaffMainController::ScStaffMainController(ScStaffCommonController* common)
    : ScStaffPageController("Staff Settings", common)
{
    // The clefs and keys by name, in the order of their menu positions.
    auto* clefs = new UStringListValue();
    // A code without a name still gets an entry, "-". Leaving it out would shift the later names
    // away from their positions in kClefCodes.
    for (int16_t code : kClefCodes)
        clefs->appendString(clefName(code) ? tr(clefName(code)) : "-");
    clef_ = bind("sb1", 22, clefs);
    auto* keys = new UStringListValue();
    // As with the clefs, "-" fills the place of a nameless code so that menu and table positions
    // stay equal.
    for (int16_t code : kKeyCodes)
        keys->appendString(keyName(code) ? tr(keyName(code)) : "-");
    key_ = bind("sb2", 23, keys);
    lower_ = bind("LowerStaff", 24, onOff());
    bind("AutoClef", 25, onOff());
    dev_ = bind("Dev", 26, onOff());
    adapt_ = bind("Adapt", 27, onOff());
    bind("AutoQuantize", 28, onOff());
    noteQuant_ = bind("noteQuant", 29, new ScQuantizeLengthValue());
    restQuant_ = bind("restQuant", 30, new ScQuantizeLengthValue());
    bind("InterpretFlags", 31, new UStringListValue());
    bind("Syncopation", 32, onOff());
    bind("NoOverlap", 33, onOff());
    bind("Shuffle", 34, onOff());
    bind("CleanLengths", 35, onOff());
    // This page offers two modes; a polyphonic staff is displayed as "Single" here, and the
    // polyphonic page has the third choice.
    static const char* const modes[] = {"Single", "Split", nullptr};
    staffMode_ = bind("staffMode", 61, new UStringListValue(modes));
    split_ = bind("Splitpoint", 62, new PMidiNoteValue(0, 127));
    semitones_ = bind("Semitones", 58, new UIntValue(-48, 48));
    instrument_ = bind("instr", 59, new UStringListValue());
    for (const Instrument& entry : kInstrumentTable)
        instrument_->appendString(entry.name);
    // Has to follow the last bind(), because reload() uses the member pointers set above without
    // testing them.
    reload();
}

UView* ScStaffMainController::createCustomView(UIElement* element, UIDescription*)
{
    return named(element, "keyclefs") ? new ScKeyClefPreview(elementRect(element), this) : nullptr;
}

// Matches the page's template name, the one given to its base constructor. A null or unknown name
// gives nullptr, as does any name once the holder has emptied the list of pages.
UDescriptionClient* ScStaffMainController::pageClient(const char* name) const
{
    for (ScStaffPageController* page : pages_)
        if (name && std::strcmp(page->getTemplateName().text(), name) == 0)
            return page;
    return nullptr;
}

// The page area's description places the other pages as views whose "data" names the
// page's controller; the builder asks here for it.
void* ScStaffMainController::lookup(const char* name) { return pageClient(name); }

// Copies the working settings into the values on screen. LowerStaff is settled first, because it
// decides whether the upper or the lower staff's clef and key are displayed.
void ScStaffMainController::reload()
{
    VoiceData& s = settings();
    // With fewer than two staves there is no lower staff to edit, so the switch is put back to the
    // upper one.
    if (s.polyphonic.countStaves() < 2)
        show(lower_, 0);
    const bool lower = lower_->getValue() != 0;
    show(clef_, clefPosition(lower ? s.keyClef.lowerClef : s.keyClef.upperClef));
    show(key_, keyPosition(lower ? s.keyClef.lowerKey : s.keyClef.upperKey));
    noteQuant_->showTicks(s.quantize.quantize.notes);
    restQuant_->showTicks(s.quantize.quantize.rests);
    noteQuant_->changed(UValue::kHintChanged);
    restQuant_->changed(UValue::kHintChanged);
    const int32_t flags = s.quantize.quantize.flags;
    show(getValue("AutoClef", 0), s.keyClef.flags & 0x1 ? 1 : 0);
    show(getValue("AutoQuantize", 0), flags & 0x8 ? 1 : 0);
    show(dev_, flags & 0x4 ? 1 : 0);
    show(adapt_, flags & 0x2 ? 1 : 0);
    // Dev and Adapt can be changed only while the AutoQuantize bit, 0x8, is set; their own bits
    // are kept while they are disabled.
    enable(dev_, flags & 0x8);
    enable(adapt_, flags & 0x8);
    show(getValue("Syncopation", 0), flags & 0x800 ? 1 : 0);
    show(getValue("NoOverlap", 0), flags & 0x1000 ? 1 : 0);
    show(getValue("Shuffle", 0), flags & 0x10 ? 1 : 0);
    show(getValue("CleanLengths", 0), flags & 0x400 ? 1 : 0);
    const int16_t mode = s.polyphonic.getMode();
    show(staffMode_, mode == Polyphonic::kSplit ? 1 : 0);
    show(split_, s.polyphonic.splitNote);
    enable(split_, mode == Polyphonic::kSplit);
    show(semitones_, s.instrument.transpose);
    show(instrument_, s.instrument.instrument);
}

// Writes one edited value into the working copy. True tells update() to propagate the copy; false
// means nothing in it changed. Cases whose result affects other values on the page reload it
// themselves.
bool ScStaffMainController::change(int32_t tag, UValue& value)
{
    VoiceData& s = settings();
    const int32_t v = value.getValue();
    int32_t& flags = s.quantize.quantize.flags;
    const bool lower = lower_->getValue() != 0;
    switch (tag) {
    case 22: (lower ? s.keyClef.lowerClef : s.keyClef.upperClef) = kClefCodes[std::clamp(v, 0, kClefs - 1)]; break;
    case 23: {
        // The position is clamped before it indexes the table. A key chosen for the upper staff is
        // given to the lower one too, while a key chosen for the lower staff leaves the upper one
        // alone.
        const int16_t code = kKeyCodes[std::clamp(v, 0, kKeys - 1)];
        s.keyClef.lowerKey = code;
        if (!lower)
            s.keyClef.upperKey = code;
        break;
    }
    // LowerStaff is not a setting of the staff. It selects whose clef and key the page shows, so
    // the page reloads and nothing is propagated.
    case 24: reload(); return false;
    case 25: setBit(s.keyClef.flags, 0x1, v != 0); break;
    case 26: setBit(flags, 0x4, v != 0); break;
    case 27: setBit(flags, 0x2, v != 0); break;
    case 28:
        setBit(flags, 0x8, v != 0);
        // The new bit decides whether Dev and Adapt are enabled, which reload() sets.
        reload();
        break;
    case 29:
        s.quantize.quantize.notes = noteQuant_->getTicks();
        // With the modifier held, one choice sets both lengths: picking " 8 " stores 240 ticks for
        // notes and for rests.
        if (UController* controller = UController::getController(); controller && (controller->getModifiers() & kCommandKey)) {
            s.quantize.quantize.rests = noteQuant_->getTicks();
            restQuant_->showTicks(s.quantize.quantize.rests);
            restQuant_->changed(UValue::kHintChanged);
        }
        break;
    case 30: s.quantize.quantize.rests = restQuant_->getTicks(); break;
    case 31: return false;
    case 32: setBit(flags, 0x800, v != 0); break;
    case 33: setBit(flags, 0x1000, v != 0); break;
    case 34: setBit(flags, 0x10, v != 0); break;
    case 35: setBit(flags, 0x400, v != 0); break;
    case 61:
        s.polyphonic.setMode(int16_t(v));
        // The mode also governs the split point and the number of staves, so the whole page is
        // read again.
        reload();
        break;
    case 62: s.polyphonic.splitNote = int16_t(v); break;
    case 58: {
        const int16_t semitones = int16_t(std::clamp(v, -48, 48));
        // The key is moved from the old transposition to the new one, so this must run before the
        // next line overwrites the old number. Both staves receive the key derived from the upper
        // one.
        s.keyClef.upperKey = s.keyClef.lowerKey = transposeKey(s.keyClef.upperKey, semitones, s.instrument.transpose, false);
        s.instrument.transpose = semitones;
        s.instrument.instrument = 0;
        // Finds a name for the typed number, and the first entry wins: 7 semitones shows "English
        // Horn", not "French Horn", and 2 shows "Clarinet". A number without an entry, such as 1,
        // stays at 0, "Other Transpose".
        for (int32_t i = 0; i < kInstruments; ++i)
            if (kInstrumentTable[i].semitones == semitones) {
                s.instrument.instrument = int16_t(i);
                break;
            }
        reload();
        break;
    }
    case 59: {
        const int32_t position = std::clamp(v, 0, kInstruments - 1);
        const int16_t semitones = kInstrumentTable[position].semitones;
        // The chosen position is stored directly instead of being looked up by semitones, which
        // keeps instruments with equal transposition apart. "Other Transpose" carries 0 semitones,
        // so choosing it removes the transposition.
        s.instrument.instrument = int16_t(position);
        s.keyClef.upperKey = s.keyClef.lowerKey = transposeKey(s.keyClef.upperKey, semitones, s.instrument.transpose, false);
        s.instrument.transpose = semitones;
        show(semitones_, semitones);
        break;
    }
    default: return false;
    }
    return true;
}

// --- Options page ------------------------------------------------------------------------------

namespace {

// Ties a switch to one bit in either of two flag words. The constructor, reload() and change() all
// walk the table below, so a plain switch needs no code of its own there.
struct OptionBit {
    const char* name;
    int32_t tag;
    bool drum; // else the quantize flags
    int32_t bit;
};
constexpr OptionBit kOptionBits[] = {
    {"FlatBeams", 39, false, 0x80},      {"NoBeams", 40, false, 0x2000},      {"BeamSubgroups", 41, false, 0x1},
    {"16thSubgroups", 42, false, 0x8000}, {"NoAccidentals", 44, true, 0x4},   {"FixedStems", 50, true, 0x8},
    {"UseScoreDrumMap", 51, true, 0x1},   {"SingleLineDrumStaff", 52, true, 0x2}};

} // namespace

ScStaffOptionsController::ScStaffOptionsController(ScStaffCommonController* common)
    : ScStaffPageController("Staff Options", common)
{
    for (const char* name : {"Switches"})
        bind(name, 38, new UIntValue(0, 1));
    for (const OptionBit& b : kOptionBits)
        bind(b.name, b.tag, new UIntValue(0, 1));
    bind("ConsolidateRests", 43, new UIntValue(0, 1));
    bind("System", 45, new UIntValue(0, 1));
    bind("SystemLines", 46, new UIntValue(0, 127));
    // The range is relative to a line space of 3: reload() subtracts 3 and change() adds it again,
    // so -2 to 5 stands for stored numbers from 1 to 8.
    bind("AddSpace", 47, new UIntValue(-2, 5));
    bind("Size", 48, new UIntValue(25, 250));
    bind("DrumMap", 49, new UIntValue(0, 1));
    bind("C-2", 53, new PMidiNoteValue(0, 127));
    bind("G8", 54, new PMidiNoteValue(0, 127));
    bind("StemUp", 56, new UIntValue(-99, 99));
    bind("StemDown", 57, new UIntValue(-99, 99));
    reload();
}

UView* ScStaffOptionsController::createCustomView(UIElement* element, UIDescription*)
{
    if (!named(element, "fixstemdisplay"))
        return nullptr;
    // The order of the three values matters: the preview reads them as the switch, the upward stem
    // and the downward stem.
    return new ScFixedStemPreview(elementRect(element), getValue("FixedStems", 0), getValue("StemUp", 0),
                                  getValue("StemDown", 0));
}

void ScStaffOptionsController::reload()
{
    VoiceData& s = settings();
    for (const OptionBit& b : kOptionBits)
        show(getValue(b.name, 0), ((b.drum ? s.drum.flags : s.quantize.quantize.flags) & b.bit) ? 1 : 0);
    const int16_t drum = s.drum.flags;
    // This bit works in reverse: 0x4000 set means that rests are not consolidated, so the switch
    // shows 0.
    show(getValue("ConsolidateRests", 0), s.quantize.quantize.flags & 0x4000 ? 0 : 1);
    show(getValue("SystemLines", 0), s.size.numLines);
    show(getValue("AddSpace", 0), s.size.linespace - 3);
    show(getValue("Size", 0), s.size.system);
    // The drum flags decide what can be edited. The single line needs the score's drum map (0x1);
    // once it is on (0x2), the number of lines is locked and the two pitches open up. The stem
    // positions need fixed stems (0x8).
    enable(getValue("SingleLineDrumStaff", 0), drum & 0x1);
    enable(getValue("SystemLines", 0), !(drum & 0x2));
    show(getValue("C-2", 0), s.drum.singleLowerPitch);
    show(getValue("G8", 0), s.drum.singleUpperPitch);
    enable(getValue("C-2", 0), drum & 0x2);
    enable(getValue("G8", 0), drum & 0x2);
    show(getValue("StemUp", 0), s.drum.fixedUp);
    show(getValue("StemDown", 0), s.drum.fixedDown);
    enable(getValue("StemUp", 0), drum & 0x8);
    enable(getValue("StemDown", 0), drum & 0x8);
}

bool ScStaffOptionsController::change(int32_t tag, UValue& value)
{
    VoiceData& s = settings();
    const int32_t v = value.getValue();
    for (const OptionBit& b : kOptionBits) {
        if (b.tag != tag)
            continue;
        if (tag == 52 && !(s.drum.flags & 0x1)) {
            // Only a staff on the score's drum map has a single line.
            reload();
            return false;
        }
        if (b.drum)
            setBit(s.drum.flags, b.bit, v != 0);
        else
            setBit(s.quantize.quantize.flags, b.bit, v != 0);
        // The line count goes with this switch: 1 when it is turned on and 5 when it is turned
        // off, whatever it was before.
        if (tag == 52)
            s.size.numLines = int16_t(v ? 1 : 5);
        // Tags 50 to 52 decide which other values are enabled, and 52 also alters the line count,
        // so the page must be refreshed.
        if (tag >= 50)
            reload();
        return true;
    }
    switch (tag) {
    // Stored in reverse, as reload() reads it: switching consolidation on clears the bit.
    case 43: setBit(s.quantize.quantize.flags, 0x4000, v == 0); break;
    case 46: s.size.numLines = int16_t(v); break;
    case 47: s.size.linespace = int16_t(v + 3); break;
    case 48: s.size.system = int16_t(v); break;
    case 53:
        // Clamped to 0 to 127 before narrowing, so the signed 8-bit field cannot turn negative.
        s.drum.singleLowerPitch = int8_t(std::clamp(v, 0, 127));
        reload();
        break;
    case 54:
        s.drum.singleUpperPitch = int8_t(std::clamp(v, 0, 127));
        reload();
        break;
    case 56: s.drum.fixedUp = int16_t(v); break;
    case 57: s.drum.fixedDown = int16_t(v); break;
    default: return false; // 38, 45, 49
    }
    return true;
}

// --- Polyphonic page ---------------------------------------------------------------------------

ScStaffPolyController::ScStaffPolyController(ScStaffCommonController* common)
    : ScStaffPageController("Polyphonic Settings", common)
{
    static const char* const presets[] = {"Variable Split", "Optimize Two Voices", "Optimize Four Voices", nullptr};
    // The positions in this list are passed to setMode() and compared with getMode() unchanged, so
    // they have to follow the numbering of the modes.
    static const char* const modes[] = {"Single", "Split", "Polyphonic", nullptr};
    presets_ = bind("Presets", 60, new UStringListValue(presets));
    mode_ = bind("staffMode", 61, new UStringListValue(modes));
    split_ = bind("Splitpoint", 62, new PMidiNoteValue(0, 127));
    reload();
}

UView* ScStaffPolyController::createCustomView(UIElement* element, UIDescription*)
{
    return named(element, "List") ? new ScVoiceListView(elementRect(element), this, presets_) : nullptr;
}

bool ScStaffPolyController::isPolyphonic() const { return settings().polyphonic.getMode() == Polyphonic::kPolyphonic; }

// The split point can be edited in split mode, and the voice presets in polyphonic mode; in single
// mode both are disabled.
void ScStaffPolyController::reload()
{
    const Polyphonic& p = settings().polyphonic;
    const int16_t mode = p.getMode();
    show(mode_, mode);
    show(split_, p.splitNote);
    enable(split_, mode == Polyphonic::kSplit);
    enable(presets_, mode == Polyphonic::kPolyphonic);
}

bool ScStaffPolyController::change(int32_t tag, UValue& value)
{
    Polyphonic& p = settings().polyphonic;
    switch (tag) {
    case 60: p.applyPreset(value.getValue()); break;
    case 61: {
        // Read before setMode() replaces it, so that entering or leaving polyphonic mode can be
        // noticed below.
        const bool wasPoly = p.getMode() == Polyphonic::kPolyphonic;
        p.setMode(int16_t(value.getValue()));
        if (wasPoly != (p.getMode() == Polyphonic::kPolyphonic))
            presets_->changed(UValue::kHintChanged); // the voice list follows it
        reload();
        break;
    }
    case 62: p.splitNote = int16_t(value.getValue()); break;
    default: return false;
    }
    return true;
}

// Turns a voice off by setting its channel to -1, or on by giving it the lowest channel no voice
// uses: with 0, 1 and 3 taken it gets 2. Returns false outside polyphonic mode, for a voice out of
// range, or when all 16 channels are taken.
bool ScStaffPolyController::switchVoice(int32_t voice)
{
    if (!isPolyphonic() || voice < 0 || voice >= Polyphonic::kVoiceCount)
        return false;
    Polyphonic& p = settings().polyphonic;
    if (p.voices[voice].channel >= 0) {
        p.voices[voice].channel = -1;
    } else {
        bool used[16] = {};
        for (const Polyphonic::Voice& v : p.voices)
            if (v.channel >= 0 && v.channel < 16)
                used[v.channel] = true;
        const auto* free = std::find(std::begin(used), std::end(used), false);
        if (free == std::end(used))
            return false;
        p.voices[voice].channel = int8_t(free - std::begin(used));
    }
    // Edits from the voice list do not pass through change(), so this method and its three
    // neighbours propagate the copy themselves.
    getCommon()->propagate();
    return true;
}

// Channels count from 0 here and are displayed from 1. A channel held by another voice is refused,
// which keeps the channels distinct; the voice's own channel is accepted. Setting a channel also
// turns on a voice that was off.
bool ScStaffPolyController::setVoiceChannel(int32_t voice, int32_t channel)
{
    if (!isPolyphonic() || voice < 0 || voice >= Polyphonic::kVoiceCount || channel < 0 || channel > 15)
        return false;
    Polyphonic& p = settings().polyphonic;
    for (int32_t i = 0; i < Polyphonic::kVoiceCount; ++i)
        if (i != voice && p.voices[i].channel == channel)
            return false; // the menu offers only free channels
    p.voices[voice].channel = int8_t(channel);
    getCommon()->propagate();
    return true;
}

// Flips the given bit and leaves the rest of the attributes as they are, so a second call restores
// them.
bool ScStaffPolyController::toggleVoiceFlag(int32_t voice, uint8_t bit)
{
    if (!isPolyphonic() || voice < 0 || voice >= Polyphonic::kVoiceCount)
        return false;
    settings().polyphonic.voices[voice].attributes ^= bit;
    getCommon()->propagate();
    return true;
}

// The top two bits of the attributes hold the direction: 0 down, 1 up, 2 auto. The mask 0x3F keeps
// the voice's other flags, so 0x21 with direction 2 becomes 0xA1.
bool ScStaffPolyController::setStemDirection(int32_t voice, int32_t direction)
{
    if (!isPolyphonic() || voice < 0 || voice >= Polyphonic::kVoiceCount || direction < 0 || direction > 2)
        return false;
    uint8_t& a = settings().polyphonic.voices[voice].attributes;
    a = uint8_t((a & 0x3F) | (direction << 6));
    getCommon()->propagate();
    return true;
}

// --- Voice list --------------------------------------------------------------------------------

const char* const ScVoiceListDef::kColumnTitles[kColumns] = {"Num", "On", "Chan", "Cue", "Show", "Center", "Reduce", "Up/Dwn"};

namespace {

// The attribute bit behind each check-mark column, and 0 for columns without one. The bits stay
// below 0x40 because the two above hold the stem direction.
constexpr uint8_t kVoiceFlagOfColumn[ScVoiceListDef::kColumns] = {0, 0, 0, 0x01, 0x20, 0x02, 0x04, 0};
// The positions are the direction numbers that setStemDirection() stores, and the menu in
// editCell() is filled in the same order.
const char* const kStemNames[] = {"Down", "Up", "Auto"};

} // namespace

// Gives the text of a cell, where "x" is a marker that drawCell() turns into a check mark. The
// marks show in polyphonic mode alone, while channel and stem direction are given in any mode.
std::string ScVoiceListDef::cellText(int32_t column, int32_t row) const
{
    if (!page_ || row < 0 || row >= Polyphonic::kVoiceCount)
        return {};
    const Polyphonic::Voice& v = page_->settings().polyphonic.voices[row];
    const bool poly = page_->isPolyphonic();
    switch (column) {
    case kNum: return std::to_string(row + 1);
    case kOn: return poly && v.channel >= 0 ? "x" : "";
    case kChan: return v.channel >= 0 ? std::to_string(v.channel + 1) : tr("Off");
    case kCue:
    case kShow:
    case kCenter:
    case kReduce: return poly && (v.attributes & kVoiceFlagOfColumn[column]) ? "x" : "";
    // The two bits could also hold 3, which has no name; it is read as 2, "Auto", so the index
    // stays within the table.
    case kStem: return tr(kStemNames[std::min(v.attributes >> 6, 2)]);
    default: return {};
    }
}

bool ScVoiceListDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    if (!port)
        return true;
    const std::string text = cellText(column, row);
    if (text == "x") {
        // A check mark centred in the cell.
        const UPoint c((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        // For a cell from (0, 0) to (20, 16) the centre is (10, 8), and the mark runs from (6, 8)
        // down to (9, 11) and up to (14, 4).
        port->moveTo(UPoint(c.x - 4, c.y));
        port->lineTo(UPoint(c.x - 1, c.y + 3));
        port->lineTo(UPoint(c.x + 4, c.y - 4));
    } else if (!text.empty()) {
        port->drawTextInRect(text.c_str(), cell, 0, 4);
    }
    return true;
}

// Carries out an edit once any menu choice is known. Channel and stem need a choice of 0 or more;
// the other columns toggle and ignore it.
bool ScVoiceListDef::click(int32_t column, int32_t row, int32_t choice)
{
    if (!page_)
        return false;
    switch (column) {
    case kOn: return page_->switchVoice(row);
    case kChan: return choice >= 0 && page_->setVoiceChannel(row, choice);
    case kCue:
    case kShow:
    case kCenter:
    case kReduce: return page_->toggleVoiceFlag(row, kVoiceFlagOfColumn[column]);
    case kStem: return choice >= 0 && page_->setStemDirection(row, choice);
    default: return false;
    }
}

// Returns false for a cell that cannot be edited, which includes every cell outside polyphonic
// mode. Otherwise it returns true, even if the menu is dismissed or the column has nothing to
// change.
bool ScVoiceListDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    if (!page_ || row < 0 || row >= Polyphonic::kVoiceCount || !page_->isPolyphonic())
        return false;
    int32_t choice = -1;
    if (column == kChan || column == kStem) {
        auto* menu = new UMenu("");
        const Polyphonic& p = page_->settings().polyphonic;
        if (column == kChan) {
            for (int32_t channel = 0; channel < 16; ++channel) {
                UMenuItem* item = menu->appendItem(std::to_string(channel + 1).c_str(), channel + 1);
                // A channel held by any voice is greyed out, the edited voice's own included,
                // which matches the refusal of duplicates in setVoiceChannel().
                const bool used = std::any_of(std::begin(p.voices), std::end(p.voices),
                                              [channel](const Polyphonic::Voice& v) { return v.channel == channel; });
                if (item && used)
                    item->setEnabled(false);
            }
        } else {
            for (const char* name : kStemNames)
                menu->appendItem(tr(name), 1);
        }
        // The cell's corner is in the coordinates of the matrix's client view, so it is converted
        // to a global point for the menu.
        UPoint corner(cell.left, cell.top);
        if (view_)
            if (UView* client = reinterpret_cast<UView*>(view_->getMatrixClient()))
                client->localToGlobal(corner);
        // The result is used as the channel or direction number itself, so the items must stay in
        // numeric order; a negative result means nothing was chosen.
        choice = menu->popUp(corner, -1, nullptr);
        menu->release();
        if (choice < 0)
            return true;
    }
    click(column, row, choice);
    return true;
}

ScVoiceListView::ScVoiceListView(const URect& frame, ScStaffPolyController* page, UValue* presets)
    : UView(frame, "List"), page_(page), presets_(presets)
{
    auto* columns = new UColumnList();
    for (const char* title : ScVoiceListDef::kColumnTitles) {
        // Widths follow the translated titles at 5 units a character plus 10, so a six-letter
        // title makes a column of 40.
        const int32_t width = 10 + int32_t(std::strlen(tr(title))) * 5;
        columns->addColumn(width, tr(title), width, 0);
    }
    definition_ = new ScVoiceListDef(page);
    // The matrix starts 12 to the right and 16 down, which leaves room for the group headings that
    // draw() puts above it.
    matrix_ = new UMatrixView(URect(12, 16, frame.getWidth(), frame.getHeight()), 16, definition_, columns, 16);
    matrix_->setRowCount(Polyphonic::kVoiceCount);
    addChild(matrix_);
    if (presets_)
        presets_->addDependent(this);
    // The cells read the shared copy directly, so the list must hear of changes made on any page
    // or by loading another staff.
    if (page_ && page_->getCommon())
        page_->getCommon()->addDependent(this);
}

ScVoiceListView::~ScVoiceListView()
{
    if (presets_)
        presets_->removeDependent(this);
    if (page_ && page_->getCommon())
        page_->getCommon()->removeDependent(this);
}

void ScVoiceListView::update(CmObject* sender, int32_t hint)
{
    if (sender == presets_ || (page_ && sender == page_->getCommon())) {
        // The presets value may end before this view. Its pointer is then cleared, so the
        // destructor does not call it.
        if (hint == UValue::kHintDestroyed) {
            if (sender == presets_)
                presets_ = nullptr;
            return;
        }
        matrix_->invalidate(matrix_->getBounds());
        return;
    }
    UView::update(sender, hint);
}

void ScVoiceListView::draw(const URect& update)
{
    UView::draw(update);
    UDrawPort port(this);
    port.focus();
    const URect& b = bounds_;
    port.setPen(UPen(UColor::kBlack));
    // The headings in the list's own font and text colour.
    UScheme& scheme = controlScheme(*this);
    UFont font = scheme.getFont(SchemeFont::kListFont);
    font.setColor(scheme.getColor(SchemeElement::kListFore));
    port.setFont(font);
    // The group headings over the columns and a bracket under each.
    UColumnList* columns = matrix_->getColumnList();
    // Gives the left edge of a column in this view; the 12 repeats the matrix's offset and must
    // change with it. The index one past the last column gives the total width, which supplies the
    // right end of the last group.
    const auto columnX = [&](int32_t column) {
        int32_t left = 0, right = 0;
        if (columns && column < ScVoiceListDef::kColumns)
            columns->getColumnExtent(column, left, right);
        else if (columns)
            left = columns->getTotalWidth();
        return b.left + 12 + left;
    };
    const struct {
        const char* title;
        int32_t first, last;
    } groups[] = {{"Properties", 0, 3}, {"Rests", 4, 6}, {"Stems", 7, 7}};
    for (const auto& g : groups) {
        // The right end stops 2 short of the next group, so neighbouring brackets do not run
        // together.
        const int32_t x0 = columnX(g.first), x1 = columnX(g.last + 1) - 2;
        port.drawTextInRect(tr(g.title), URect(x0, b.top, x1, b.top + 12), 0, 2);
        port.moveTo(UPoint(x0, b.top + 14));
        port.lineTo(UPoint(x1, b.top + 14));
    }
}

// --- Tablature page ----------------------------------------------------------------------------

const uint8_t ScStaffTabController::kTunings[2][kStrings] = {{64, 59, 55, 50, 45, 40}, {43, 38, 33, 28, 0, 0}};

ScStaffTabController::ScStaffTabController(ScStaffCommonController* common) : ScStaffPageController("Tablature", common)
{
    // The position of a name selects the row of kTunings, so both must keep the same order.
    static const char* const tunings[] = {"Guitar", "Bass", nullptr};
    bind("Instr", 63, new UStringListValue(tunings));
    bind("Tabmode", 64, onOff());
    // "String1" gets tag 65 and the others follow. change() subtracts 65 to find the string again,
    // and tag 71 is already in use, which leaves room for six.
    for (int32_t i = 0; i < kStrings; ++i)
        strings_[i] = bind(("String" + std::to_string(i + 1)).c_str(), 65 + i, new PMidiNoteValue(0, 127));
    bind("NoStemsRests", 71, onOff());
    bind("MidiChan", 72, onOff());
    reload();
}

// Counts up to the first 0, which marks the end of the strings: the bass tuning 43, 38, 33, 28, 0,
// 0 gives 4. A 0 in the middle hides the strings after it.
int16_t ScStaffTabController::countStrings(const StaffInstrumentAttrib& instrument)
{
    int16_t count = 0;
    while (count < kStrings && instrument.strings[count] != 0)
        ++count;
    return count;
}

void ScStaffTabController::reload()
{
    const StaffInstrumentAttrib& in = settings().instrument;
    show(getValue("Tabmode", 0), in.flags & 0x1 ? 1 : 0);
    for (int32_t i = 0; i < kStrings; ++i)
        show(strings_[i], in.strings[i]);
    show(getValue("NoStemsRests", 0), in.flags & 0x4 ? 1 : 0);
    show(getValue("MidiChan", 0), in.flags & 0x2 ? 1 : 0);
}

// In tablature mode (flag 0x1) the staff has one line for each string, so edits that may alter the
// string count also set the line count.
bool ScStaffTabController::change(int32_t tag, UValue& value)
{
    VoiceData& s = settings();
    StaffInstrumentAttrib& in = s.instrument;
    const int32_t v = value.getValue();
    bool recount = false;
    if (tag >= 65 && tag < 65 + kStrings) {
        in.strings[tag - 65] = uint8_t(std::clamp(v, 0, 127));
        recount = in.flags & 0x1;
    } else {
        switch (tag) {
        case 63: {
            const auto& tuning = kTunings[std::clamp(v, 0, 1)];
            // Every place is written, zeros included, so that changing from guitar to bass clears
            // the last two strings.
            for (int32_t i = 0; i < kStrings; ++i) {
                in.strings[i] = tuning[i];
                show(strings_[i], tuning[i]);
            }
            recount = in.flags & 0x1;
            break;
        }
        case 64:
            setBit(in.flags, 0x1, v != 0);
            // Turning tablature on takes the line count from the strings; turning it off leaves
            // the line count as it stands.
            recount = v != 0;
            break;
        case 71: setBit(in.flags, 0x4, v != 0); break;
        case 72: setBit(in.flags, 0x2, v != 0); break;
        default: return false;
        }
    }
    if (recount)
        s.size.numLines = countStrings(in);
    return true;
}

// --- Key and clef preview ---------------------------------------------------------------------

ScValuePreview::ScValuePreview(const URect& frame, const char* name, UValue* a, UValue* b, UValue* c)
    : UView(frame, name), values_{a, b, c}
{
    // A slot may be null, as when a page has no value of that name, and is passed over here and in
    // the destructor.
    for (UValue* v : values_)
        if (v)
            v->addDependent(this);
}

ScValuePreview::~ScValuePreview()
{
    for (UValue* v : values_)
        if (v)
            v->removeDependent(this);
}

void ScValuePreview::update(CmObject* sender, int32_t hint)
{
    // Taken by reference so that a value that ends can empty its slot; draw() and the destructor
    // then skip it. Any other hint redraws the preview.
    for (UValue*& v : values_)
        if (sender == v) {
            if (hint == UValue::kHintDestroyed)
                v = nullptr;
            else
                invalidate(bounds_);
            return;
        }
    UView::update(sender, hint);
}

// The slots are, in order, LowerStaff, the clef and the key, and draw() reads them by these
// positions.
ScKeyClefPreview::ScKeyClefPreview(const URect& frame, ScStaffMainController* page)
    : ScValuePreview(frame, "keyclefs", page->findValue("LowerStaff", 0), page->findValue("sb1", 0),
                     page->findValue("sb2", 0)),
      page_(page)
{
}

void ScKeyClefPreview::draw(const URect& update)
{
    UView::draw(update);
    VoiceInfo& info = page_->getCommon()->working();
    // LowerStaff may be missing, and the upper staff is then drawn; without a staff, a clef or a
    // key value there is nothing to show.
    if (!info.staff || !values_[1] || !values_[2])
        return;
    // The switch alone is not enough: the staff needs a lower one, otherwise the upper staff is
    // drawn.
    const bool lower = values_[0] && values_[0]->getValue() != 0 && info.lowerStaff;
    const int32_t clef = std::clamp(values_[1]->getValue(), 0, ScStaffMainController::kClefs - 1);
    const int32_t key = std::clamp(values_[2]->getValue(), 0, ScStaffMainController::kKeys - 1);
    drawKeyClefPreview(*this, lower ? *info.lowerStaff : *info.staff, ScStaffMainController::kClefCodes[clef],
                       ScStaffMainController::kKeyCodes[key], nullptr);
}

// --- Fixed stem preview ------------------------------------------------------------------------

ScFixedStemPreview::ScFixedStemPreview(const URect& frame, UValue* on, UValue* up, UValue* down)
    : ScValuePreview(frame, "fixstemdisplay", on, up, down)
{
}

// Draws a five-line staff with two note heads and their fixed stems, and leaves the view blank
// while the switch is off or missing.
void ScFixedStemPreview::draw(const URect& update)
{
    UView::draw(update);
    if (!values_[0] || values_[0]->getValue() == 0)
        return;
    UDrawPort port(this);
    port.focus();
    const int32_t left = bounds_.left, top = bounds_.top + 4 * kUnit;
    // Heights are counted in units down from the top line, which lies 4 units below the view's
    // edge. Lines are 6 units apart, so the heads at 3 and 21 sit in the middle of the top and
    // bottom spaces.
    const auto y = [&](int32_t units) { return top + units * kUnit; };
    port.setPen(UPen(UColor::kBlack));
    for (int32_t line = 0; line <= 24; line += 6) {
        port.moveTo(UPoint(left, y(line)));
        port.lineTo(UPoint(bounds_.right, y(line)));
    }
    port.setBrush(UBrush(UColor::kBlack));
    for (int32_t at : {3, 21})
        port.fillOval(URect(left + 30 * kUnit, y(at) - 3 * kUnit / 2 - 1, left + 37 * kUnit + 1, y(at) + 3 * kUnit / 2 + 1));
    // The ends are put in order first, so a stem is drawn from top to bottom whichever end the
    // setting supplies.
    const auto stem = [&](int32_t x, int32_t a, int32_t b) {
        port.moveTo(UPoint(left + x * kUnit, y(std::min(a, b))));
        port.lineTo(UPoint(left + x * kUnit, y(std::max(a, b))));
    };
    // The upward stem stands at the right edge of the upper head, the downward one at the left
    // edge of the lower head. A StemUp of -3 runs from 3 units above the top line to the head at
    // 3, a length of 6.
    stem(37, values_[1] ? values_[1]->getValue() : 0, 3);
    stem(30, 21, values_[2] ? values_[2]->getValue() : 0);
}

// --- Holder ------------------------------------------------------------------------------------

ScStaffSettingsHolder::ScStaffSettingsHolder(ScoreFrame* frame, ScStatusValues* status)
{
    common_ = new ScStaffCommonController(frame, status);
    main_ = new ScStaffMainController(common_);
    options_ = new ScStaffOptionsController(common_);
    poly_ = new ScStaffPolyController(common_);
    tab_ = new ScStaffTabController(common_);
    // The main page finds the other pages through this list when its view is built, so it has to
    // be set before buildContent().
    main_->setPages({options_, poly_, tab_});
}

ScStaffSettingsHolder::~ScStaffSettingsHolder()
{
    // The main page's list is emptied first because it may outlive this release and would then
    // point to pages that are gone. The common controller goes last, as the pages unsubscribe from
    // it in their destructors.
    main_->setPages({});
    for (ScStaffPageController* page : std::initializer_list<ScStaffPageController*>{tab_, poly_, options_, main_})
        page->release();
    common_->release();
}

// Stacks the pages above the common strip and sizes the root around both. If a description yields
// no view, that part is left out and the rest is still built.
UView* ScStaffSettingsHolder::buildContent()
{
    auto* root = new UView(URect(0, 0, 0, 0), nullptr);
    auto* area = new UView(URect(0, 0, 100, 100), nullptr);
    UIWizard& wizard = UIWizard::instance();
    if (UView* page = wizard.createView(kPageDescription, main_)) {
        // The page description's help reference is the page's help key.
        UIDescription* description = wizard.getDescription();
        UIElement* element = description ? description->findViewDescription(kPageDescription) : nullptr;
        // The kind of the element and the class of the view are tested first because both static
        // casts below depend on them.
        if (element && element->getKind() == kSkinTemplate && page->isA("UBaseView"))
            if (const CmStr& help = static_cast<UITemplateElement*>(element)->help; !help.isEmpty())
                static_cast<UBaseView*>(page)->setHelpKey(help.text());
        page->setName(tr("Main"));
        area->addChild(page);
        // The area must have its final size before the common strip is placed beneath it.
        area->sizeToChildren(28, 8);
    }
    root->addChild(area);
    if (UView* common = wizard.createView(kCommonDescription, common_)) {
        URect r = common->getFrame();
        const URect a = area->getFrame();
        // The strip takes the area's width and keeps its own height: under an area ending at 300,
        // a strip 40 high reaches from 300 to 340.
        common->setFrame(URect(a.left, a.bottom, a.right, a.bottom + r.getHeight()), false);
        root->addChild(common);
    }
    root->sizeToChildren(8, 0);
    return root;
}

// --- Panel -------------------------------------------------------------------------------------

CreateStaffSettingsPanel::CreateStaffSettingsPanel(const CreateStaffSettingsPanel& other) : CreateScorePanel(other)
{
    // A copy builds its own holder.
}

CreateStaffSettingsPanel::~CreateStaffSettingsPanel()
{
    if (holder_)
        holder_->release();
}

// Builds a fresh holder each time and drops the previous one, so the content starts from the
// score's current staff. Without a frame there is no content; without a view the staff is followed
// by idle messages alone.
UView* CreateStaffSettingsPanel::createContent(CmObject*)
{
    ScoreFrame* frame = getContext();
    if (!frame)
        return nullptr;
    UScoreView* view = frame->getView();
    if (holder_)
        holder_->release();
    holder_ = new ScStaffSettingsHolder(frame, view ? view->getStatusValues() : nullptr);
    return holder_->buildContent();
}

void CreateStaffSettingsPanel::attachToPanel(ScorePanel& panel, CmObject*)
{
    panel.sizeToChildren(0, 8);
    if (!holder_)
        return;
    // The builder releases its own reference when it ends, and in openStaffSettings() it is a
    // local object, so the panel needs a reference that lasts beyond it.
    holder_->retain();
    panel.setController(holder_);
    // The holder may outlive the panel (released late): a closed panel is not retitled.
    holder_->common()->setTitleSink([](const std::string& title) {
        // The panel is looked up at every call instead of being captured, so no pointer to a
        // closed panel is kept.
        if (ScorePanel* open = findOpenScorePanel(kNumber))
            open->setName(title.c_str());
    });
    holder_->common()->setCloseSink([] { closeScorePanelAfterApply(kNumber); });
    holder_->common()->followIdle(true);
    // Set directly this once, because the staff was loaded in the constructor, before there was a
    // title sink to call.
    panel.setName(holder_->common()->panelTitle().c_str());
}

// Makes the staff current before anything else, since both an open panel and a new one load the
// score's current staff. Returns false when a new panel could not be opened.
bool openStaffSettings(ScoreFrame& frame, Voice& staff)
{
    if (Score* score = frame.getScore())
        score->setCurrentStaff(&staff, false);
    if (ScorePanel* open = findOpenScorePanel(CreateStaffSettingsPanel::kNumber)) {
        // An open panel follows the staff.
        if (auto* holder = dynamic_cast<ScStaffSettingsHolder*>(open->getController()))
            holder->common()->loadCurrentStaff();
        open->show();
        return true;
    }
    CreateStaffSettingsPanel builder(&frame);
    return builder.openPanel(true) != nullptr;
}

void registerStaffSettingsControllers()
{
    // The score window's header double-click and MIDI > Scores > "Staff Settings...".
    setStaffSettingsOpener(&openStaffSettings);
    // The panel builder is registered with a function that makes default instances. The classes
    // below pass nullptr instead; the code above constructs them with the arguments they need.
    registerClass<CreateStaffSettingsPanel>(CreateScorePanel::classRecord(), &createDefaultInstance<CreateStaffSettingsPanel>);
    registerClass<ScStaffSettingsHolder>(FShared::classRecord(), nullptr);
    registerClass<ScStaffPageController>(UDialogController::classRecord(), nullptr);
    registerClass<ScStaffCommonController>(UDialogController::classRecord(), nullptr);
    registerClass<ScStaffMainController>(ScStaffPageController::classRecord(), nullptr);
    registerClass<ScStaffOptionsController>(ScStaffPageController::classRecord(), nullptr);
    registerClass<ScStaffPolyController>(ScStaffPageController::classRecord(), nullptr);
    registerClass<ScStaffTabController>(ScStaffPageController::classRecord(), nullptr);
    registerClass<ScVoiceListDef>(UMatrixDef::classRecord(), nullptr);
    registerClass<ScVoiceListView>(UView::classRecord(), nullptr);
    registerClass<ScValuePreview>(UView::classRecord(), nullptr);
    registerClass<ScKeyClefPreview>(ScValuePreview::classRecord(), nullptr);
    registerClass<ScFixedStemPreview>(ScValuePreview::classRecord(), nullptr);
}

} // namespace lumetra
