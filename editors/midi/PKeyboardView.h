#pragma once
// A piano keyboard strip of the 128 MIDI notes: white and black keys, the pressed ones
// filled, octave labels on request. Vertical (lowest note at the bottom, black keys on the
// left) beside a key editor's notes, or horizontal (lowest note at the left, black keys at
// the top) in note and chord pickers. The mouse presses keys, or toggles them; one listener
// hears of each change. The view plays nothing: owners read the pressed keys.

#include "foundation/containers/CmBitSet.h"
#include "ui/windows/UView.h"

#include <array>
#include <cstdint>

namespace lumetra {

class UDrawDevice;

class PKeyboardView : public UView {
    LUMETRA_DECLARE_CLASS(PKeyboardView, UView)
public:
    static constexpr int32_t kNoteCount = 128;
    // Option bits.
    static constexpr int16_t kHorizontal = 0x1;
    static constexpr int16_t kOwnerFlag = 0x2; // passed by owners, no effect here
    static constexpr int16_t kToggleKeys = 0x4;
    static constexpr int16_t kOctaveLabels = 0x8;
    static constexpr int16_t kFramed = int16_t(0x8000);
    // The hint the listener is told with.
    static constexpr int32_t kHintKeys = 1;
    static constexpr double kDefaultKeySize = 10.0;

    // Key kinds: a white key, and black keys towards the lower neighbour, centred, or
    // towards the upper neighbour.
    enum KeyKind : int32_t { kWhite = 0, kBlackLow = 1, kBlackMid = 2, kBlackHigh = 3 };
    static KeyKind keyKind(int32_t note);
    // The place among the octave's seven white keys (for a black key: the white key above).
    static int32_t whiteIndex(int32_t note);

    // The registry's keyboard: horizontal, (0, 0, 250, 50).
    PKeyboardView();
    PKeyboardView(const URect& frame, int16_t options);

    int16_t getOptions() const { return options_; }
    bool isHorizontal() const { return options_ & kHorizontal; }

    // Owners assign these directly: the width of a white key along the keyboard, and the
    // lowest note shown (a multiple of 12).
    double keySize = kDefaultKeySize;
    int32_t baseNote = 0;

    // Pressing makes the note the current key; releasing the current key clears it. Tells
    // the listener (hint 1) when asked, then draws the key. Notes outside 0..127: nothing.
    void setKeyPressed(int32_t note, bool pressed, bool notify);
    // The bit alone: no current key, no listener, no drawing.
    void setKeyState(int32_t note, bool pressed);
    bool isKeyPressed(int32_t note) const;
    int32_t getCurrentKey() const { return currentKey_; }
    int32_t countPressedKeys() const;
    // Releases every pressed key, lowest first; the listener hears once, and only when a
    // key was pressed.
    void releaseAllKeys();
    // Not owned; none allowed.
    void setListener(CmObject* listener) { listener_ = listener; }
    CmObject* getListener() const { return listener_; }

    // Palette indices. Each key drawn when the view is shown.
    void setKeyColor(int32_t note, int32_t color);
    int32_t getKeyColor(int32_t note) const;
    void resetKeyColor(int32_t note);
    void resetAllKeyColors();
    // A new colour also resets every key's colour and redraws the keyboard.
    void setWhiteKeyColor(int32_t color);
    int32_t getWhiteKeyColor() const { return whiteKeyColor_; }
    void setPressedColor(int32_t color);
    int32_t getPressedColor() const { return pressedColor_; }

    // The depth of the black keys across the keyboard.
    int32_t getCrossSize() const;
    // The key's rectangle in local coordinates; false for a note outside 0..127.
    bool getKeyRect(int32_t note, URect& out) const;
    // The note under a local point, 0..127; before the first key (or without a key size),
    // the base note.
    int32_t noteAtPoint(const UPoint& where) const;
    // Draws one key at once.
    void drawKey(int32_t note);

    void draw(const URect& area) override;
    bool drawBackground(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onMouseUp(const UPoint&) override { return true; }
    bool onMouseMove(const UPoint&) override { return true; }
    bool onMouseEnter(const UPoint&) override { return true; }
    bool onMouseLeave(const UPoint&) override { return true; }
    void updateBounds() override;

private:
    bool validNote(int32_t note) const { return note >= 0 && note < kNoteCount; }
    bool drawable() const { return keySize > 0.0; }
    URect blackRect(int32_t kind, double position) const;
    void drawLabel(UDrawDevice& device, int32_t note, const URect& rect);
    void drawOneKey(UDrawDevice& device, int32_t note);
    void notifyListener();

    int16_t options_ = kHorizontal;
    CmBitSet pressedKeys_{kNoteCount};
    CmObject* listener_ = nullptr;
    int32_t currentKey_ = -1;
    std::array<int32_t, kNoteCount> keyColors_{};
    int32_t whiteKeyColor_ = 1;
    int32_t pressedColor_ = 4;
};

void registerKeyboardViewClasses();

} // namespace lumetra
