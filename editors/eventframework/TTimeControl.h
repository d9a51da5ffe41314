#pragma once
// The time field: shows a time value in its domain's format (bars and beats, seconds,
// timecode, film, samples) and edits it segment by segment: digits typed into the
// selected segment from the right, the arrow keys, the wheel, clicks in the upper and
// lower quarters or a vertical drag, free text, copy and paste of a time, drag and drop
// between fields, and an Add/Subtract dialog. Skins create it as "TimeControl".
//
// The bound value is always a TTimeValue. Main thread only.

#include "foundation/text/CmStr.h"
#include "ui/controls/UTextDisplay.h"

#include <cstdint>

namespace lumetra {

class TTime;
class TTimeDomain;
class TTimeValue;
class UModalDialog;
class UTextEditCell;

class TTimeControl : public UTextDisplay {
    LUMETRA_DECLARE_CLASS(TTimeControl, UTextDisplay)
public:
    // Virtual key codes the field reads beside UKeyCode's.
    static constexpr uint8_t kPadPlus = 35;
    static constexpr uint8_t kPadMinus = 37;
    // Cursors over the upper and lower quarters.
    static constexpr int32_t kCursorUp = 1020;
    static constexpr int32_t kCursorDown = 1019;
    // Mouse timing: mode 1's pauses, and the zones' first pause and repeat.
    static constexpr int32_t kModeOneDelays[3] = {300, 100, 30};
    static constexpr int32_t kZoneFirstPauseMs = 300;
    static constexpr int32_t kZoneRepeatMs = 100;
    static constexpr int32_t kPixelsPerDragStep = 3;
    // Owner tags of the Add/Subtract dialog's value.
    static constexpr int32_t kAddTag = 1;
    static constexpr int32_t kSubtractTag = 0;

    TTimeControl();
    TTimeControl(const URect& frame, uint32_t style, TTimeValue* value, const char* name, int32_t inset);
    ~TTimeControl() override;
    TTimeControl& operator=(const TTimeControl&) = delete;
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override;

    using UTextDisplay::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint&) override { return true; }
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    bool wantsFocus() const override;
    void onFocusGained() override;
    void onFocusLost() override;
    void drawFocusFrame(bool focused) override { UTextDisplay::drawFocusFrame(focused); }
    bool onDragEnter(const UPoint& where, UDragPack* drag) override;
    bool onDrop(const UPoint& where, UDragPack* drag) override;
    void onDetached(UView* parent) override;
    bool onIdle() override;
    void setValue(UValue* value) override;
    void getText(CmStr& text) const override;
    void setText(const char* text) override;

    // The segment under a local point: the first whose template text (its width in zeros
    // and its separator) ends right of the point; past the end, the last one.
    int32_t segmentAt(const UPoint& where) const;
    // Clamped to the segments; a changed index clears the digits typed, any index but 0
    // the first-segment-picked mark. The highlight moves along in segment mode.
    void selectSegment(int32_t index);
    // Adds delta to one display field of the shown time (Part of the text), limited and
    // corrected for the display offset; notify tells the value's owner too.
    void stepSegment(int32_t segment, int32_t delta, bool notify);
    // The typed text goes to the value, corrected as a step is.
    void commitText();

    // The segment layout of a domain as the field shows it now.
    struct Segments {
        int32_t count = 0;
        uint8_t widths[5] = {};
        char separators[5] = {};
        // The first character of a segment in a text (after a leading "-").
        int32_t start(int32_t index, bool negative) const;
    };
    static Segments segmentsOf(const TTimeDomain& domain);
    // The x of the text's left edge for a text of that width.
    int32_t textOffset(int32_t textWidth, bool highlight) const;

    TTimeValue* getTimeValue() const;
    bool isSegmentMode() const { return segmentMode_; }
    bool isFreeTextEntry() const { return cell_ != nullptr; }
    UTextEditCell* getEditCell() const { return cell_; }
    const CmStr& getEditText() const { return editText_; }
    int32_t getDigitsTyped() const { return digitsTyped_; }
    bool isFirstSegmentPicked() const { return firstSegmentPicked_; }
    // The selected segment, shared by all time fields.
    static int32_t getSelectedSegment();
    // The open Add/Subtract dialog of all time fields, or null.
    static UModalDialog* getOpenDialog();

protected:
    // The view part, the same value (retained), copies of the font, the text brush, the
    // alignment and option flags, style, inset, name and edit text, and the typing flags.
    // The copy starts without an edit cell: the cell belongs to the field that is editing,
    // whose end closes it.
    TTimeControl(const TTimeControl& other);

private:
    Segments segments() const;
    bool valueEnabled() const;
    void refreshEditText();
    void redrawNow();
    // The selected segment's span of the shown text, inverted (XOR) over the full height;
    // hiding inverts exactly what showing did.
    URect highlightRect() const;
    void showHighlight();
    void hideHighlight();
    void typeIntoSegment(char digit);
    void startFreeText();
    void endSegmentMode();
    // Gives up the focus, which commits (or, for Esc, only ends) the editing.
    void giveUpFocus();
    void openAddSubtractDialog(bool add);
    bool closeDialog();
    int32_t zoneOf(const UPoint& where) const;
    // The stepping loops of the mouse; false when the field was let go meanwhile.
    void repeatSteps(int32_t segment, int32_t delta, const int32_t* delays, int32_t delayCount);
    void dragSteps(int32_t segment);
    void copyTime();
    bool pasteTime();
    template <typename Call> bool callCell(Call&& call);

    CmStr editText_;
    UTextEditCell* cell_ = nullptr;
    int8_t digitsTyped_ = 0;
    bool segmentMode_ = false;
    bool firstSegmentPicked_ = false;
    bool highlightShown_ = false;
    URect highlight_;
};

void registerTimeControlClasses();
void registerTimeControlSkinFactory();

} // namespace lumetra
