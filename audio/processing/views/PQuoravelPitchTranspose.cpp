// The Pitch Shift dialog's "Transpose" page.
#include "audio/processing/views/PQuoravelPitchView.h"

#include "audio/processing/timepitch/PQuoravelPitchProcess.h"
#include "audio/processing/tones/PChordDetection.h"
#include "audio/processing/tones/PGeneratorPlayer.h"
#include "editors/midi/PKeyboardView.h"
#include "foundation/text/UTranslator.h"
#include "midi/setup/PMidiNoteNames.h"
#include "transport/TGTransport.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

#include <algorithm>
#include <vector>

namespace lumetra {

namespace {

// Edits the voices of a pitch shift around a base key, from a small keyboard or from menus, boxes
// and sliders. The voices sit in slots_, where a key below 0 marks a free slot and the interval is
// the key minus base_. The boxes show the slot at selected_, and valueChanged() writes their
// changes back to it. When slots or base change, markKeyboard() colours the keys again and, with
// multi shift on, updateChord() names the chord. Voices and base stay in the page until
// valueTest() hands them to the process, while the multi shift switch reaches it at once.
constexpr int32_t kBoxStyle = 1;
constexpr int32_t kFrameStyle = 3;
constexpr int32_t kRow = 20;
// The octave menu counts from 0, so this offset turns its entries into real octaves of 12 keys.
constexpr int32_t kLowestOctave = PQuoravelPitchView1::kLowestKey / 12;
constexpr int32_t kOctaves = (PQuoravelPitchView1::kHighestKey - PQuoravelPitchView1::kLowestKey) / 12 + 1;

// The page's keyboard: a click names its key and the modifiers held.
class PitchKeyboard : public PKeyboardView {
public:
    PitchKeyboard(const URect& frame, PQuoravelPitchView1* page) : PKeyboardView(frame, kHorizontal), page_(page)
    {
        // The keyboard's notes lie 12 below the page's keys: note 48 here is key 60 to the page.
        // onMouseDown() adds the 12 back and markKeyboard() takes it off, so the three must change
        // together.
        baseNote = PQuoravelPitchView1::kLowestKey - 12;
    }
    bool onMouseDown(const UPoint& where) override
    {
        UController* controller = UController::getController();
        // Without a controller no modifier counts as held, and the click is a plain one.
        const uint32_t modifiers = controller ? controller->getModifiers() : 0;
        page_->clickKey(noteAtPoint(where) + 12, modifiers & UKeyCode::kShift, modifiers & UKeyCode::kOption);
        return true;
    }

private:
    PQuoravelPitchView1* page_;
};

// The MIDI key range, which also lets a key fit into the int8_t that the player and the chord
// detector take.
bool validKey(int32_t key) { return key >= 0 && key <= 127; }

} // namespace

PQuoravelPitchView1::PQuoravelPitchView1(PQuoravelPitchProcess* process)
    : PQuoravelPitchPage(tr("Transpose"), process), detector_(new PChordDetection)
{
    // The pattern for an emptied slot: freeing a voice means copying fresh_ over it, which also
    // restores the default fine tune and volume.
    fresh_.transpose = PQuoravelPitchProcess::defaultTranspose();
    fresh_.fineTune = PQuoravelPitchProcess::defaultFineTune();
    fresh_.volume = std::clamp(PQuoravelPitchProcess::defaultVolume(), 0, 100);
    for (Slot& slot : slots_)
        slot = fresh_;

    const int32_t half = kWidth / 2;
    auto* base = new UFrame(URect(0, 0, kWidth, 130), kFrameStyle, tr("Pitch Shift Base"));
    addChild(base);
    std::vector<const char*> notes;
    for (int32_t i = 0; i < 12; ++i)
        notes.push_back(getNoteName(i));
    // The null pointer ends the list, as no count is passed.
    notes.push_back(nullptr);
    auto* note = new UStringListValue(notes.data());
    note->setValue(0);
    note->setOwner(this, kPitchNote);
    values_[kPitchNote] = note;
    auto* noteMenu = new UOptionMenu(URect(8, 14, half - 4, 14 + kRow), kBoxStyle, note, tr("Root note/Pitch:"), 110);
    controls_[kPitchNote] = noteMenu;
    base->addChild(noteMenu);
    std::vector<std::string> octaveNames;
    for (int32_t i = 0; i < kOctaves; ++i)
        octaveNames.push_back(std::to_string(i + 1));
    // Filled in a second loop because it points into the strings of octaveNames. Taking the
    // pointers while that vector still grew could leave them dangling.
    std::vector<const char*> octaveTexts;
    for (const std::string& name : octaveNames)
        octaveTexts.push_back(name.c_str());
    octaveTexts.push_back(nullptr);
    auto* octave = new UStringListValue(octaveTexts.data());
    octave->setValue(0);
    octave->setOwner(this, kPitchOctave);
    values_[kPitchOctave] = octave;
    auto* octaveMenu = new UOptionMenu(URect(half + 4, 14, half + 84, 14 + kRow), kBoxStyle, octave, nullptr, 0);
    controls_[kPitchOctave] = octaveMenu;
    base->addChild(octaveMenu);
    const int32_t whiteKeys = kOctaves * 7;
    // Shares the spare width between both sides, so that the keyboard sits in the middle of the
    // frame.
    const int32_t left = (kWidth - whiteKeys * int32_t(PKeyboardView::kDefaultKeySize)) / 2;
    keyboard_ = new PitchKeyboard(URect(left, 40, kWidth - left, 84), this);
    base->addChild(keyboard_);
    chord_ = new UTextDisplay(URect(8, 86, kWidth - 8, 86 + kRow), 0, nullptr, nullptr, 0);
    chord_->setText(tr("Chord: undefined"));
    base->addChild(chord_);

    auto* settings = new UFrame(URect(0, 132, kWidth, kModeTop - 2), kFrameStyle, tr("Pitch Shift Settings"));
    addChild(settings);
    addInt(settings, kPitchTranspose, -kReach, kReach, 0);
    addBox(settings, kPitchTranspose, URect(8, 14, half - 4, 14 + kRow), tr("Transpose:"), tr("Semitones"), 80);
    // Must come before the Listen button, whose title asks multiShift() and so reads this value.
    addInt(settings, kPitchMultiShift, 0, 1, process && process->getMultiShift() ? 1 : 0);
    addCheck(settings, kPitchMultiShift, URect(half + 4, 14, half + 110, 14 + kRow), tr("Multi Shift"));
    auto* listen = new UIntValue(0, 1);
    listen->setOwner(this, kPitchListen);
    values_[kPitchListen] = listen;
    auto* button = new UTextButton(URect(half + 114, 14, kWidth - 8, 14 + kRow), 0, listen,
                                   multiShift() ? tr("Listen Chord") : tr("Listen Key"));
    controls_[kPitchListen] = button;
    settings->addChild(button);
    addInt(settings, kPitchFineTune, -200, 200, 0);
    addBox(settings, kPitchFineTune, URect(8, 38, half - 4, 38 + kRow), tr("Fine Tune"), tr("cents"), 80);
    addInt(settings, kPitchFineTuneSlider, -200, 200, 0);
    addSlider(settings, kPitchFineTuneSlider, URect(half + 4, 40, kWidth - 8, 38 + kRow - 2));
    addInt(settings, kPitchVolume, 0, 100, 100);
    addBox(settings, kPitchVolume, URect(8, 62, half - 4, 62 + kRow), tr("Volume"), tr("amplitude"), 80);
    addInt(settings, kPitchVolumeSlider, 0, 100, 100);
    settings->addChild(new ULabel(URect(half + 4, 62, half + 34, 62 + kRow), tr("Min"), 0, 0));
    addSlider(settings, kPitchVolumeSlider, URect(half + 36, 64, kWidth - 40, 62 + kRow - 2));
    settings->addChild(new ULabel(URect(kWidth - 38, 62, kWidth - 8, 62 + kRow), tr("Max"), 0, 0));

    addModeRow(kModeTop);

    // The process's voices, marked as plain clicks would mark them, without a sound.
    const int32_t root = process ? process->getRoot() : 48;
    // The slots are still free here, so this only sets the base and its colours. The voices below
    // are then counted from it.
    setBase(root);
    const int32_t count = process ? process->getVoiceCount() : 0;
    for (int32_t i = 0; i < count && i < kSlots; ++i) {
        Slot& slot = slots_[size_t(i)];
        slot.transpose = process->getTranspose(i);
        // The process stores intervals, the page needs keys: root 48 with a transpose of 7 gives
        // key 55. A sum outside 0 to 127, such as 120 + 12, frees the slot again.
        slot.key = root + slot.transpose;
        slot.fineTune = process->getFineTune(i);
        slot.volume = std::clamp(process->getVolume(i), 0, 100);
        if (!validKey(slot.key))
            slot = fresh_;
    }
    selected_ = 0;
    markKeyboard();
    showMenus();
    showSlot(0);
    if (multiShift())
        updateChord();
}

PQuoravelPitchView1::~PQuoravelPitchView1()
{
    // The detector exists from the constructor on, the generator only once something has been
    // played.
    detector_->release();
    if (generator_)
        generator_->release();
}

// Asks the check box, not the process, so it also works on a page without one.
bool PQuoravelPitchView1::multiShift() const { return values_[kPitchMultiShift]->getValue() != 0; }

int32_t PQuoravelPitchView1::countVoices() const
{
    return int32_t(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.key >= 0; }));
}

std::string PQuoravelPitchView1::getChordText() const
{
    CmStr text;
    chord_->getText(text);
    return text.text();
}

std::string PQuoravelPitchView1::getListenTitle() const
{
    return controls_[kPitchListen]->getName().text();
}

void PQuoravelPitchView1::onAttached(UView* parent)
{
    PQuoravelPitchPage::onAttached(parent);
    // The preview is allowed for a single voice only, so multi shift keeps it off.
    if (process_ && isInWindow())
        process_->setPreviewAllowed(!multiShift());
}

// Paints in layers, and a later colour replaces an earlier one: first the reach around the base,
// then the voices, then the base. A voice on the base key therefore shows the base colour. The
// selected voice is marked by the pressed state instead, which leaves its colour visible.
void PQuoravelPitchView1::markKeyboard()
{
    keyboard_->resetAllKeyColors();
    for (int32_t note = 0; note < PKeyboardView::kNoteCount; ++note)
        keyboard_->setKeyState(note, false);
    // Keys below 12 have no note on this keyboard, and the test skips them.
    for (int32_t key = base_ - kReach; key <= base_ + kReach; ++key)
        if (validKey(key - 12))
            keyboard_->setKeyColor(key - 12, kRangeColour);
    for (const Slot& slot : slots_)
        if (slot.key >= 0 && validKey(slot.key - 12))
            keyboard_->setKeyColor(slot.key - 12, kVoiceColour);
    if (validKey(base_ - 12))
        keyboard_->setKeyColor(base_ - 12, kBaseColour);
    const Slot& chosen = slots_[size_t(selected_)];
    if (chosen.key >= 0 && validKey(chosen.key - 12))
        keyboard_->setKeyState(chosen.key - 12, true);
    if (isInWindow())
        keyboard_->invalidateAll();
}

void PQuoravelPitchView1::setBase(int32_t key)
{
    base_ = std::clamp(key, 0, 127);
    for (Slot& slot : slots_) {
        if (slot.key < 0)
            continue;
        // A voice too far from the new base is dropped. This can free the selected slot too, so
        // clickKey() and baseFromMenus() call reselect() afterwards.
        if (slot.key < base_ - kReach || slot.key > base_ + kReach) {
            slot = fresh_;
            continue;
        }
        // A voice keeps its key: its interval is now counted from the new base.
        slot.transpose = slot.key - base_;
    }
    markKeyboard();
}

void PQuoravelPitchView1::showMenus()
{
    // A base outside the keyboard's octaves shows as the nearest entry of the menu; base_ itself
    // is not changed.
    const int32_t octave = std::clamp(base_ / 12 - kLowestOctave, 0, kOctaves - 1);
    show(kPitchNote, base_ % 12);
    show(kPitchOctave, octave);
}

void PQuoravelPitchView1::showSlot(int32_t index)
{
    const Slot& slot = slots_[size_t(index)];
    // The clamps only fit the values to the controls' limits. The slot keeps what it had.
    show(kPitchTranspose, std::clamp(slot.transpose, -kReach, kReach));
    show(kPitchFineTune, std::clamp(slot.fineTune, -200, 200));
    show(kPitchFineTuneSlider, std::clamp(slot.fineTune, -200, 200));
    show(kPitchVolume, std::clamp(slot.volume, 0, 100));
    show(kPitchVolumeSlider, std::clamp(slot.volume, 0, 100));
}

void PQuoravelPitchView1::reselect()
{
    // Takes the first slot in use, which need not be the one selected before.
    const auto used = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.key >= 0; });
    if (used != slots_.end()) {
        selected_ = int32_t(used - slots_.begin());
        used->transpose = used->key - base_;
        showSlot(selected_);
        markKeyboard();
        return;
    }
    selected_ = 0;
    slots_[0] = fresh_;
    showSlot(0);
    // With no voice left, one is placed at the default interval from the base, as if its key had
    // been clicked. Slot 0 was freed just above, so it is the one used in both modes.
    plainClick(base_ + fresh_.transpose, true);
}

void PQuoravelPitchView1::updateChord()
{
    std::string text = tr("Chord: undefined");
    std::vector<int8_t> keys;
    for (const Slot& slot : slots_)
        if (slot.key >= 0)
            keys.push_back(int8_t(slot.key));
    // The base counts as a note of the chord, so two voices are enough for three notes.
    if (keys.size() + 1 >= 3) {
        std::string name;
        if (detector_->detect(int8_t(base_), keys.data(), int32_t(keys.size()), name))
            text = std::string(tr("Chord: ")) + name;
    }
    chord_->setText(text.c_str());
}

void PQuoravelPitchView1::sound(const int8_t* keys, const int32_t* cents, const float* levels, int32_t count,
                                int32_t milliseconds)
{
    // Made at the first sound, with the transport's sample rate at that moment, and kept until the
    // page goes.
    if (!generator_) {
        generator_ = new PGeneratorPlayer(TGTransport::instance().getSampleRate());
        generator_->setLevel(0.2f);
    }
    std::vector<int8_t> notes(keys, keys + count);
    // Plays an octave higher than the key, up to the top of the MIDI range: 60 sounds as 72, 120
    // as 127.
    for (int8_t& note : notes)
        note = int8_t(std::min(int32_t(note) + 12, 127));
    generator_->setVoices(notes.data(), cents, levels, count);
    generator_->play(milliseconds);
}

void PQuoravelPitchView1::soundKey(int32_t key, int32_t cents, int32_t volume)
{
    const int8_t k = int8_t(key);
    const float level = float(volume) / 100.0f;
    sound(&k, &cents, &level, 1, kKeyMilliseconds);
}

void PQuoravelPitchView1::soundBaseAndVoice(int32_t index)
{
    const Slot& slot = slots_[size_t(index)];
    // The base sounds without fine tune but at the voice's volume, so the two can be compared.
    soundKey(base_, 0, slot.volume);
    soundKey(slot.key, slot.fineTune, slot.volume);
}

void PQuoravelPitchView1::listen()
{
    std::vector<int8_t> keys;
    std::vector<int32_t> cents;
    std::vector<float> levels;
    for (const Slot& slot : slots_)
        if (slot.key >= 0) {
            // The three lists run in step: entry i of each belongs to the same voice.
            keys.push_back(int8_t(slot.key));
            cents.push_back(slot.fineTune);
            levels.push_back(float(slot.volume) / 100.0f);
        }
    if (!keys.empty())
        sound(keys.data(), cents.data(), levels.data(), int32_t(keys.size()), kChordMilliseconds);
}

void PQuoravelPitchView1::removeVoice(int32_t index)
{
    slots_[size_t(index)] = fresh_;
    if (index == selected_) {
        // If the selected voice goes, the first one left takes its place. If none is left,
        // selected_ stays on the freed slot and the boxes keep their last values.
        const auto used = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.key >= 0; });
        if (used != slots_.end()) {
            selected_ = int32_t(used - slots_.begin());
            showSlot(selected_);
        }
    }
    markKeyboard();
}

// A plain click: true when it added or moved a voice.
void PQuoravelPitchView1::plainClick(int32_t key, bool sounding)
{
    // A key beyond the reach of the base is ignored, so a stored interval always fits the
    // Transpose box.
    if (!validKey(key) || key < base_ - kReach || key > base_ + kReach)
        return;
    if (!multiShift()) {
        // With a single voice a click moves that voice instead of adding one.
        Slot& slot = slots_[size_t(selected_)];
        slot.key = key;
        slot.transpose = key - base_;
        show(kPitchTranspose, slot.transpose);
        markKeyboard();
        if (sounding)
            soundBaseAndVoice(selected_);
    } else {
        // With multi shift a click on a voice's key takes the voice away, so no two clicked voices
        // share a key.
        const auto on = std::find_if(slots_.begin(), slots_.end(), [key](const Slot& s) { return s.key == key; });
        if (on != slots_.end()) {
            removeVoice(int32_t(on - slots_.begin()));
            return;
        }
        const auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.key < 0; });
        // With all slots in use, a click on a new key does nothing.
        if (free == slots_.end())
            return;
        selected_ = int32_t(free - slots_.begin());
        free->key = key;
        free->transpose = key - base_;
        showSlot(selected_);
        markKeyboard();
        if (sounding)
            soundBaseAndVoice(selected_);
    }
    if (multiShift())
        updateChord();
    setRestart();
}

void PQuoravelPitchView1::clickKey(int32_t key, bool shift, bool option)
{
    if (!validKey(key))
        return;
    if (shift) {
        // Shift only selects: on a key without a voice nothing is chosen or added.
        const auto on = std::find_if(slots_.begin(), slots_.end(), [key](const Slot& s) { return s.key == key; });
        if (on != slots_.end()) {
            selected_ = int32_t(on - slots_.begin());
            showSlot(selected_);
            markKeyboard();
        }
    } else if (option) {
        // The order matters: setBase() may free the selected slot, and reselect() then finds a
        // voice that is left or places a new one.
        setBase(key);
        showMenus();
        soundKey(base_, 0, slots_[size_t(selected_)].volume);
        reselect();
    } else {
        plainClick(key, true);
        // plainClick() has already seen to the chord and the restart.
        return;
    }
    if (multiShift())
        updateChord();
    setRestart();
}

void PQuoravelPitchView1::keyFromTranspose(int32_t value)
{
    int32_t key = base_ + value;
    if (key < 0) {
        // An interval that would fall below key 0 is cut to reach it: base 5 with -8 becomes -5
        // and key 0.
        show(kPitchTranspose, -base_);
        key = 0;
    }
    plainClick(key, true);
}

void PQuoravelPitchView1::baseFromMenus()
{
    int32_t note = values_[kPitchNote]->getValue();
    const int32_t octave = values_[kPitchOctave]->getValue();
    // In the highest octave a note above the keyboard's last key is that key's note.
    if (octave == kOctaves - 1 && note > kHighestKey % 12 && (kLowestOctave + octave) * 12 + note > kHighestKey)
        note = kHighestKey % 12;
    setBase(note + 12 * (octave + kLowestOctave));
    // Shown again because the note may have been lowered above.
    showMenus();
    soundKey(base_, 0, slots_[size_t(selected_)].volume);
    reselect();
    if (multiShift())
        updateChord();
}

void PQuoravelPitchView1::valueChanged(int32_t tag, int32_t v)
{
    // The slot selected on entry. Cases that may change the selection, such as the menus, do not
    // use it afterwards.
    Slot& slot = slots_[size_t(selected_)];
    switch (tag) {
    case kPitchTranspose:
        setRestart();
        keyFromTranspose(v);
        break;
    case kPitchFineTune:
    case kPitchFineTuneSlider:
        setRestart();
        slot.fineTune = v;
        // Box and slider stand for one value, so the one not touched is brought into line.
        show(tag == kPitchFineTune ? kPitchFineTuneSlider : kPitchFineTune, v);
        break;
    case kPitchVolume:
    case kPitchVolumeSlider:
        slot.volume = v;
        show(tag == kPitchVolume ? kPitchVolumeSlider : kPitchVolume, v);
        setRestart();
        break;
    case kPitchMultiShift:
        if (v) {
            setRestart();
            if (process_) {
                // Stops what the process is doing before the mode changes, as the preview is not
                // offered for several voices.
                process_->requestCancel();
                process_->setPreviewAllowed(false);
                process_->setMultiShift(1);
            }
            controls_[kPitchListen]->setName(tr("Listen Chord"));
            updateChord();
        } else {
            if (process_) {
                process_->setPreviewAllowed(true);
                process_->setMultiShift(0);
            }
            controls_[kPitchListen]->setName(tr("Listen Key"));
            // Chooses the one voice to keep before the loop frees all the others. The keyboard is
            // marked after that, so their colours go too.
            reselect();
            for (int32_t i = 0; i < kSlots; ++i)
                if (i != selected_)
                    slots_[size_t(i)] = fresh_;
            markKeyboard();
        }
        break;
    case kPitchListen: listen(); break;
    case kPitchNote:
    case kPitchOctave:
        setRestart();
        baseFromMenus();
        break;
    default: break;
    }
}

void PQuoravelPitchView1::valueTest()
{
    PQuoravelPitchPage::valueTest();
    if (!process_)
        return;
    process_->setRoot(int16_t(base_));
    process_->setMultiShift(multiShift() ? 1 : 0);
    int32_t count = 0;
    // Slots in use are packed without gaps: voices in slots 0 and 3 become the process's voices 0
    // and 1.
    for (const Slot& slot : slots_)
        if (slot.key >= 0)
            process_->setVoice(count++, slot.key - base_, slot.fineTune, slot.volume);
    // No voice left (every one clicked away): the process keeps the voices it had.
    if (count > 0)
        process_->setVoiceCount(count);
}

} // namespace lumetra
