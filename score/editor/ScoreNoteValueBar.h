#pragma once
// The score window's icon bar: the note value to insert (1/1 to 1/64, triplet and dotted)
// and one button per enharmonic shift command. ScNoteValues keeps the chosen note value in
// step with the window's insert length and quantize and gives the note tool its cursor.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "ui/controls/USwitch.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UView.h"

namespace lumetra {

class ScStatusValues;
class UBitmap;
class UValue;

class ScNoteValues : public FShared {
    LUMETRA_DECLARE_CLASS(ScNoteValues, FShared)
public:
    // The kinds of a note value.
    enum : int16_t { kPlain = 0, kTriplet = 1, kDotted = 2, kDoubleDotted = 3 };
    // The button tags of the two kinds.
    static constexpr int16_t kTripletTag = -1;
    static constexpr int16_t kDottedTag = -2;
    static constexpr int32_t kFirstCursor = 6000;

    // Made by the class registry: no owner, takes part in nothing.
    ScNoteValues() = default;
    // Retains the owner's quantize and insert length and follows both; the owner is not
    // retained (it owns this).
    explicit ScNoteValues(ScStatusValues* owner);
    ScNoteValues(const ScNoteValues& other);
    ScNoteValues& operator=(const ScNoteValues&) = delete;
    ~ScNoteValues() override;
    CmObject* clone() const override { return new ScNoteValues(*this); }

    // T = 1920 / d (-1920 for d = -1); triplet T · 2 / 3, dotted T / 2 · 3, double-dotted
    // (T / 4) · 7, in integer arithmetic.
    static int32_t ticksOf(int16_t denominator, int16_t kind);
    int32_t getTicks() const { return ticksOf(denominator_, kind_); }
    int16_t getDenominator() const { return denominator_; }
    int16_t getKind() const { return kind_; }
    // 6000 + 3 · log2(d) + kind for the plain, triplet and dotted values of 1/1 to 1/128;
    // -1 for any other.
    static int32_t cursorIdOf(int16_t denominator, int16_t kind);
    int32_t getCursorId() const { return cursorIdOf(denominator_, kind_); }
    // The insert length of the value: plain 1/1 .. 1/128 are 1 .. 8, triplets 9 .. 16,
    // dotted 17 .. 24; 0 for a value not among them.
    static int16_t insertIndexOf(int16_t denominator, int16_t kind);

    // The note value read back from the insert length (or, when that follows the quantize,
    // the MIDI setup's grid), without announcing a change.
    void sync();
    // Hint 1 only: the two values go to the status set; a change of either is read back; a
    // button's value chooses the note value (its tag: the denominator, or a kind) and the
    // note tool. The buttons are told.
    void update(CmObject* sender, int32_t hint) override;

private:
    void releaseValues();

    int16_t denominator_ = 16;
    int16_t kind_ = kPlain;
    ScStatusValues* owner_ = nullptr; // not retained
    UValue* quantize_ = nullptr;      // retained
    UValue* insertLength_ = nullptr;  // retained
};

// A note value's or a kind's button: on while the icon bar's value is that note value (tag
// 1 .. 64) or of that kind (triplet: a length divisible by 10 and not by 3; dotted: by 45).
class ScNoteValueButton : public UIconSwitch {
    LUMETRA_DECLARE_CLASS(ScNoteValueButton, UIconSwitch)
public:
    static constexpr int16_t kKindMode = 513;
    static constexpr int16_t kValueMode = 514;

    ScNoteValueButton() = default;
    ScNoteValueButton(ScStatusValues& status, const char* bitmapName, int16_t tag, const URect& frame);
    ~ScNoteValueButton() override;

    int16_t getButtonTag() const { return tag_; }
    // Whether the button shows on for the note values' state.
    static bool isOnFor(int16_t tag, const ScNoteValues& values);
    // A note value's button goes off first, so every click on it is a change.
    bool onMouseDown(const UPoint& where) override;
    using UIconSwitch::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    ScNoteValues* values_ = nullptr; // retained
    int16_t tag_ = 0;
};

// The enharmonic shift buttons: each runs its command when it comes up.
class ScEnharmonicBar : public UView {
    LUMETRA_DECLARE_CLASS(ScEnharmonicBar, UView)
public:
    ScEnharmonicBar() = default;
    explicit ScEnharmonicBar(const URect& frame) : UView(frame, "Enharmonic Shift") {}
    ~ScEnharmonicBar() override;
    CmObject* clone() const override { return nullptr; }

    // A label and the buttons, from x = 0.
    void build();
    // The command of the entry at the value's tag runs when the value is 0 (released).
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    int32_t countButtons() const { return int32_t(values_.size()); }

private:
    std::vector<UValue*> values_; // retained
};

// The icon bar's resources: the frames of the note buttons (four states one above the other)
// and of the shift push buttons, from start-up to shut-down.
class ScIconBar {
public:
    static constexpr int32_t kNoteFramePicture = 8952;
    static constexpr int32_t kShiftFramePicture = 8953;
    static constexpr int32_t kWidth = 1040;

    static UBitmap* noteFrame();
    static UBitmap* shiftFrame();
    // The cell of a note button: the frame's width and a quarter of its height (24 × 24
    // without the picture).
    static int32_t cellWidth();
    static int32_t cellHeight();
    static bool startup();
    static bool shutdown();
};

inline int32_t getScIconBarWidth() { return ScIconBar::kWidth; }
inline int32_t getScIconBarHeight() { return ScIconBar::cellHeight(); }
// The icon bar at the point: the note section (seven values, triplet and dotted) and the
// enharmonic shift section.
UView* createScIconBar(ScStatusValues& status, const UPoint& where);

void registerScoreNoteValueBarClasses();

} // namespace lumetra
