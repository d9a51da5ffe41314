#pragma once
// The markers of a score's page layout: a bar marker for each bar (where it starts in time
// and on its line, how wide it is and how wide it would like to be), a staff marker for each
// staff of a line (its distance from the staff above, its flags) and the system that owns a
// line's staff markers and points at its first and last bar. The layout's marker tree keeps
// them; the spacing reads and writes the bars.

#include "foundation/containers/CmIDLinkedList.h"

#include <cstdint>

namespace lumetra {

class FArchive;
class GrandStaff;

class Xmarker : public CmIDLink {
    LUMETRA_DECLARE_CLASS(Xmarker, CmIDLink)
public:
    // The most a stored x or width may be, in score units; a read beyond fails.
    static constexpr int32_t kMaxStoredExtent = 32767;
    // The bar's natural width is measured and current.
    static constexpr uint16_t kMeasured = 0x0001;

    Xmarker() = default;
    Xmarker(const Xmarker& other);
    CmObject* clone() const override { return new Xmarker(*this); }
    // start, length, barNumber, x, width, flags (x before width).
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The next bar in the tree's bar list (the next line's first after a line's last).
    Xmarker* following() const { return static_cast<Xmarker*>(getNext()); }

    int32_t start = 0;
    int32_t length = 0;
    int16_t barNumber = 0;
    float width = 0.0f;
    float x = 0.0f;
    uint16_t flags = 0;
    // Filled by the measuring pass; not stored.
    float naturalWidth = 0.0f;
};

class Ymarker : public CmIDLink {
    LUMETRA_DECLARE_CLASS(Ymarker, CmIDLink)
public:
    // In page mode the staff starts a bar-line group.
    static constexpr uint16_t kGroupStart = 0x0002;
    // The staff is hidden on this system.
    static constexpr uint16_t kHidden = 0x0004;

    Ymarker() = default;
    explicit Ymarker(GrandStaff* owner) : owner(owner) {}
    Ymarker(const Ymarker& other) = default;
    CmObject* clone() const override { return new Ymarker(*this); }
    // y, flags.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // Staff markers order by staff index.
    int32_t compare(const CmObject* other) const override;
    Ymarker* following() const { return static_cast<Ymarker*>(getNext()); }
    bool isHidden() const { return (flags & kHidden) != 0; }

    // Distance from the staff above, in staff units (the first staff's from the system above).
    float y = 0.0f;
    uint16_t flags = 0;
    int16_t staffIndex = 0;
    GrandStaff* owner = nullptr; // not owned, not stored
    // What the staff's name above it needs beyond that distance to clear the ink of the staff
    // above, in score units, as the last layout of a page measured it; not stored.
    float nameRoom = 0.0f;
};

class GrandStaff : public CmIDLink {
    LUMETRA_DECLARE_CLASS(GrandStaff, CmIDLink)
public:
    enum : uint16_t {
        kPageStart = 0x0001,
        kBreakLast = 0x0002,
        kBreakFirst = 0x0004,
    };
    // The stored bar count is one byte: a longer line keeps its real count in the tree and
    // stores this many.
    static constexpr int32_t kMaxStoredBarCount = 127;

    GrandStaff();
    // The staff markers are copied (pointing at the copy); the bars are left for the
    // copying tree to relink.
    GrandStaff(const GrandStaff& other);
    ~GrandStaff() override;
    CmObject* clone() const override { return new GrandStaff(*this); }
    // start, length, y, indent, flags, barCount (int8), the staves, first and last bar.
    // The stored first and last bar are read and dropped: the tree relinks by counts.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    GrandStaff* following() const { return static_cast<GrandStaff*>(getNext()); }
    Ymarker* firstStaffMarker() const { return static_cast<Ymarker*>(staves.getFirst()); }
    Ymarker* lastStaffMarker() const { return static_cast<Ymarker*>(staves.getLast()); }
    int32_t staffCount() const { return staves.getCount(); }
    bool startsPage() const { return (flags & kPageStart) != 0; }

    int32_t start = 0;
    int32_t length = 0;
    float indent = 0.0f;
    // The real count (the stored byte is clamped).
    int32_t barCount = 0;
    float y = 0.0f;
    CmIDLinkedList staves; // of Ymarker, owning
    uint16_t flags = 0;
    Xmarker* firstBar = nullptr; // not owned: members of the tree's bar list
    Xmarker* lastBar = nullptr;
};

void registerLayoutMarkerClasses();

} // namespace lumetra
