#pragma once
// Staff headers: the head of a staff's element list (and of a voice's), the element that
// closes the list, and the staff's geometry.

#include "score/model/El.h"

#include <functional>

namespace lumetra {

class Score;
class Ymarker;
struct ScDimInfo;

class Voice : public El {
    LUMETRA_DECLARE_CLASS(Voice, El)
public:
    // Header flags, beside the El bits.
    enum : uint32_t {
        kInterruptedLines = 0x0020,
        kLayerRedraw = 0x0800,
        kLaterSystem = 0x1000,
        kSelectionRedraw = 0x2000,
        kBarGroupStart = 0x4000,
        kMainHeader = 0x8000,
    };
    // Voice flags.
    enum : uint8_t { kFurtherVoice = 0x04 };

    explicit Voice(Score* score = nullptr);
    Voice(const Voice& other) = default;
    ~Voice() override;
    CmObject* clone() const override { return new Voice(*this); }

    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElVoice; }
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    uint16_t supports(int16_t operation) override;
    int16_t getOrder() const override { return 0; }
    bool isListEnd() const override { return true; }
    bool isVisible() const override { return !isHidden() && !(voiceFlags & kFurtherVoice); }
    // Counts the selected elements of the list, marks the layers to redraw and draws every
    // element that is not a note or rest (notes and rests are drawn by their chords).
    void draw(const ScRect& rect) override;
    // Action 6 hits the header area left of the staff; action 9 runs the track's staff
    // settings (a header of a later system answers without running them); action 19 applies
    // the preset chosen from the window's preset menu (the header is gone afterwards).
    intptr_t handleAction(ScoreAction& action) override;
    // The staff's lines padded by one scaled unit, from its start to one unit past its end.
    int16_t getSelectionRects(const ScRect& bounds, ScRect out[]) override;

    // The elements of the list, from the one after the header up to the list end.
    El* firstElement() const { return next; }
    // The element that closes the list (the list end), found when not recorded.
    El* lastElement() const;
    // Unlinks and deletes every element up to the list end or one at 0x7FFFFFFF.
    void clearElements();
    // Deletes every element of the list, its end included.
    void deleteList();

    // Staff geometry in header coordinates.
    int32_t lineDist() const { return 2 * stepHeight; }
    int32_t staffTop(int32_t& bottom) const;
    int32_t paddedStaffTop(int32_t& bottom) const;
    // How much taller than a staff of five lines three units apart the staff's lines reach (its
    // line space or number of lines), in score units; 0 for one that is not taller. The staves
    // below it stand that much lower than their distance says.
    int32_t extraStaffHeight() const;
    // Device pixels and staff coordinates, through the score's zoom.
    int32_t deviceToStaffX(int32_t v) const;
    int32_t deviceToStaffY(int32_t v) const;
    int32_t staffToDeviceX(int32_t v) const;
    int32_t staffToDeviceY(int32_t v) const;
    ScRect rectToStaff(const ScRect& r) const;
    ScRect rectToDevice(const ScRect& r) const;
    // A rectangle moved by the header's position (truncated).
    ScRect offsetByHeader(const ScRect& r) const;

    int32_t end = 0;
    Voice* nextStaff = nullptr;
    // The layout's staff marker placing this staff; its owner is the staff's system.
    Ymarker* marker = nullptr;
    Voice* systemFirst = nullptr;
    Voice* systemLast = nullptr;
    // The element that closes the list; found by walking when not recorded.
    El* listEnd = nullptr;
    int16_t positionInSystem = 0;
    int16_t trackIndex = 0;
    int16_t verticalSlot = 0;
    int16_t length = 0;
    int16_t stepHeight = 0;
    int16_t numLines = 5;
    ScRect bounds = ScRect::empty();
    int16_t extentTop = 0;
    int16_t extentBottom = 0;
    int16_t selectedCount = 0;
    int8_t channel = -1;
    int8_t voiceIndex = 0;
    int8_t transpose = 0;
    uint8_t voiceFlags = 0;
    // The clef kind and key code in force, as the staff settings, a key or a clef give them.
    int16_t currentClef = 0;
    int16_t currentKey = 0;
    Score* score = nullptr;
    // The staff's dimensions (not owned); the defaults' while none are assigned.
    ScDimInfo* dims = nullptr;
    int16_t scaledUnit() const;
};

// The element that closes a staff's list (time 0x7FFFFFFF).
class VoiceEnd : public Voice {
    LUMETRA_DECLARE_CLASS(VoiceEnd, Voice)
public:
    explicit VoiceEnd(Score* score = nullptr) : Voice(score) { time = kScoreNoTime; }
    VoiceEnd(const VoiceEnd& other) = default;
    CmObject* clone() const override { return new VoiceEnd(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElVoiceEnd; }
};

// ---- navigation among the score's headers (visible: isVisible answers true)

Voice* previousHeader(const Voice* h);
// n headers forward (n > 0) or back (n < 0); null when the list ends.
Voice* headerAtOffset(Voice* h, int32_t n);
int32_t headerIndexDistance(const Voice* a, const Voice* b);
// From the nearest visible header at or before each, their distance over visible headers.
int32_t visibleHeaderDistance(const Voice* a, const Voice* b);
Voice* visibleHeaderAtOffset(const Voice* h, int32_t n);
// The header that stands to `h` as `to` stands to `from`: by index distance when `from` and
// `to` hold the same position in their systems, else by visible distance; `to` when there is
// none.
Voice* correspondingHeader(Voice* h, const Voice* from, Voice* to);
// Inserts `h` after `after` (unlinked without one) with an empty element list.
void linkHeaderAfter(Voice* h, Voice* after);
// The header of the staff half that a further voice's header belongs to.
Voice* mainHeader(Voice* h);
// The header of the same track and staff half for the score window's active voice.
Voice* headerForActiveVoice(Voice* h);
Voice* lastVisibleBefore(const Voice* h);
Voice* findLowerStaff(Voice* h);
Voice* nextHeaderAtSamePosition(const Voice* h);
// The first element of `kind` among those at the staff's first tick (its opening key or clef).
El* startElementOf(const Voice* h, int16_t kind);
Voice* firstHeaderOfTrack(const Voice* h);
Voice* firstVisibleOfTrack(const Voice* h);
Voice* nextVisibleInSystem(const Voice* h);
Voice* nextHeaderOfVoice(Voice* h, int8_t voice);
bool isLastVisibleInSystem(const Voice* h);
Voice* firstVisibleInSystem(const Voice* h);
Voice* lastVisibleInSystem(const Voice* h);
// The header of h's system standing where the header of that vertical slot stands in the
// system at `tick`; with `nearestBelow`, the nearest one above the slot when none is at it.
Voice* headerInSystemAt(Voice* h, int16_t slot, bool nearestBelow, int32_t tick);
// Every header of the score until `visit` answers false; whether all answered true.
bool forEachHeader(const Score& score, const std::function<bool(Voice*)>& visit);
// The first note (not a continuation, not moving) after the header, or before its list end.
El* adjacentNote(const Voice* h, bool forward);
// The bar of h's system under score x: from and to are the ticks of the measures that lie left
// and right of it (each at most end - 1); -1 where there is none.
void barRangeAtX(const Voice* h, int32_t x, int32_t& from, int32_t& to);
// Whether the header begins the score's (or, by the score switches, the display's) first line.
bool isOpeningLine(const Voice* h);
// The left edge of the brace elements at the start of the system's headers; 0 without any.
int32_t braceLeftEdge(const Voice* h);
// The left edge of the staff names of the first system, each measured in its staff's
// dimensions; 0 without any.
int32_t nameLeftEdge(const Score& score);

// Device pixels from score units and back with the rounding constant of score drawing.
int32_t scaleRounded(double value, int32_t num, int32_t den);

} // namespace lumetra
