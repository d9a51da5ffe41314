#include "midi/data/MMidiPart.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "midi/data/MMidiEvent.h"
#include "model/MStoredBounds.h"
#include "persistence/streams/FStream.h"

#include <atomic>

namespace lumetra {

namespace {

// The serial of the archive in which a non-empty part of the current archive run stored
// the class records (0: none yet). The run's hook clears it; an archive begun without the
// hook still gets the records.
std::atomic<uint64_t> gClassesStoredIn{0};

const FClass* const* storedClasses()
{
    static const FClass* const records[MMidiPart::kStoredClassCount] = {
        MMidiNote::classRecord(),       MMidiPolyPressure::classRecord(), MMidiAfterTouch::classRecord(),
        MMidiProgramChange::classRecord(), MMidiController::classRecord(), MMidiPitchBend::classRecord(),
        MMidiSysex::classRecord(),
    };
    return records;
}

// Whether an unreadable record ran into the end of the stream: a part record never ends
// its stream (a part event or the project goes on behind it), so the record was cut
// short and the part must not read as complete.
bool reachedEnd(FByteStream* stream)
{
    auto* positioned = dynamic_cast<FStream*>(stream);
    if (!positioned)
        return false;
    const int64_t here = positioned->tell();
    const int64_t end = positioned->seek(0, kSeekFromEnd);
    positioned->seek(here, kSeekFromStart);
    return here >= end;
}

bool startMidiParts()
{
    FArchive::addResetHook(&MMidiPart::beginArchiveRun);
    return true;
}

} // namespace

void MMidiPart::beginArchiveRun() { gClassesStoredIn.store(0, std::memory_order_relaxed); }

bool MMidiPart::write(FArchive& archive)
{
    if (!MDataNode::write(archive))
        return false;
    FByteStream* stream = archive.getStream();
    const MEventList& events = getEventList();
    if (!stream || !stream->writeInt32(events.getCount()))
        return false;
    if (events.getCount() == 0)
        return archive.getError() == kArchiveNoError;
    const bool first = gClassesStoredIn.exchange(archive.getSerial(), std::memory_order_relaxed) != archive.getSerial();
    if (!stream->writeInt8(first ? kStoredClassCount : 0))
        return false;
    if (first)
        for (int32_t i = 0; i < kStoredClassCount; ++i)
            if (!archive.writeClass(storedClasses()[i]))
                return false;
    for (MEvent* event = events.firstEvent(); event; event = event->nextEvent()) {
        // An event that something else holds too is stored once and referred to after.
        auto* midi = event->isA("MMidiEvent") && event->getRetainCount() == 1 ? static_cast<MMidiEvent*>(event)
                                                                                : nullptr;
        if (!stream->writeUInt8(midi ? midi->getStatus() : 0))
            return false;
        if (!(midi ? midi->write(archive) : archive.writeObject(event, true)))
            return false;
    }
    return archive.getError() == kArchiveNoError;
}

bool MMidiPart::appendRead(MEvent* event, FArchive& archive)
{
    // A reference to an event already placed would tear it out of its list, and one
    // with content could make the part its own descendant.
    if (event->getNext() || event->getPrevious() || getEventList().getFirst() == event || event->getParentNode() ||
        event->getNode() || archive.isBeingRead(event))
        return false;
    getEventList().append(event);
    event->setParentNode(this);
    return true;
}

bool MMidiPart::read(FArchive& archive)
{
    if (archive.getStoredClassVersion("MMidiPart") < 1)
        return MPartNode::read(archive);
    if (!MDataNode::read(archive))
        return false;
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !stream->readInt32(count) || count < 0)
        return false;
    if (count == 0)
        return archive.getError() == kArchiveNoError;
    // Every event takes at least its status byte.
    const int64_t left = remainingBytes(stream);
    if (left >= 0 && count > left)
        return false;
    int8_t classCount = 0;
    if (!stream->readInt8(classCount) || classCount < 0)
        return false;
    for (int8_t i = 0; i < classCount; ++i)
        if (!archive.readClass())
            return false;
    bool result = true;
    for (int32_t i = 0; i < count && result; ++i) {
        uint8_t status = 0;
        if (!stream->readUInt8(status)) {
            result = false;
            break;
        }
        if (status == 0) {
            CmObject* object = archive.readObject("MEvent", true);
            if (object) {
                if (!appendRead(static_cast<MEvent*>(object), archive))
                    object->release();
                continue;
            }
            const int32_t error = archive.getError();
            if (error == kArchiveObjectReadFailed || error == kArchiveMissing)
                archive.setError(kArchiveNoError);
            else if (error != kArchiveNoError)
                result = false;
            if (reachedEnd(stream))
                result = false;
            continue;
        }
        MMidiEvent* event = createMidiEventForStatus(status);
        if (!event) {
            result = false;
            break;
        }
        if (!event->read(archive)) {
            event->release();
            result = false;
            break;
        }
        appendRead(event, archive);
    }
    setStateFlags(kIndexStale, true);
    return result;
}

void registerMidiPartNodeClasses()
{
    registerClass<MMidiPart>(MPartNode::classRecord(), &createDefaultInstance<MMidiPart>, MMidiPart::kClassVersion);
    static FInitializer start(&startMidiParts, "MMidiPart");
}

} // namespace lumetra
