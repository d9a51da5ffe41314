/*
 * Writes audio clips, regions and events as an XML list of regions, each naming its sound files
 * and frame ranges. A filter's write() checks the target and lets writeRegions() walk it; each
 * object found is reduced to a clip with a start and length and passed to writeRegionXML(), which
 * picks the simple or the joined form. One RegionXMLDocument per write() carries the region count
 * and the ids through these calls. The head goes out with the first region and the end only if a
 * region was written, so a target without usable audio leaves the stream untouched.
 */
#include "audio/editing/export/RegionXMLFilters.h"

#include <memory>
#include <string>

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelection.h"
#include "foundation/misc/UConverter.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/PMediaDescriptor.h"
#include "persistence/files/FPath.h"
#include "persistence/files/UTextFilter.h"
#include "persistence/streams/FStream.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTime.h"

namespace lumetra {

namespace {

// Empty text writes nothing, not even a line break. The depth is a count of tabs and must not be
// negative, since it is cast to an unsigned size.
void writeLine(FStream& stream, int32_t depth, const std::string& text)
{
    if (text.empty())
        return;
    std::string line(size_t(depth), '\t');
    line += text;
    line += '\n';
    stream.write(line.data(), int64_t(line.size()));
}

// A path may hold any character; the markup ones would break the document or add elements.
std::string escaped(const char* text)
{
    // Null text gives an empty string. Working byte by byte does not harm UTF-8, because the four
    // replaced characters are ASCII and their bytes do not occur inside a multi-byte character.
    std::string out;
    for (const char* c = text; c && *c; ++c) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *c;
        }
    }
    return out;
}

// The file behind a segment when it can be named by a native path, else null.
FNPath* namedPathOf(AudioStream* stream, AudioFile*& file)
{
    // file is set even when the result is null: it is null for a missing stream or one that is no
    // file, but may be valid when just the path is of another kind. A non-null result therefore
    // means that file is valid too.
    file = stream ? stream->asAudioFile() : nullptr;
    return file ? dynamic_cast<FNPath*>(file->getPath()) : nullptr;
}

std::string fileNameElement(FNPath* path)
{
    // The native form is UTF-8, which receivers expect of a document without an encoding.
    std::string text = path->nativePath();
    // The bare name stands in when there is no native path. The caller must pass a non-null path.
    if (text.empty() && path->getName())
        text = path->getName();
    return std::string("<filename>").append(escaped(text.c_str())).append("</filename>");
}

std::string element(const char* tag, int64_t value)
{
    // Appended, not added: GCC 12 (bug 105651) warns falsely on "literal" + std::string&&.
    std::string out("<");
    out.append(tag).append(">").append(std::to_string(value)).append("</").append(tag).append(">");
    return out;
}

// Counts a region and writes the head before the first one. Each region writer must call it once,
// and only after its last check that can fail: otherwise a failed region would be counted, and
// write() would close a document that has no regions.
void writeHeadOnFirst(FStream& stream, RegionXMLDocument& document)
{
    if (document.countRegion() != 1)
        return;
    writeLine(stream, 0, "<?xml version=\"1.0\"?>");
    writeLine(stream, 1, "<zov-xml version=\"1.0\">");
}

bool writeSimpleRegion(FStream& stream, AClusterSegment* segment, int64_t start, int64_t length,
                       RegionXMLDocument& document)
{
    AudioFile* file = nullptr;
    FNPath* path = namedPathOf(segment->getStream(), file);
    if (!path)
        return false;
    writeHeadOnFirst(stream, document);
    // The id belongs to the file, so regions cut from the same file carry the same id.
    writeLine(stream, 2, std::string("<region id=\"").append(std::to_string(document.idOf(file))).append("\">"));
    writeLine(stream, 3, fileNameElement(path));
    // The caller's start is relative to the audio, so the segment's own offset in the file is
    // added. With offset 1000, start 200 and length 300 the region runs from 1200 to 1499.
    const int64_t first = segment->getOffset() + start;
    writeLine(stream, 3, element("start", first));
    // The last frame, in the file's frames like the start.
    writeLine(stream, 3, element("end", first + length - 1));
    writeLine(stream, 2, "</region>");
    return true;
}

// Writes audio made of several segments as one region that lists them in order. Unlike the simple
// form, a segment without a nameable file does not fail the region; it is written as silence with
// just its length, which keeps the later segments in place.
bool writeJoinedRegion(FStream& stream, AudioCluster* audio, int64_t start, int64_t length,
                       RegionXMLDocument& document)
{
    FReleasedPtr<AudioCluster> part;
    AudioCluster* cluster = audio;
    // A copy is made only if the range leaves out some of the audio; the full range uses the
    // cluster itself. part releases the copy when the function returns.
    if (start > 0 || start + length < audio->getLength()) {
        part.reset(audio->copyRange(start, length));
        if (!part)
            return false;
        cluster = part.get();
    }
    std::vector<AClusterSegment*> segments;
    for (int32_t i = 0; i < cluster->countSegments(); ++i) {
        AClusterSegment* segment = cluster->getSegmentAt(i);
        if (segment && segment->getEnd() > 0 && segment->getStart() <= length)
            segments.push_back(segment);
    }
    if (segments.empty())
        return false;
    writeHeadOnFirst(stream, document);
    // The id is taken from the original audio and not from the copy. The copy is released on
    // return, so its address could be used again by another object and would then find the wrong
    // id.
    writeLine(stream, 2,
              std::string("<region type = \"join\" id=\"").append(std::to_string(document.idOf(audio))).append("\">"));
    for (AClusterSegment* segment : segments) {
        AudioFile* file = nullptr;
        if (FNPath* path = namedPathOf(segment->getStream(), file)) {
            writeLine(stream, 3, "<segment>");
            writeLine(stream, 4, fileNameElement(path));
            writeLine(stream, 4, element("start", segment->getOffset()));
        } else {
            writeLine(stream, 3, "<segment type=\"silence\">");
        }
        writeLine(stream, 4, element("length", segment->getLength()));
        writeLine(stream, 3, "</segment>");
    }
    writeLine(stream, 2, "</region>");
    return true;
}

// The clip must not be null here, as its length is read before writeRegionXML() does its own
// check.
bool writeWholeClip(FStream& stream, PAudioClip* clip, RegionXMLDocument& document)
{
    return writeRegionXML(stream, clip, 0, clip->getLength(), document);
}

bool writeRegionClip(FStream& stream, PRegionClip* region, RegionXMLDocument& document)
{
    if (!region->getClip())
        return false;
    // Whole 64-bit frames: a region past 2^32 frames keeps its place and length.
    return writeRegionXML(stream, region->getClip(), region->getStart(), region->getLength(), document);
}

// An audio event itself, or the first event of an audio part event's part.
MAudioEvent* audioEventOf(CmObject* object)
{
    // A null object passes through both casts and gives null. So does a part that is empty or
    // whose first event is not an audio event.
    if (auto* event = dynamic_cast<MAudioEvent*>(object))
        return event;
    if (auto* partEvent = dynamic_cast<MAudioPartEvent*>(object)) {
        MDataNode* part = partEvent->getNode();
        return part && part->getEventCount() > 0 ? dynamic_cast<MAudioEvent*>(part->getEvent(0)) : nullptr;
    }
    return nullptr;
}

// The selected time range in seconds. While on is false, events are written at their full length.
struct Range {
    bool on = false;
    double start = 0.0;
    double end = 0.0;
};

// Writes the part of the clip that the event plays, trimmed to the range if there is one. Offset
// and length are in the clip's frames, while the event's global position and the range are in
// seconds, so the trims are converted at the clip's sample rate. Without a parent node or an edit
// context no global position is known, and the event is written untrimmed.
void writeEvent(FStream& stream, MAudioEvent* event, const Range& range, RegionXMLDocument& document)
{
    PAudioClip* clip = event->getClip();
    if (!clip)
        return;
    int64_t start = int64_t(event->getOffset());
    int64_t length = int64_t(event->getLength());
    MEditContext* context = range.on && event->getParentNode() ? MEditContext::findForNode(event->getParentNode())
                                                               : nullptr;
    if (context) {
        const double eventStart = context->eventStartToGlobal(event);
        const double eventEnd = context->eventEndToGlobal(event);
        const TTimeDomain samples(kDomainSamples, clip->getSampleRate());
        auto frames = [&](double seconds) {
            return int64_t(TTime(TTimeDomain(kDomainSeconds), seconds).convertInto(samples));
        };
        // The event starts before the range and reaches into it. For an event from 2 to 10 s with
        // offset 0 at 48000 Hz and a range from 4 to 7 s, the cut is 96000: start becomes 96000,
        // and length goes from 384000 to 288000, then loses 144000 for the tail, leaving 144000
        // frames or 3 s.
        if (eventStart < range.start && eventEnd > range.start) {
            const int64_t cut = frames(range.start - eventStart);
            start += cut;
            length -= cut;
            if (eventEnd > range.end)
                length -= frames(eventEnd - range.end);
        } else if (eventStart < range.end && eventEnd > range.end) {
            // The event starts inside the range, so its start stays and just the tail past the
            // range is taken off.
            length -= frames(eventEnd - range.end);
        }
    }
    writeRegionXML(stream, clip, start, length, document);
}

} // namespace

// Ids count from 1 in the order objects are first seen, and the same address gets the same id
// again: a file, then a cluster, then the file again give 1, 2, 1. Files and clusters share this
// numbering. Objects must outlive the document, since they are told apart by address alone.
int32_t RegionXMLDocument::idOf(const void* object)
{
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i] == object)
            return int32_t(i + 1);
    objects_.push_back(object);
    return int32_t(objects_.size());
}

// Fails without writing if the clip is null, its file is not present or it has no audio. Start and
// length are in frames of the clip's audio. A cluster with no segments also takes the joined path,
// which returns false when it finds none.
bool writeRegionXML(FStream& stream, PAudioClip* clip, int64_t start, int64_t length, RegionXMLDocument& document)
{
    if (!clip || clip->getFileStatus() != PMediaDescriptor::kStatusPresent)
        return false;
    AudioCluster* audio = clip->getAudio();
    if (!audio)
        return false;
    if (audio->countSegments() == 1)
        return writeSimpleRegion(stream, audio->getSegmentAt(0), start, length, document);
    return writeJoinedRegion(stream, audio, start, length, document);
}

void writeRegionXMLEnd(FStream& stream)
{
    writeLine(stream, 1, "</zov-xml>");
    // Receivers read up to this value's zero byte.
    stream.writeUInt32(2560);
}

PRegionXMLFilter::PRegionXMLFilter(const char* targetClass) : UFileFilter(UTextFilter::fileType(), targetClass) {}

bool PRegionXMLFilter::write(CmObject* target)
{
    FStream* stream = getStream();
    if (!stream || !accepts(target))
        return false;
    // A new document for each call restarts the ids and the count. Results of single regions are
    // not looked at, so an object that can't be written is left out while the others still go
    // through.
    RegionXMLDocument document;
    writeRegions(target, *stream, document);
    if (document.getRegionCount() == 0)
        return false;
    writeRegionXMLEnd(*stream);
    return true;
}

// By default no regions are written, so write() returns false for a filter that does not override
// this.
void PRegionXMLFilter::writeRegions(CmObject*, FStream&, RegionXMLDocument&) {}

void PClipToXMLFilter::writeRegions(CmObject* target, FStream& stream, RegionXMLDocument& document)
{
    // The static_cast relies on write() having asked accepts() about the target first; the other
    // filters' casts do too.
    writeWholeClip(stream, static_cast<PAudioClip*>(target), document);
}

void PRegionToXMLFilter::writeRegions(CmObject* target, FStream& stream, RegionXMLDocument& document)
{
    writeRegionClip(stream, static_cast<PRegionClip*>(target), document);
}

bool PSelectionToXMLFilter::accepts(CmObject* object) const { return object && object->isA("GSelection"); }

void PSelectionToXMLFilter::writeRegions(CmObject* target, FStream& stream, RegionXMLDocument& document)
{
    auto* selection = static_cast<GSelection*>(target);
    Range range;
    // Both the kind and the state must say range; otherwise the range stays off and selected
    // events are written whole.
    if (selection->getKind() == GSelection::kKindRange) {
        auto* ranged = dynamic_cast<PRangeSelection*>(selection);
        if (ranged && ranged->getState() == PRangeSelection::kRange) {
            range.on = true;
            range.start = ranged->getStart().convertInto(TTimeDomain(kDomainSeconds));
            range.end = ranged->getEnd().convertInto(TTimeDomain(kDomainSeconds));
        }
    }
    // The iterator is owned here, and a null one counts as an empty selection. Objects that match
    // none of the three cases are passed over.
    std::unique_ptr<CmIterator> objects(selection->newIterator());
    while (objects && !objects->isDone()) {
        CmObject* object = objects->next();
        if (auto* clip = dynamic_cast<PAudioClip*>(object))
            writeWholeClip(stream, clip, document);
        else if (auto* region = dynamic_cast<PRegionClip*>(object))
            writeRegionClip(stream, region, document);
        else if (MAudioEvent* event = audioEventOf(object))
            writeEvent(stream, event, range, document);
    }
}

// Takes the loose clips and regions first, then the events on each track, so ids are given out in
// that order. A transfer has no time range, hence the default Range that leaves events untrimmed.
void PTransferToXMLFilter::writeRegions(CmObject* target, FStream& stream, RegionXMLDocument& document)
{
    auto* transfer = static_cast<MTransferMatrix*>(target);
    for (const MTransferMatrix::Entry& entry : transfer->getEntries()) {
        if (auto* clip = dynamic_cast<PAudioClip*>(entry.object))
            writeWholeClip(stream, clip, document);
        else if (auto* region = dynamic_cast<PRegionClip*>(entry.object))
            writeRegionClip(stream, region, document);
    }
    std::unique_ptr<CmIterator> tracks(transfer->getTracks().newIterator());
    while (tracks && !tracks->isDone()) {
        auto* track = dynamic_cast<MTransferTrack*>(tracks->next());
        if (!track)
            continue;
        std::unique_ptr<CmIterator> events(track->getEvents().newIterator());
        while (events && !events->isDone())
            if (MAudioEvent* event = audioEventOf(events->next()))
                writeEvent(stream, event, Range{}, document);
    }
}

namespace {

bool addRegionXMLFilters()
{
    UConverter& converter = UConverter::getConverter();
    // The chain stops at the first filter that can't be added, and the ones after it are then not
    // created.
    return converter.addFileFilter(new PSelectionToXMLFilter) && converter.addFileFilter(new PRegionToXMLFilter) &&
           converter.addFileFilter(new PTransferToXMLFilter) && converter.addFileFilter(new PClipToXMLFilter);
}

} // namespace

void registerRegionXMLFilterClasses()
{
    registerClass<PRegionXMLFilter>(UFileFilter::classRecord(), &createDefaultInstance<PRegionXMLFilter>);
    const FClass* base = UFileFilter::classRecord();
    registerClass<PClipToXMLFilter>(base, &createDefaultInstance<PClipToXMLFilter>);
    registerClass<PRegionToXMLFilter>(base, &createDefaultInstance<PRegionToXMLFilter>);
    registerClass<PSelectionToXMLFilter>(base, &createDefaultInstance<PSelectionToXMLFilter>);
    registerClass<PTransferToXMLFilter>(base, &createDefaultInstance<PTransferToXMLFilter>);
    // Being static, the initializer is constructed once, on the first call, and stays alive until
    // the program ends. The filters are added by its function, not by the class registrations
    // above.
    static FInitializer start(&addRegionXMLFilters, "PSelectionToXMLFilter");
}

} // namespace lumetra
