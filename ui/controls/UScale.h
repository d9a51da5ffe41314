#pragma once
// A zoom factor between limits, with a table of row extents: a default row size plus the
// sizes of single rows. Tables keep one for their rows, the track list one for its track
// heights; views that zoom multiply sizes by its factor. A value of 0..10000 mirrors the
// zoom on a square law, so a slider bound to it zooms finely near the minimum. UZoomValue
// is the same coupling as a value of its own. Rows in the size table count from 1.

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class UScale : public FShared {
    LUMETRA_DECLARE_CLASS(UScale, FShared)
public:
    // Sizes and positions are multiplied by the zoom.
    static constexpr int16_t kZoomedRows = 0x2;
    static constexpr int32_t kZoomValueRange = 10000;

    // The registry's scale: zoom 1, limits 0 .. 1.
    UScale() : UScale(1.0, 0.0, 1.0) {}
    // The zoom is clamped into the limits (minZoom below maxZoom).
    UScale(double zoom, double minZoom, double maxZoom);
    UScale(const UScale&) = delete;
    UScale& operator=(const UScale&) = delete;
    ~UScale() override;
    CmObject* clone() const override { return nullptr; }

    // While off, every change is silent; the caller notifies after a batch.
    void setNotifying(bool on) { notifying_ = on; }
    bool isNotifying() const { return notifying_; }
    void setFlags(int16_t flags) { flags_ = flags; }
    int16_t getFlags() const { return flags_; }

    // The spare fields, kept for the scale's users.
    virtual void setUserValue1(int32_t v) { user1_ = v; }
    virtual int32_t getUserValue1() const { return user1_; }
    virtual void setUserValue2(int32_t v) { user2_ = v; }
    virtual int32_t getUserValue2() const { return user2_; }

    // Clamped into the limits; always notifies.
    virtual void setZoom(double zoom);
    virtual double getZoom() const { return zoom_; }
    // Makes the scale the value's owner (tag 0), so that user edits zoom the scale.
    virtual UIntValue* getZoomValue();
    // Ignored unless min < max; the zoom is clamped into the new limits.
    virtual void setZoomLimits(double minZoom, double maxZoom);
    virtual double getMaxZoom() const { return maxZoom_; }
    virtual double getMinZoom() const { return minZoom_; }

    // The number of rows the scale stands for (the tracks of a list); 0 until its owner
    // sets it.
    int32_t getCount() const { return count_; }
    void setCount(int32_t count) { count_ = count < 0 ? 0 : count; }
    virtual int32_t getSizeCount() const { return int32_t(sizes_.size()); }
    virtual void setDefaultSize(int32_t size);
    // Zoomed (truncated) with kZoomedRows.
    virtual int32_t getDefaultSize() const;
    // An existing entry is replaced; a new one is inserted and every entry below moves one
    // row on, as for an inserted row.
    virtual void setRowSize(int32_t row, int32_t size);
    // The row's entry goes and every entry below moves one row back; no notification.
    virtual void removeRow(int32_t row);
    virtual void clearSizes();
    // The size of the entry at a list index (not a row number); 0 outside the list.
    virtual int32_t getEntrySize(int32_t index) const;
    // The row number of the entry at a list index; 0 outside the list.
    int32_t getEntryRow(int32_t index) const;
    // The extent of rows 1 .. n: the top of the row shown at index n.
    virtual bool getPosition(int32_t n, int32_t& position) const;
    virtual bool getPosition(int32_t n, int32_t& position, int32_t& extra) const;
    // The index from 0 of the row that holds the pixel; a pixel on a boundary belongs to
    // the lower row.
    virtual bool getRowAt(int32_t pixel, int32_t& row) const;
    // A zoom of 0 maps every pixel to unit 0.
    virtual int32_t toUnits(int32_t pixels) const;
    virtual double toUnits(double pixels) const;
    virtual int32_t toPixels(int32_t units) const;
    virtual double toPixels(double units) const;

    using FShared::update;
    // A user edit of the zoom value zooms the scale.
    void update(CmObject* sender, int32_t hint) override;

private:
    struct Entry {
        int32_t row;
        int32_t size;
    };
    void report();
    // The default size as the position arithmetic divides by: at least 1.
    int64_t stepSize() const;
    // Any change of the entries or the default size drops the table of their ends.
    void changedSizes() { endsValid_ = false; }
    // The pixel end of every entry (unzoomed), built on demand; false when the sizes are
    // not all positive, where only the walk of the entries gives the plain rule's answers.
    bool buildEnds() const;
    bool walkRowAt(int64_t p, int32_t& row) const;

    std::vector<Entry> sizes_;
    mutable std::vector<int64_t> ends_;
    mutable bool endsValid_ = false;
    mutable bool endsUsable_ = false;
    bool notifying_ = false;
    int32_t user1_ = 0;
    int32_t user2_ = 0;
    int32_t defaultSize_ = 20;
    int32_t count_ = 0;
    double zoom_ = 1.0;
    double minZoom_;
    double maxZoom_;
    UIntValue* zoomValue_;
    int16_t flags_ = 0;
};

// An integer value 0..10000 that carries a zoom factor between limits on a square law.
class UZoomValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(UZoomValue, UIntValue)
public:
    // The registry's value: limits 1 .. 10.
    UZoomValue() : UZoomValue(1.0, 10) {}
    UZoomValue(double minZoom, int32_t maxZoom);
    CmObject* clone() const override { return clonesAs("UZoomValue") ? new UZoomValue(*this) : nullptr; }

    // Clamped into the limits; nothing when it equals the zoom.
    void setZoom(double zoom);
    double getZoom() const { return zoom_; }
    double getMinZoom() const { return minZoom_; }
    double getMaxZoom() const { return maxZoom_; }
    // Limited into the range; nothing when unchanged; the zoom follows.
    void setValue(int32_t value) override;

private:
    double zoom_ = 1.0;
    double minZoom_;
    double maxZoom_;
};

void registerScaleClasses();

} // namespace lumetra
