#pragma once
// The selection of a time range over tracks (the rows of a row scale) in a time view: a
// start, an end and the selected rows. Its state (0 empty, 1 a position, 2 a range) is the
// container's size; the objects inside the range are its elements when it collects them.
// Objects linked to a range (panels, edit units) hear of every change unless the range is
// quiet, which drags use while they redraw partial states.

#include <cstdint>

#include "foundation/containers/CmArray.h"
#include "foundation/containers/CmBitSet.h"
#include "framework/GSelection.h"
#include "transport/TTime.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class PTimeView;
class TTimeDomain;
class UBrush;
class UColor;
class UDrawDevice;
class UScale;
class UView;

class PRangeSelection : public GSelection {
    LUMETRA_DECLARE_CLASS(PRangeSelection, GSelection)
public:
    static constexpr int32_t kKind = 2;
    // States.
    static constexpr int32_t kEmpty = 0;
    static constexpr int32_t kPosition = 1;
    static constexpr int32_t kRange = 2;
    // Flags; 0x1 is the selection's notifying switch.
    static constexpr int32_t kNotifyingFlag = 0x1;
    static constexpr int32_t kShown = 0x2;
    static constexpr int32_t kAllTracks = 0x4;
    static constexpr int32_t kAnchorAtStart = 0x8;
    // The times are offsets from the start of the edited data (the view's edit unit).
    static constexpr int32_t kRelative = 0x10;
    static constexpr int32_t kAnchorTrackTop = 0x20;
    static constexpr int32_t kQuiet = 0x40;
    static constexpr int32_t kCollectObjects = 0x80;
    static constexpr int32_t kObjectsValid = 0x100;
    static constexpr int32_t kObjectGrowth = 200;
    static constexpr int32_t kLinkGrowth = 10;

    // 0 s to 0 s, empty, notifying, no tracks; neither the view nor the rows are retained.
    PRangeSelection(PTimeView* view, UScale* rows);
    // Every member, the collected objects included (not retained).
    PRangeSelection(const PRangeSelection& other);
    PRangeSelection& operator=(const PRangeSelection&) = delete;
    // Unlinks every listener of this range.
    ~PRangeSelection() override;
    CmObject* clone() const override { return new PRangeSelection(*this); }

    int32_t getKind() const override { return kKind; }
    int32_t getState() const { return size_; }
    bool isEmptyRange() const { return size_ == kEmpty; }
    int32_t getFlags() const;
    bool hasFlag(int32_t flag) const { return (getFlags() & flag) != 0; }
    // Bit 0x1 goes through setNotifying (which announces when switched on); the others are
    // plain bits. Clearing the all-tracks flag keeps the track bits.
    void setFlag(int32_t flag, bool on);
    PTimeView* getView() const;
    UScale* getRowScale() const { return rows_; }
    void setRowScale(UScale* rows) { rows_ = rows; }

    // --- Times ----------------------------------------------------------------------------
    // Each keeps start not later than end, recomputes the state and notifies.
    const TTime& getStart() const { return start_; }
    const TTime& getEnd() const { return end_; }
    bool setStart(const TTime& time);
    bool setEnd(const TTime& time);
    bool setRange(const TTime& a, const TTime& b);
    // Grows a non-empty range to include a .. b; an empty one becomes a .. b.
    bool extendTo(const TTime& a, const TTime& b);
    // The other's start, end and track bits.
    void copyFrom(const PRangeSelection& other);
    // A range selection copies as above; other containers add nothing.
    void copyFrom(const CmContainer& other) override;
    // Both times keep their instants; no notification.
    void setDomain(const TTimeDomain& domain);
    const TTimeDomain& getDomain() const { return start_.getDomain(); }
    bool setPixelRange(int32_t x1, int32_t x2);
    bool getPixelRange(int32_t& x1, int32_t& x2) const;
    int32_t getStartPixel() const;
    int32_t getEndPixel() const;

    // --- Tracks ---------------------------------------------------------------------------
    // -1 when no track is selected (and not all tracks).
    int32_t firstTrack() const;
    int32_t lastTrack() const;
    bool includesTrack(int32_t track) const;
    // Only with rows; limited to the last row. No notification.
    void addTrack(int32_t track);
    void removeTrack(int32_t track);
    int32_t countTracks() const;
    bool tracksContiguous() const;
    const CmBitSet& getTracks() const { return tracks_; }
    // Rows first .. last (each at least the one before); notifies.
    bool setTracks(int32_t first, int32_t last);
    // Moves every row by delta. Bounded, a move past row 0 or the last row is refused
    // (false); unbounded, rows moved below 0 are dropped. Notifies.
    bool shiftTracks(int32_t delta, bool bounded = true);

    // --- Geometry, in the pixels of the view (null: the own view) ---------------------------
    int32_t getTopPixel(UView* view = nullptr) const;
    int32_t getBottomPixel(UView* view = nullptr) const;
    // False and all zero when empty.
    bool getRect(UView* view, URect& rect) const;
    bool getRect(URect& rect) const { return getRect(nullptr, rect); }
    // The top of a row (the end of the rows before it) in pixels.
    int32_t rowTop(int32_t row) const;

    // --- Objects inside the range -----------------------------------------------------------
    void setCollectObjects(bool on);
    // Null when not collecting; filled by the view when out of date.
    CmArray* getObjects();
    void invalidateObjects();

    // --- The container as a range answers it ----------------------------------------------
    int32_t getCount() const override;
    bool isEmpty() const override { return size_ == kEmpty; }
    bool add(CmObject*) override { return false; }
    bool remove(const CmObject*) override { return false; }
    bool removeCurrent(CmIterator&) override { return false; }
    bool contains(const CmObject*) const override { return false; }
    // Empties a non-empty range and notifies once; the times and tracks stay.
    void removeAll() override;
    // Over the collected objects (none when not collecting).
    CmIterator* newIterator() const override;

    // --- Changes --------------------------------------------------------------------------
    // Drops the collected objects, tells the linked listeners unless quiet, then the
    // dependents and the owner when notifying.
    void changed(int32_t hint) override;
    // Exchanges everything but identity, references and links with the other range.
    void swapContents(PRangeSelection& other);

    // --- Drawing --------------------------------------------------------------------------
    // Nothing unless shown. Non-contiguous tracks are drawn one block per selected row.
    void draw(UDrawDevice& port, const URect& area, const UBrush& colour, UView* view = nullptr);
    // Set or clear the shown flag and redraw the range's rectangle at once where visible.
    void show();
    void hide();
    bool isShown() const { return (flags_ & kShown) != 0; }
    bool isRelative() const { return (flags_ & kRelative) != 0; }
    void setShown(bool shown) { setFlag(kShown, shown); }

    // --- Links ----------------------------------------------------------------------------
    // The listener hears update(range, 1) of every change while the range is not quiet.
    static void link(PRangeSelection* range, CmObject* listener);
    // Removes the first equal pair.
    static void unlink(PRangeSelection* range, CmObject* listener);
    static int32_t countLinks(const PRangeSelection* range);
    // Every pair of the listener: for listeners that go before their ranges.
    static void unlinkListener(CmObject* listener);
    void addListener(CmObject* listener) { link(this, listener); }
    void removeListener(CmObject* listener) { unlink(this, listener); }

    // --- Program-wide colours -------------------------------------------------------------
    static const UColor& getRangeObjectColor();
    static const UColor& getRangeBackColor();
    static const UColor& getSampleRangeColor();
    static void setRangeObjectColor(const UColor& colour);
    static void setRangeBackColor(const UColor& colour);
    static void resetColorsForTesting();

private:
    // The state rule, then the change notification.
    void settle();
    const PTimeView* pixelView(UView* view) const;

    int32_t flags_ = 0; // without 0x1, which is GSelection's
    TTime start_;
    TTime end_;
    UScale* rows_;
    CmBitSet tracks_;
    CmArray objects_{0, kObjectGrowth};
};

} // namespace lumetra
