#pragma once
// The number field: a text display of its value's text with a column of up and down
// arrows at its right, an optional value bar under the text, a popup slider for coarse
// moves and typing through an embedded edit cell. What a plain click does is the user's
// value-box mouse mode, shared by every box: 0 types, 1 steps down while held (a
// secondary click up), 2 steps as the mouse is dragged up or down.

#include <cstdint>

#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEditCell.h"

namespace lumetra {

class UValueBox : public UTextDisplay {
    LUMETRA_DECLARE_CLASS(UValueBox, UTextDisplay)
public:
    // The style bits of a value box (the others are the text display's).
    static constexpr uint32_t kNoArrows = 0x1000;
    static constexpr uint32_t kPopupOnClick = 0x2000;
    static constexpr uint32_t kNoOptionPopup = 0x4000;
    static constexpr uint32_t kBracketChanges = 0x8000;
    static constexpr uint32_t kValueBar = 0x10000;
    static constexpr uint32_t kBipolarBar = 0x20000;

    static constexpr int32_t kArrowWidth = 13;
    static constexpr int32_t kLedArrowWidth = 6;
    static constexpr int32_t kBarHeight = 5;
    static constexpr uint32_t kBarBack = 0x005166;
    static constexpr uint32_t kBarMarker = 0x00FFFF;
    // The mouse mode's timing: mode 1's repeats and the arrows' repeats.
    static constexpr int32_t kModeOneDelays[3] = {300, 100, 30};
    static constexpr int32_t kArrowFirstRepeatMs = 200;
    static constexpr int32_t kArrowRepeatMs = 50;
    static constexpr int32_t kMouseModeTag = 123;

    UValueBox();
    // A null value becomes a new value of 0..100 that only the box holds.
    UValueBox(const URect& frame, uint32_t style, UValue* value, const char* name, int32_t inset);
    // A new value of min..max set to initial, held by the box alone.
    UValueBox(const URect& frame, uint32_t style, int32_t initial, int32_t min, int32_t max, const char* name,
              int32_t inset);
    // An open edit is closed and committed first.
    ~UValueBox() override;

    using UTextDisplay::update;
    void update(CmObject* sender, int32_t hint) override;
    bool initDefaults() override;
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    bool drawBackground(const URect& area) override;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    bool wantsFocus() const override;
    void onFocusGained() override;
    void onFocusLost() override;
    void drawFocusFrame(bool) override {}
    void sizeToChildren(int32_t marginX, int32_t marginY) override;
    void updateBounds() override;
    // The box with its arrows, which the label stands clear of.
    URect getLabelBox() const override;
    bool onBorderMouseDown(const UPoint& where) override;
    bool onIdle() override { return cell_.idle(); }
    void setValue(UValue* value) override;

    void setDefaultValue(int32_t value) { defaultValue_ = value; }
    int32_t getDefaultValue() const { return defaultValue_; }
    // n steps as one user change.
    void step(int32_t n);
    void beginChange();
    void endChange();
    void openPopupSlider(bool horizontal);
    // A Command-click restores the default value (bracketed); false without Command.
    bool resetOnCommandClick();
    // pressed: 0 none, 1 the upper arrow, 2 the lower one.
    void drawArrows(int32_t pressed);
    void drawValueBar();
    // Frame coordinates: the arrow column and the value bar's strip.
    URect getArrowColumn() const;
    URect getValueBarStrip() const;
    UTextEditCell& getCell() { return cell_; }
    bool isEditing() const { return cell_.isEditing(); }

    static int32_t getMouseMode();
    // The mode the preference copies in; tests set it directly.
    static void setMouseMode(int32_t mode);
    // Files the mouse-mode preference with the application's preferences; nothing when the
    // program has none.
    static void registerMouseModePreference();
    // The preference's change callback: flag 0 fills the list value with the mode, any
    // other flag takes the list value's choice over.
    static void mouseModeChanged(UValue* value, int32_t flag);

    // How a preference reaches the application's preferences, which live above the
    // controls: the framework installs this; the answer is false when it filed nothing.
    struct PreferenceRequest {
        int32_t kind;
        const char* name;
        void (*callback)(UValue* value, int32_t flag);
        int32_t tag;
        UValue* value; // the request's reference goes to the preference
        const char* section;
        const char* key;
        const char* const* folders; // null-terminated
    };
    using PreferenceFiler = bool (*)(const PreferenceRequest& request);
    static void setPreferenceFiler(PreferenceFiler filer);

private:
    bool isBracketed() const;
    // A local point in the value bar's part of the text box (its lowest 5 pixels).
    bool inBarZone(const UPoint& where) const;
    bool trackArrows(const UPoint& where);
    void repeatSteps(int32_t n);
    void dragSteps();
    int32_t arrowWidth() const { return isLed() ? kLedArrowWidth : kArrowWidth; }

    UTextEditCell cell_;
    int32_t defaultValue_ = 0;
};

void registerValueBoxClasses();

} // namespace lumetra
