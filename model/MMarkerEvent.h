#pragma once
// A position marker: a named, numbered point in time. It carries no data node; its name,
// its number (the ID, 0 while it has none) and its start are fields of the event. Markers
// are never copied, resized or muted by the generic edits, and have no length.

#include "foundation/text/CmStr.h"
#include "model/MEvent.h"

#include <cstdint>

namespace lumetra {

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
    // Not copyable and not resizable again after a read.
    void lockAfterRead();

private:
    double start_ = 0.0;
    CmStr name_;
    int32_t id_ = 0;
};

} // namespace lumetra
