#pragma once
// The markers of a project's marker track. None carries a data node: name, number (the
// ID, 0 while it has none) and times are fields of the event.
// - MMarkerEvent: a position marker, a named, numbered point in time.
// - MRangeMarkerEvent: a cycle marker, a named, numbered span that can be recalled into
//   the transport's locators.
// - MCycleEvent: one of the two locator markers (ID 1 the left locator, 2 the right).
//   While linked (its project is the active one) it reads and writes the transport's
//   locator instead of a position of its own; unlinked it keeps the last position.
// Markers are never copied, resized (but cycle markers) or muted by the generic edits.
// Position and locator markers answer isPointEvent, cycle markers do not: that separates
// the two numbering series.

#include "foundation/text/CmStr.h"
#include "model/MEvent.h"
#include "transport/TTimeDomain.h"

#include <cstdint>

namespace lumetra {

class TTime;

class MMarkerEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(MMarkerEvent, MEvent)
public:
    // Ored into every marker's flags word besides the three locks.
    static constexpr uint16_t kMarkerFlags = 0x2200;

    MMarkerEvent();
    // The event base's copy, the start, the name and the ID.
    MMarkerEvent(const MMarkerEvent& other);

    CmObject* clone() const override { return new MMarkerEvent(*this); }
    // The name as a stored text, the ID (int32), then the event base; the locks are set
    // again afterwards, whatever the stored flags say.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The event base's keys, then "Name" and "ID" (64-bit, sign-extended).
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double) override {}
    double getLength() const override { return 0.0; }
    void setName(const char* name) override { name_ = name ? name : ""; }
    const char* getName() const override { return name_.text(); }
    bool isPointEvent() const override { return true; }

    int32_t getID() const { return id_; }
    virtual void setID(int32_t id) { id_ = id; }

protected:
    // Not copyable and not resizable again after a read; the kinds loosen it again.
    virtual void lockAfterRead();

    // Mutable: a linked locator marker keeps the locator time it last read.
    mutable double start_ = 0.0;
    CmStr name_;
    int32_t id_ = 0;
};

class MRangeMarkerEvent : public MMarkerEvent {
    LUMETRA_DECLARE_CLASS(MRangeMarkerEvent, MMarkerEvent)
public:
    MRangeMarkerEvent();
    MRangeMarkerEvent(const MRangeMarkerEvent& other);

    CmObject* clone() const override { return new MRangeMarkerEvent(*this); }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    bool isPointEvent() const override { return false; }

protected:
    void lockAfterRead() override;

private:
    double length_ = 0.0;
};

class MCycleEvent : public MMarkerEvent {
    LUMETRA_DECLARE_CLASS(MCycleEvent, MMarkerEvent)
public:
    enum : int32_t { kLeftLocator = 1, kRightLocator = 2 };

    // Index 0, Seconds, not linked (the class registry's instance).
    MCycleEvent();
    // Named after the index, not removable; it starts where the transport's locator is.
    MCycleEvent(int32_t index, const TTimeDomain& domain);
    // Also the domain; the copy is not linked.
    MCycleEvent(const MCycleEvent& other);

    CmObject* clone() const override { return new MCycleEvent(*this); }
    // Linked: the locator's time in the marker's domain, which is also kept.
    double getStart() const override;
    // Keeps the value; linked, the locator moves to it unless it is already there.
    void setStart(double start) override;
    // The name follows the index, and the index never changes.
    void setName(const char*) override {}
    void setID(int32_t) override {}
    // Links (pushing the kept position into the locator), then the base's.
    void addNodeUser(MDataNode* from) override;
    // Keeps the locator's position and unlinks, then the base's.
    void removeNodeUser(MDataNode* from) override;
    const TTimeDomain& getDomain() const override { return domain_; }
    void setDomain(const TTimeDomain& domain) override { domain_ = domain; }

    bool isLinked() const { return linked_; }
    int32_t getIndex() const { return getID(); }
    // The transport device's locator value of the index (4032 left, 4033 right).
    int32_t locatorTag() const;

    // The transport's locators: the transport device's values while one fills the hook,
    // else the transport's own.
    static TTime readLocator(int32_t tag);
    static void writeLocator(int32_t tag, const TTime& time);
    static const char* locatorName(int32_t index);
    // Whether a locator marker of this thread is setting the locator just now (it may be in
    // the middle of a walk of its node, or held out of it by a move).
    static bool isMovingLocator();

protected:
    // Also the name from the index, after either archive.
    void lockAfterRead() override;

private:
    TTimeDomain domain_;
    bool linked_ = false;
};

} // namespace lumetra
