#pragma once
// The content of a MIDI part: a part node whose list holds MIDI events in start order.
// Its stored form is compact: the classes of the MIDI kinds are named once per archive
// and each event that nothing else holds is stored as its status byte and its own body.

#include "model/MPartEvent.h"

namespace lumetra {

class MMidiPart : public MPartNode {
    LUMETRA_DECLARE_CLASS(MMidiPart, MPartNode)
public:
    static constexpr int16_t kClassVersion = 1;
    // The classes whose versions the first non-empty part of an archive stores.
    static constexpr int8_t kStoredClassCount = 7;

    explicit MMidiPart(const char* name = nullptr) : MPartNode(name) {}
    MMidiPart(const MMidiPart& other) : MPartNode(other) {}
    CmObject* clone() const override { return new MMidiPart(*this); }

    // Node fields, int32 count, then (when there are events) int8 class count, the class
    // records and one record per event: status byte and body, or 0 and a full object.
    bool write(FArchive& archive) override;
    // An archive that stored this class with version 0 holds the plain part node form.
    bool read(FArchive& archive) override;
    // MIDI events show no content, so only this node's count changes.
    void addUser(MDataNode* from) override { countUsers(from, 1); }
    void removeUser(MDataNode* from) override { countUsers(from, -1); }

    // Starts a new archive run: the next non-empty part stores the class records again.
    // The archive-run hook of the "MMidiPart" start-up entry calls it.
    static void beginArchiveRun();

private:
    // Appends a stored event at the tail; false when it was not taken (already placed
    // elsewhere, or an event with content of its own).
    bool appendRead(MEvent* event, FArchive& archive);
};

void registerMidiPartNodeClasses();

} // namespace lumetra
