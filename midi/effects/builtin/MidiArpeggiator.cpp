/*
 * Turns held keys into arpeggios with two engines: one for notes played back by the track, one for
 * live input. processEvent and processLiveEvent queue the notes; processRange steps an engine once
 * per tick, called with flag 0 for the played engine and from onTimer for the live one. The
 * engines work through takeArpInput, requeueArpInput, makeArpNote and sendArpNote. Settings belong
 * to the main thread, which copies them into atomics with publish; takeUp brings them into an
 * engine's state before it steps. The transport callbacks put the engines' clocks back in place
 * after a locate, a cycle, a start or a stop.
 */
#include "midi/effects/builtin/MidiArpeggiator.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "midi/effects/builtin/PEffectBlocks.h"
#include "model/playback/PParamEvent.h"
#include "persistence/streams/FMemoryStream.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

constexpr int32_t kChoiceCount = arpsettings::kChoiceCount;

// One name per tag, in tag order, since getParameterTag turns the matching index into an id. The
// spellings are lookup keys, so they stay as they are, "Threshhold" included.
constexpr const char* kValueNames[PMidiArpeggiator::kTagCount] = {
    "ArpeggiatorMute",       "ArpeggiatorMode",      "ArpeggiatorThreshhold",     "ArpeggiatorQuantize",
    "ArpeggiatorLength",     "ArpeggiatorlowerLim",  "ArpeggiatorUpperLim",       "ArpeggiatorNoteMin",
    "ArpeggiatorNoteMax",    "ArpeggiatorRecMode",   "ArpeggiatorRange",          "ArpeggiatorImmediateRange",
    "ArpeggiatorUseClassic", "ArpeggiatorPort",      "ArpeggiatorChannel",        "ArpeggiatorTab1",
    "ArpeggiatorTab2",       "ArpeggiatorTab3",      "ArpeggiatorTab4",           "ArpeggiatorTab5",
    "ArpeggiatorTab6",       "ArpeggiatorTab7",      "ArpeggiatorTab8",           "ArpeggiatorTab9",
    "ArpeggiatorTab10",      "ArpeggiatorTab11",     "ArpeggiatorTab12",          "ArpeggiatorThru",
    "ArpeggiatorMode1",      "ArpeggiatorMode2",     "ArpeggiatorMode3",          "ArpeggiatorMode4",
    "ArpeggiatorMode5",      "ArpeggiatorReset"};

// Modes tested by updateEnables: with one of these bits set and a range of 0, the immediate-range
// switch is disabled.
constexpr uint32_t kNotClassicBits = ArpSharedState::kRandom | ArpSharedState::kWalk | ArpSharedState::kRecMode;

// The values of the block's step 5 and step 7, in their stored order.
constexpr int32_t kStoredCounts[] = {PMidiArpeggiator::kThreshold, PMidiArpeggiator::kQuantize,
                                     PMidiArpeggiator::kLength,    PMidiArpeggiator::kRange,
                                     PMidiArpeggiator::kLowerLimit, PMidiArpeggiator::kUpperLimit,
                                     PMidiArpeggiator::kNoteMin,   PMidiArpeggiator::kNoteMax};
// Writing and reading both walk this list, so a change in its order would make stored blocks load
// into the wrong values.
constexpr int32_t kStoredSwitches[] = {PMidiArpeggiator::kUseClassic, PMidiArpeggiator::kImmediateRange,
                                       PMidiArpeggiator::kRecMode, PMidiArpeggiator::kThru, PMidiArpeggiator::kMode};

} // namespace

PMidiArpeggiator::PMidiArpeggiator()
    : PMidiEffect(kComponent, nullptr, 0, true, false),
      modeChoice_(arpsettings::kChoiceNames),
      quantize_(arpsettings::kNoteValueNames),
      length_(arpsettings::kNoteValueNames)
{
    // The limits are set before the value, so that the default note value is judged against the
    // list's own range.
    for (UStringListValue* list : {&quantize_, &length_}) {
        list->setMin(0);
        list->setMax(arpsettings::kNoteValueCount - 1);
        list->setValue(arpsettings::kDefaultNoteValue);
    }
    modeChoice_.setMin(0);
    modeChoice_.setMax(kChoiceCount - 1);
    modeChoice_.setValue(arpsettings::choiceOf(mode_));
    lowerLimit_.setValue(1);
    upperLimit_.setValue(127);
    noteMin_.setValue(1);
    noteMax_.setValue(127);
    range_.setValue(12);
    // Placed by position: entry n is the value of tag n. Tag 13, the port, has no value and stays
    // null, so users of the table test for that. The tabs, thru, mode switches and reset are
    // filled in below.
    values_ = {&mute_,      &modeChoice_, &threshold_, &quantize_,       &length_,     &lowerLimit_, &upperLimit_,
               &noteMin_,   &noteMax_,    &recMode_,   &range_,          &immediateRange_, &useClassic_, nullptr,
               &channel_};
    for (int32_t i = 0; i < ArpSharedState::kPatternSteps; ++i)
        values_[size_t(kFirstTab + i)] = &tabs_[size_t(i)];
    values_[kThru] = &thru_;
    for (int32_t i = 0; i < kChoiceCount; ++i)
        values_[size_t(kFirstModeSwitch + i)] = &modeSwitches_[size_t(i)];
    values_[kReset] = &reset_;
    // The local id stored here is what parameterChanged later turns back into a tag through
    // indexOf.
    for (int32_t tag = 0; tag < kTagCount; ++tag)
        if (values_[size_t(tag)])
            values_[size_t(tag)]->setTag(kFirstId + tag);
    // The flag tells the engines apart in their calls back to this object: true takes input from
    // the held list, false from the live input queue.
    played_ = std::make_unique<ArpEngine>(*this, true);
    live_ = std::make_unique<ArpEngine>(*this, false);
    updateEnables();
    // Both requests are raised so that each engine builds its notes and sets its key range when it
    // first takes up the settings.
    publish(true, true);
}

PMidiArpeggiator::~PMidiArpeggiator()
{
    // Off the transport's thread before the engines it steps go.
    deactivate();
    closeEditors();
}

void PMidiArpeggiator::copySettingsFrom(const PMidiArpeggiator& other)
{
    // The values alone do not carry everything: the mode bits, pattern, chord and current switch
    // are members of their own and are copied below.
    for (int32_t tag = 0; tag < kTagCount; ++tag)
        if (values_[size_t(tag)])
            values_[size_t(tag)]->setValue(other.values_[size_t(tag)]->getValue());
    mode_ = other.mode_;
    pattern_ = other.pattern_;
    patternLength_ = other.patternLength_;
    chord_ = other.chord_;
    currentSwitch_ = other.currentSwitch_;
    updateEnables();
    // Asks the copy's engines for a rebuild and a new range, as they may have taken up other
    // settings before.
    publish(true, true);
}

CmObject* PMidiArpeggiator::clone() const
{
    auto* copy = new PMidiArpeggiator;
    copy->setName(getName().text());
    copy->copySettingsFrom(*this);
    return copy;
}

// ---- Settings (main thread)

void PMidiArpeggiator::publish(bool rebuild, bool range)
{
    // The stores are relaxed and become visible through the release increment of `settings` at the
    // end, which takeUp loads with acquire. A new field must therefore be stored before that
    // increment. Several calls between two steps simply merge: the engine reads the latest values
    // once.
    Published& p = published_;
    p.mode.store(mode_, std::memory_order_relaxed);
    p.threshold.store(threshold_.getValue(), std::memory_order_relaxed);
    // Quantize and length leave here as ticks, not as the list positions the values hold, so the
    // engines need no table lookup.
    p.quantize.store(arpsettings::noteValueTicks(quantize_.getValue()), std::memory_order_relaxed);
    p.length.store(arpsettings::noteValueTicks(length_.getValue()), std::memory_order_relaxed);
    p.range.store(range_.getValue(), std::memory_order_relaxed);
    p.lowerLimit.store(lowerLimit_.getValue(), std::memory_order_relaxed);
    p.upperLimit.store(upperLimit_.getValue(), std::memory_order_relaxed);
    p.mute.store(isOn(kMute), std::memory_order_relaxed);
    p.recMode.store(isOn(kRecMode), std::memory_order_relaxed);
    p.thru.store(isOn(kThru), std::memory_order_relaxed);
    p.patternLength.store(patternLength_, std::memory_order_relaxed);
    for (size_t i = 0; i < pattern_.size(); ++i)
        p.pattern[i].store(pattern_[i], std::memory_order_relaxed);
    for (size_t i = 0; i < chord_.size(); ++i)
        p.chord[i].store(chord_[i], std::memory_order_relaxed);
    p.noteMin.store(noteMin_.getValue(), std::memory_order_relaxed);
    p.noteMax.store(noteMax_.getValue(), std::memory_order_relaxed);
    // A count instead of a flag, because two engines have to notice the request. Each compares it
    // with the count it last saw; a flag cleared by one would be missed by the other.
    if (rebuild)
        p.rebuilds.fetch_add(1, std::memory_order_relaxed);
    if (range)
        p.ranges.fetch_add(1, std::memory_order_relaxed);
    // Last: a side that sees the new count reads what was stored before it.
    p.settings.fetch_add(1, std::memory_order_release);
}

void PMidiArpeggiator::showMode(int32_t choice)
{
    // Keeps three things in step: the choice list, the lit switch and currentSwitch_, which
    // parameterChanged uses to know which switch to turn off.
    modeChoice_.setValue(choice);
    currentSwitch_ = choice;
    modeSwitches_[size_t(choice)].setValue(1);
}

void PMidiArpeggiator::updateEnables()
{
    // The shown choice is derived from the mode bits, so a change of bits by another control also
    // shows up in the mode list.
    showMode(arpsettings::choiceOf(mode_));
    const bool classic = isOn(kUseClassic);
    const bool rangeZero = range_.getValue() == 0;
    threshold_.setEnabled(!(mode_ & ArpSharedState::kRecMode));
    // The lowest and highest note can be edited only while the range is 0; with the initial range
    // of 12 both are disabled.
    noteMin_.setEnabled(rangeZero);
    noteMax_.setEnabled(rangeZero);
    // Disabled only when both conditions hold: a random mode with range 0 disables it, the same
    // mode with range 12 leaves it enabled.
    immediateRange_.setEnabled(!((mode_ & kNotClassicBits) && rangeZero));
    useClassic_.setEnabled(!(mode_ & ArpSharedState::kRandom));
    // The invert switch and the pattern tabs are usable in classic mode only.
    modeSwitches_[arpsettings::kInvert].setEnabled(classic);
    for (ArpTabValue& tab : tabs_)
        tab.setEnabled(classic);
}

void PMidiArpeggiator::patternFromTabs()
{
    std::array<int32_t, ArpSharedState::kPatternSteps> steps{};
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = tabs_[i].getValue();
    // The tabs are set again from `steps` afterwards, so they show the row as patternFromSteps
    // left it. setValue is used on them here without a publish; the caller does that once the
    // pattern and its length are both in place.
    patternLength_ = arpsettings::patternFromSteps(steps, pattern_);
    for (size_t i = 0; i < steps.size(); ++i)
        tabs_[i].setValue(steps[i]);
}

bool PMidiArpeggiator::parameterChanged(UValue* value, double)
{
    // A null value or an id not in the table changes nothing and publishes nothing.
    const int32_t tag = value ? indexOf(value->getTag()) : -1;
    if (tag < 0)
        return true;
    // What the engines must do beyond reading new numbers: `rebuild` asks for their notes to be
    // made again, `range` for the key limits to be set again.
    bool rebuild = false;
    bool range = false;
    const bool on = value->getValue() != 0;
    switch (tag) {
    case kMode:
        mode_ = arpsettings::withChoice(mode_, value->getValue());
        rebuild = true;
        break;
    // The sole case that raises `range`; takeUp then passes both limits to the engine together.
    case kNoteMin:
    case kNoteMax:
        settingsChanged();
        range = true;
        break;
    case kRecMode:
        mode_ = on ? mode_ | ArpSharedState::kRecMode : mode_ & ~uint32_t(ArpSharedState::kRecMode);
        break;
    case kImmediateRange:
        mode_ = on ? mode_ | ArpSharedState::kImmediateRange : mode_ & ~uint32_t(ArpSharedState::kImmediateRange);
        settingsChanged();
        rebuild = true;
        break;
    case kUseClassic:
        // The switch and the bit are opposites: classic on clears kWalk, classic off sets it.
        mode_ = on ? mode_ & ~uint32_t(ArpSharedState::kWalk) : mode_ | ArpSharedState::kWalk;
        break;
    case kRange:
        settingsChanged();
        rebuild = true;
        break;
    // Values without a case or a branch here, such as threshold, quantize, length and mute, need
    // no work of their own: the publish below is enough.
    default:
        if (tag >= kFirstTab && tag < kFirstTab + ArpSharedState::kPatternSteps) {
            patternFromTabs();
            settingsChanged();
        } else if (tag >= kFirstModeSwitch && tag < kFirstModeSwitch + kChoiceCount) {
            const int32_t choice = tag - kFirstModeSwitch;
            // The mode switches act as one group: the old one goes off before the chosen one goes
            // on. Clicking the lit switch leaves it lit, because it is set to 1 again whatever the
            // click made of it.
            if (choice != currentSwitch_)
                modeSwitches_[size_t(currentSwitch_)].setValue(0);
            modeSwitches_[size_t(choice)].setValue(1);
            currentSwitch_ = choice;
            modeChoice_.setValue(choice);
            // The same switch can mean different bits depending on classic mode, so that setting
            // is passed along with the choice.
            mode_ = arpsettings::withSwitch(mode_, choice, isOn(kUseClassic));
            rebuild = true;
        }
        break;
    }
    // Runs before the publish and for each known tag, because one setting can enable or disable
    // the controls of another.
    updateEnables();
    publish(rebuild, range);
    return true;
}

void PMidiArpeggiator::setChord(const bool (&marked)[ArpEngine::kKeys])
{
    // Unused places hold -1, which is no key. Marking 60, 64 and 67 gives 60, 64, 67, -1 and so
    // on: ascending, however the keys were clicked. Once the table is full, higher keys are left
    // out.
    chord_.fill(-1);
    size_t made = 0;
    for (int32_t key = 0; key < ArpEngine::kKeys && made < size_t(ArpEngine::kTableSize); ++key)
        if (marked[key])
            chord_[made++] = int8_t(key);
    settingsChanged();
    // A chord needs neither a rebuild nor a range request; the new settings count alone makes the
    // engines read it.
    publish(false, false);
}

int32_t PMidiArpeggiator::indexOf(int32_t localId) const
{
    const int32_t tag = localId - kFirstId;
    // Ids outside the table and the empty port slot both give -1, so callers may use any other
    // result as an index without a further null test.
    return tag >= 0 && tag < kTagCount && values_[size_t(tag)] ? tag : -1;
}

UValue* PMidiArpeggiator::queryParameterKind5(int32_t tag)
{
    const int32_t index = indexOf(localIdForTag(tag));
    if (index < 0)
        return nullptr;
    UValue* answer = values_[size_t(index)];
    // Set on each query, so the value reports its changes to this effect under the local id.
    answer->setOwner(this, kFirstId + index);
    return answer;
}

UValue* PMidiArpeggiator::getParameterTag(const char* name)
{
    if (name)
        for (int32_t tag = 0; tag < kTagCount; ++tag)
            if (std::strcmp(name, kValueNames[tag]) == 0)
                return queryParameterKind5(kFirstId + tag);
    return PMidiEffect::getParameterTag(name);
}

namespace {
// Main thread only, like the panels they make.
PArpeggiatorPanelOpener gPanelOpener = nullptr;
// While the opener is null, openEditor uses the built-in view; while the closer is null,
// closeEditors skips it.
PArpeggiatorPanelCloser gPanelCloser = nullptr;
} // namespace

void setArpeggiatorPanelHooks(PArpeggiatorPanelOpener opener, PArpeggiatorPanelCloser closer)
{
    gPanelOpener = opener;
    gPanelCloser = closer;
}

UView* PMidiArpeggiator::openEditor(int32_t mode, const char* title)
{
    // Mode 1, a window of its own, is the one mode with an editor here.
    if (mode != 1)
        return nullptr;
    if (!gPanelOpener)
        return openBuiltinEditor(*this, kComponent, "MidiArpeggiatorView", nullptr, mode, title);
    CmStr name = kComponent;
    name += " ";
    name += title ? title : "";
    // The hook shows the panel itself, so null is returned although an editor did open; a caller
    // cannot read null as a failure. The window name is the component and the title with a space
    // between.
    gPanelOpener(*this, name.text());
    return nullptr;
}

bool PMidiArpeggiator::closeEditors()
{
    // Drops the reference taken in adoptKeyboard and clears the pointer, so that calling this
    // again, as the destructor does, releases nothing twice.
    if (keyboard_) {
        keyboard_->getObject()->release();
        keyboard_ = nullptr;
    }
    // Called whether or not a panel was opened for this effect, before the built-in editors close.
    if (gPanelCloser)
        gPanelCloser(*this);
    return closeBuiltinEditors(*this);
}

UView* PMidiArpeggiator::createCustomView(UIElement* element, UIDescription*)
{
    // The preset list gets the first chance at an element; what it does not recognise is offered
    // to the keyboard.
    if (UView* presets = preset_.makeView(element))
        return presets;
    return makeEffectKeyboard(*this, element);
}

bool PMidiArpeggiator::getKeyboardLook(const char* name, PEffectKeyboard::Look& look)
{
    if (!name || std::strcmp(name, "KeyboardView") != 0)
        return false;
    look.options = kKeyboardOptions;
    look.markColour = kKeyboardMarkColour;
    look.lowestKey = kKeyboardLowestKey;
    look.listener = this;
    return true;
}

void PMidiArpeggiator::adoptKeyboard(const char*, PEffectKeyboard* keyboard)
{
    if (!keyboard)
        return;
    if (keyboard_)
        keyboard_->getObject()->release();
    keyboard_ = keyboard;
    keyboard->getObject()->retain();
    // A fresh keyboard does not know the stored chord, so its keys are marked at once.
    showChord();
}

void PMidiArpeggiator::showChord()
{
    if (!keyboard_)
        return;
    // Sets all keys, unmarking those outside the chord. The -1 of an unused place matches none, as
    // keys run from 0 to 127.
    for (int32_t key = 0; key < ArpEngine::kKeys; ++key)
        keyboard_->setMarked(key, std::find(chord_.begin(), chord_.end(), int8_t(key)) != chord_.end());
}

void PMidiArpeggiator::update(CmObject* sender, int32_t hint)
{
    if (keyboard_ && sender == keyboard_->getObject()) {
        if (hint == 1) {
            bool marked[ArpEngine::kKeys] = {};
            // The full set of marks is gathered first and the chord rebuilt from it, instead of
            // following single key changes.
            for (int32_t key = 0; key < ArpEngine::kKeys; ++key)
                marked[key] = keyboard_->isMarked(key);
            setChord(marked);
            // A key past the twelfth is not played: the keyboard shows the chord as kept.
            showChord();
        }
        return;
    }
    PMidiEffect::update(sender, hint);
}

// ---- Events

void PMidiArpeggiator::bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
{
    PMidiEffect::bind(host, index, isInsert, isSend);
    // Live keys must arpeggiate with the transport stopped too, and the timer drives the live
    // engine in both states. Its interval is the lookahead.
    setPlayInStop(true);
    setTimerInterval(kLookahead);
    if (host)
        activatePorts();
}

bool PMidiArpeggiator::ignoresEvent(PEvent* event)
{
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    // Notes, on and off, are what the arpeggiator takes; other events, including those that are
    // not PMidiEvent, are passed along.
    return !midi || (midi->getStatus() != 0x90 && midi->getStatus() != 0x80);
}

bool PMidiArpeggiator::processEvent(PEvent* event)
{
    if (!event)
        return false;
    // Automation is left to the base before any of the note handling.
    if (dynamic_cast<PParamEvent*>(event))
        return PMidiEffect::processEvent(event);
    if (event->hasFlag(PMidiEvent::kLiveInputFlag))
        return processLiveEvent(event);
    const bool channelMessage = !event->hasFlag(kNoChannelMessageFlag);
    // Playback notes are held for the played engine. With thru off they stop here and only the
    // arpeggio is heard; with thru on the same event is both held and passed on. A bypassed effect
    // holds nothing.
    if (!isBypassed() && !ignoresEvent(event) && channelMessage) {
        holdInput(event);
        if (!published_.thru.load(std::memory_order_relaxed))
            return false;
    }
    return passOnThroughSlot(event, true);
}

bool PMidiArpeggiator::processLiveEvent(PEvent* event)
{
    if (!event)
        return false;
    if (!isBypassed() && !ignoresEvent(event)) {
        // Live notes go to the input queue, apart from the held playback notes, so each engine
        // sees its own keys.
        takeInput(event);
        if (!published_.thru.load(std::memory_order_relaxed))
            return false;
    }
    passOn(event);
    return false;
}

// ---- The engines' thread

void PMidiArpeggiator::takeUp(bool played)
{
    Seen& seen = played ? seenPlayed_ : seenLive_;
    ArpSharedState& state = arpState(played);
    ArpEngine& arp = engine(played);
    Published& p = published_;
    // Refreshed on each call, ahead of the early return below, because the transport starts and
    // stops without any settings change.
    state.transportRunning = !isStopped();
    // Pairs with the release in publish: a new count guarantees the values stored before it. If
    // another publish is under way during the loads, some may already be newer; its own increment
    // then makes the next call read them all again.
    const uint32_t settings = p.settings.load(std::memory_order_acquire);
    if (settings == seen.settings)
        return;
    seen.settings = settings;
    state.mode = p.mode.load(std::memory_order_relaxed);
    state.threshold = p.threshold.load(std::memory_order_relaxed);
    state.quantize = p.quantize.load(std::memory_order_relaxed);
    state.length = p.length.load(std::memory_order_relaxed);
    state.range = p.range.load(std::memory_order_relaxed);
    state.lowerLimit = p.lowerLimit.load(std::memory_order_relaxed);
    state.upperLimit = p.upperLimit.load(std::memory_order_relaxed);
    state.mute = p.mute.load(std::memory_order_relaxed);
    state.recMode = p.recMode.load(std::memory_order_relaxed);
    state.patternLength = p.patternLength.load(std::memory_order_relaxed);
    for (size_t i = 0; i < state.pattern.size(); ++i)
        state.pattern[i] = p.pattern[i].load(std::memory_order_relaxed);
    for (size_t i = 0; i < state.chord.size(); ++i)
        state.chord[i] = p.chord[i].load(std::memory_order_relaxed);
    // Compared with this engine's own last count, so the played and the live engine each act once
    // on a request.
    if (const uint32_t rebuilds = p.rebuilds.load(std::memory_order_relaxed); rebuilds != seen.rebuilds) {
        seen.rebuilds = rebuilds;
        arp.requestRebuild();
    }
    if (const uint32_t ranges = p.ranges.load(std::memory_order_relaxed); ranges != seen.ranges) {
        seen.ranges = ranges;
        // Done only on a range request, unlike the plain numbers above, which are copied with each
        // new settings count.
        arp.setRange(p.noteMin.load(std::memory_order_relaxed), p.noteMax.load(std::memory_order_relaxed));
    }
}

int32_t PMidiArpeggiator::processRange(double fromTicks, double toTicks, int32_t flag)
{
    // Flag 0 comes from the transport; onTimer passes 1 for the live engine.
    const bool played = flag == 0;
    takeUp(played);
    ArpEngine& arp = engine(played);
    // A clock left far behind (a long stop) starts over: the engine sends at most its steps
    // per call anyway.
    arp.clock = std::max(fromTicks, toTicks - kRestartLimit);
    // One step per tick, the end excluded: from 100 to 104 the clock takes 100, 101, 102 and 103
    // and is left at 104. From 100.5 it ends at 104.5, and since onTimer starts at live_->clock,
    // no tick is stepped twice or skipped.
    while (arp.clock < toTicks) {
        arp.step();
        arp.clock += 1.0;
    }
    return 1;
}

void PMidiArpeggiator::onTimer(int32_t)
{
    if (isBypassed())
        return;
    const double ahead = getLookahead();
    if (isStopped()) {
        // Ticks to seconds at the current tempo: a lookahead of one quarter at 120 beats per
        // minute is 60 / 120 = 0.5 s.
        const double aheadSeconds = ahead * 60.0 / getTempo() / kTicksPerQuarter;
        // With the transport stopped the song position stands still, so the live engine follows
        // the running clock's seconds, converted to ticks.
        const double until = getClock().getClockTime() + aheadSeconds;
        processRange(live_->clock, secondsToTicks(until), 1);
        // Output is flushed one more lookahead beyond the stepped range, so notes due before the
        // next timer call do not wait for it.
        sendDueOutput(until + aheadSeconds);
    } else {
        // While running, the live engine follows the song position instead. The two time bases
        // differ, which is why onStarted and onStopped place its clock anew.
        const double until = getClock().getPositionTicks() + ahead;
        processRange(live_->clock, until, 1);
        sendDueOutput(ticksToOutputSeconds(until + ahead));
    }
}

void PMidiArpeggiator::placeEngine(bool played, double ticks)
{
    ArpEngine& arp = engine(played);
    // Both are set together: with the clock moved alone, the next step would still be due at a
    // time from before the jump.
    arp.clock = ticks;
    arp.nextStep = ticks;
}

void PMidiArpeggiator::onLocated(const TBarPosition&)
{
    // Remembered for onStarted, which may have to place the played engine here again.
    playedPosition_ = getPosition();
    placeEngine(true, playedPosition_);
    // Follows the same split as onTimer: clock seconds while stopped, song position while running.
    placeEngine(false, isStopped() ? secondsToTicks(getStopClock()) : getClock().getPositionTicks());
}

void PMidiArpeggiator::onCycleJump(double leftTicks, double lengthTicks, const TBarPosition&)
{
    // Clears what belongs to the finished pass in turn: held notes, then pending output measured
    // against the cycle's end in seconds, then the engine's own keys and notes.
    dropHeld(0);
    dropPending(false, getClock().ticksToSeconds(leftTicks + lengthTicks) + getCycleOffset());
    played_->reset();
    playedPosition_ = leftTicks;
    placeEngine(true, leftTicks);
    // Set straight in the played engine's state, not in mode_, so the rebuild concerns this engine
    // alone and is neither shown nor stored.
    playedState_.mode |= ArpSharedState::kRebuild | ArpSharedState::kRebuildToo;
}

bool PMidiArpeggiator::onCycleWrapped()
{
    // The base goes first and its answer is returned; only the live clock is added here.
    const bool done = PMidiEffect::onCycleWrapped();
    // The held live keys stay: only the live clock goes back to the pass's start.
    placeEngine(false, getClock().getLeftLocatorTicks());
    return done;
}

bool PMidiArpeggiator::onStopped()
{
    for (bool played : {true, false}) {
        // Both engines are reset before they are halted, so neither carries old keys into the next
        // start.
        engine(played).reset();
        engine(played).halt();
    }
    dropHeld(kMaximumWraps);
    // From now on onTimer counts by the clock's seconds, so the live engine moves to that time
    // base. Left at the song position, it could lie far from the times it is asked to reach.
    placeEngine(false, secondsToTicks(getClock().getClockTime()));
    return true;
}

bool PMidiArpeggiator::onStarted()
{
    // The played engine is put back to the remembered position only if the clock runs while the
    // effect is not yet active.
    if (getClock().isRunning() && !isActive()) {
        played_->reset();
        placeEngine(true, playedPosition_);
        dropPending(false, 0.0);
    }
    // The reverse of the move in onStopped: the live engine returns to song ticks.
    placeEngine(false, getClock().getPositionTicks());
    return true;
}

PEvent* PMidiArpeggiator::takeArpInput(bool played, double fromTicks, double toTicks)
{
    // The two lists are what separates the engines; requeueArpInput has to choose by the same
    // flag, or a note would move to the other engine.
    return nextInputEvent(fromTicks, toTicks, played ? getHeldInput() : getInputQueue());
}

void PMidiArpeggiator::requeueArpInput(bool played, PEvent* event)
{
    (played ? getHeldInput() : getInputQueue()).insertSorted(event);
    // Gives up the reference that came with the event from takeArpInput. It has to follow the
    // insertion, as the event could be gone before it reached the list.
    event->release();
}

// A blank note-on with key and velocity 0; the channel is put on in sendArpNote.
PMidiEvent* PMidiArpeggiator::makeArpNote() { return makeMidiEvent(0x90, 0, 0); }

void PMidiArpeggiator::sendArpNote(bool, PMidiEvent* note)
{
    // The track's channel; a send's output channel is put on as the note leaves (passOn).
    note->setChannel(uint8_t(getMidiChannel() & 0x0F));
    emitInput(note);
}

// ---- Storage

bool PMidiArpeggiator::writeBlock(FByteStream& stream) const
{
    // The layout is tag, version, mute, chord bytes, mode bits, counts, pattern steps and length,
    // switches, reserved words. readBlock takes them in the same order. The channel is not part of
    // the block, and the tabs are not stored separately since the pattern restores them.
    bool ok = stream.writeInt32(kTag) && stream.writeInt32(kVersion) && stream.writeInt32(mute_.getValue());
    for (int8_t note : chord_)
        ok = ok && stream.writeInt8(note);
    ok = ok && stream.writeUInt32(mode_);
    for (int32_t tag : kStoredCounts)
        ok = ok && stream.writeInt32(values_[size_t(tag)]->getValue());
    for (int16_t step : pattern_)
        ok = ok && stream.writeInt16(step);
    ok = ok && stream.writeInt16(int16_t(patternLength_));
    for (int32_t tag : kStoredSwitches)
        ok = ok && stream.writeInt32(values_[size_t(tag)]->getValue());
    // Filler that keeps the block's size; readBlock reads these words and discards them.
    for (int32_t i = 0; i < kReservedWords; ++i)
        ok = ok && stream.writeInt32(kVersion);
    return ok;
}

bool PMidiArpeggiator::readBlock(FByteStream& stream, FArchive*)
{
    // Put back at the end, so a byte order adopted for this block does not affect what is read
    // after it.
    const int16_t order = stream.byteOrder;
    // Without the expected tag the settings stay as they are, nothing is published, and the result
    // is still true.
    if (effectblocks::readTagged(stream, kTag, kVersion)) {
        // A short block reads as zeros, each value within its range.
        mute_.setValue(effectblocks::readValue(stream));
        for (int8_t& note : chord_) {
            note = 0;
            stream.readInt8(note);
        }
        mode_ = uint32_t(effectblocks::readValue(stream));
        for (int32_t tag : kStoredCounts)
            values_[size_t(tag)]->setValue(effectblocks::readValue(stream));
        // Each step goes to the pattern and its tab alike, so the controls show the loaded pattern
        // without running patternFromTabs.
        for (size_t i = 0; i < pattern_.size(); ++i) {
            int16_t step = 0;
            stream.readInt16(step);
            pattern_[i] = step;
            tabs_[i].setValue(step);
        }
        int16_t length = 0;
        stream.readInt16(length);
        // Limits a stored length to the steps that exist, so a damaged block cannot send the
        // engines past the pattern's end.
        patternLength_ = std::clamp<int32_t>(length, 0, ArpSharedState::kPatternSteps);
        for (int32_t tag : kStoredSwitches)
            values_[size_t(tag)]->setValue(effectblocks::readValue(stream));
        for (int32_t i = 0; i < kReservedWords; ++i)
            effectblocks::readValue(stream);
        // All switches go off first, since the one lit before loading may not be the one lit after
        // it.
        for (UIntValue& modeSwitch : modeSwitches_)
            modeSwitch.setValue(0);
        currentSwitch_ = modeChoice_.getValue();
        modeSwitches_[size_t(currentSwitch_)].setValue(1);
        // Comes after the mode bits, range and switches are loaded, as the enabled controls depend
        // on all of them.
        updateEnables();
        // Both requests are raised because any setting may have changed; the keyboard, if open, is
        // marked from the new chord afterwards.
        publish(true, true);
        showChord();
    }
    stream.byteOrder = order;
    return true;
}

bool PMidiArpeggiator::write(FArchive& archive) { return effectblocks::write(*this, archive); }

bool PMidiArpeggiator::read(FArchive& archive) { return effectblocks::read(*this, archive); }

FMemoryStream* PMidiArpeggiator::createPresetData() const { return effectblocks::makePreset(*this); }

bool PMidiArpeggiator::applyPresetData(CmObject* object) { return effectblocks::applyPreset(*this, object); }

void registerMidiArpeggiatorClass() { registerBuiltinClass<PMidiArpeggiator>(PMidiEffect::classRecord()); }

} // namespace lumetra
