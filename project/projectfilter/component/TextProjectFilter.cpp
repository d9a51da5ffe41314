// The text project filter: imports and exports a project as the plain text description of
// TextProjectFormat.h (settings, tempo and signature changes, media, tracks with their
// parts, notes, controllers, audio events with fades, crossfades and clips, and markers).
// It sees only the component and host interface headers, as any project filter would.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/components/FPluginFactory.h"
#include "foundation/components/FSingleClassFactory.h"
#include "platform/bundle/BundleEntry.h"
#include "project/projectfilter/PFilterInterfaces.h"
#include "project/projectfilter/component/TextProjectFormat.h"

// C linkage keeps the entry point names unmangled so a loader can look them up by plain name, and
// default visibility keeps them exported even when the build hides other symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

using namespace lumetra;
namespace tp = lumetra::textproject;

namespace {

// The filter's class identifier.
const uint8_t kClassId[16] = {0x54, 0x65, 0x78, 0x74, 0x50, 0x72, 0x6F, 0x6A,
                              0x65, 0x63, 0x74, 0x46, 0x69, 0xC1, 0x74, 0x65};
constexpr const char* kName = "Text Project";
// The tick resolution handed to the host for tempo and signature positions on export and on
// import. Their records carry a bare position with no resolution, so a description written under
// one value and read under another would place them elsewhere.
constexpr int32_t kTicks = 480;
// The count and the fetch in Exporter::run must pass the same kind, or the index would run over a
// different set of tracks than the one counted.
constexpr int32_t kAnyTrack = 9;

bool same(const uint8_t* a, const uint8_t* b) { return a && std::memcmp(a, b, 16) == 0; }

// A time in the object's own domain.
PFilterTime own() { return PFilterTime{0.0, 1.0, -1}; }
// Both structs are filled in the order value, rate, format, while a line of the text has the
// format before the rate.
tp::Time toText(const PFilterTime& t) { return tp::Time{t.value, t.rate, t.format}; }
PFilterTime fromText(const tp::Time& t) { return PFilterTime{t.value, t.rate, t.format}; }

// Takes the characters up to the first zero. Callers create the buffer filled with zeros, so one
// that a call left untouched gives an empty string.
std::string text(const std::vector<char>& buffer) { return std::string(buffer.data()); }

// Appends to out, so the caller passes an empty string. An empty file counts as read here and is
// turned down later by tp::read, which wants a header line.
bool readFile(const std::string& path, std::string& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char chunk[4096];
    size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        out.append(chunk, count);
    // fread returns 0 at the end of the file as well as on an error, so the stream has to be asked
    // which it was before it is closed.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Replaces whatever the path held, since "wb" empties an existing file on opening.
bool writeFile(const std::string& path, const std::string& content)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // The close comes first in the condition so that it happens even after a short write. Its
    // result counts too, because buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

// An empty string stands for a null path object, a failed call or an empty path; exportProject and
// importProject treat it as a failure.
std::string pathOf(FPathInterface* path)
{
    std::vector<char> buffer(kFilterTextSize, 0);
    if (!path || path->getFullPath(buffer.data()) != 0)
        return std::string();
    return text(buffer);
}

// ---- export: the project through the interfaces into the description

class Exporter {
public:
    explicit Exporter(PFilterProjectInterface* project) : project_(project) {}

    // Settings the host does not give stay at the description's defaults. A track that cannot be
    // fetched or opened ends the run with false, and exportProject then writes no file.
    bool run(tp::Project& out)
    {
        std::vector<char> buffer(kFilterTextSize, 0);
        if (project_->getName(buffer.data()) == 0)
            out.name = text(buffer);
        float rate = 0.0f;
        if (project_->getSampleRate(&rate) == 0)
            out.sampleRate = rate;
        project_->getSampleSize(&out.sampleSize);
        project_->getFrameRate(&out.framesPerSecond, &out.dropFrame);
        // The times go in preset to value 0 in the object's own domain, so there is a defined
        // value to store whatever the calls do.
        PFilterTime start = own(), length = own();
        project_->getStart(&start);
        project_->getLength(&length);
        out.start = toText(start);
        out.length = toText(length);
        double position = 0.0;
        float bpm = 0.0f;
        // No count is asked for: the index rises until the host refuses one. With two tempo
        // changes, indexes 0 and 1 are stored and the refusal of 2 ends the loop.
        for (int32_t i = 0; project_->getTempo(i, kTicks, &position, &bpm) == 0; ++i)
            out.tempos.push_back({position, double(bpm)});
        int32_t numerator = 0, denominator = 0;
        for (int32_t i = 0; project_->getSignature(i, kTicks, &position, &numerator, &denominator) == 0; ++i)
            out.signatures.push_back({position, numerator, denominator});
        // Must come before the tracks, because readAudio turns a clip into its number through the
        // index_ map filled here.
        readMedia(out);
        // The marker track's handle is fetched once, to be recognized by address in the loop
        // below; null stands for a project without one.
        void* markers = nullptr;
        if (project_->getTrack(0, kFilterMarkerTrack, &markers) != 0)
            markers = nullptr;
        int32_t tracks = 0;
        project_->getTrackCount(kAnyTrack, &tracks);
        for (int32_t i = 0; i < tracks; ++i) {
            void* track = nullptr;
            if (project_->getTrack(i, kAnyTrack, &track) != 0)
                return false;
            tp::Track made;
            // The marker track gets its kind from this comparison and is not put to getTrackKind,
            // whose refusal would skip the track.
            if (track == markers)
                made.kind = kFilterMarkerTrack;
            else if (project_->getTrackKind(track, &made.kind) != 0)
                continue; // folders and the tracks of other kinds are not described
            // The buffer still holds text from an earlier call, so it is used only after a call
            // that succeeded.
            if (project_->getEventName(track, buffer.data()) == 0)
                made.name = text(buffer);
            project_->getTrackTimeFormat(track, &made.format, &made.rate);
            if (!readTrack(track, made))
                return false;
            out.tracks.push_back(std::move(made));
        }
        return true;
    }

private:
    // Numbers the media in the order they are stored, which need not be the host's order because
    // some may be skipped.
    void readMedia(tp::Project& out)
    {
        int32_t count = 0;
        project_->getMediaCount(kFilterAnyMedia, &count);
        std::vector<char> buffer(kFilterTextSize, 0);
        for (int32_t i = 0; i < count; ++i) {
            void* item = nullptr;
            if (project_->getMedia(kFilterAnyMedia, i, &item) != 0)
                continue;
            tp::Media media;
            project_->getMediaKind(item, &media.kind);
            // A medium without a path is left out before it takes a number. Of A, B and C with no
            // path for B, A becomes 0 and C becomes 1, and events that use B get -1.
            if (project_->getMediaPath(item, buffer.data()) != 0)
                continue;
            media.path = text(buffer);
            bool has = false;
            if (project_->hasSourceInfo(item, &has) == 0 && has) {
                media.hasSource = true;
                project_->getSourceChannel(item, &media.sourceChannel);
                if (project_->getSourceName(item, buffer.data()) == 0)
                    media.sourceName = text(buffer);
                PFilterTime start = own();
                project_->getSourceStart(item, &start);
                media.sourceStart = start.value;
            }
            // The size before the push is the position the medium is about to take, so this line
            // has to stay ahead of the push_back.
            index_[item] = int32_t(out.media.size());
            out.media.push_back(std::move(media));
        }
    }

    // Walks the track's events with a read cursor and sorts them into parts and direct events.
    // Once the cursor is open, each way out has to release it.
    bool readTrack(void* track, tp::Track& out)
    {
        PFilterEventInterface* cursor = nullptr;
        if (project_->openTrackEvents(track, kFilterRead, &cursor) != 0 || !cursor)
            return false;
        // Handles of the audio events in the order their records go into out.events.
        // linkCrossFades pairs the two lists by position, so a handle and its record must be added
        // together.
        std::vector<void*> audio;
        void* event = nullptr;
        while (cursor->next(&event) == 0) {
            int32_t kind = -1;
            if (cursor->getEventKind(event, &kind) != 0)
                continue;
            if (kind == kFilterMidiPart || kind == kFilterAudioPart) {
                tp::Part part;
                part.kind = kind;
                // A part that cannot be opened fails the track and with it the whole export,
                // rather than being left out silently.
                if (!readPart(cursor, event, part)) {
                    cursor->release();
                    return false;
                }
                out.parts.push_back(std::move(part));
            } else if (kind == kFilterAudioEvent) {
                audio.push_back(event);
                out.events.push_back(readAudio(cursor, event));
            } else if (kind == kFilterMarker) {
                tp::Event marker;
                marker.kind = tp::EventKind::marker;
                PFilterTime start = own(), length = own();
                cursor->getStart(event, &start);
                cursor->getLength(event, &length);
                marker.start = toText(start);
                marker.length = toText(length);
                std::vector<char> buffer(kFilterTextSize, 0);
                cursor->getName(event, buffer.data());
                marker.name = text(buffer);
                out.events.push_back(std::move(marker));
            }
        }
        // Runs after the loop because a partner may come later than the event that names it, and
        // before the release because the handles are still put to the cursor.
        linkCrossFades(cursor, audio, out.events);
        cursor->release();
        return true;
    }

    // The part's own name, times and mute state are asked of the outer cursor; its contents come
    // from a second cursor opened on the part, which is released here.
    bool readPart(PFilterEventInterface* cursor, void* event, tp::Part& part)
    {
        std::vector<char> buffer(kFilterTextSize, 0);
        cursor->getName(event, buffer.data());
        part.name = text(buffer);
        PFilterTime start = own(), length = own(), offset = own();
        cursor->getStart(event, &start);
        cursor->getLength(event, &length);
        cursor->getOffset(event, &offset);
        part.start = toText(start);
        part.length = toText(length);
        part.offset = toText(offset);
        uint8_t muted = 0;
        cursor->isMuted(event, &muted);
        part.muted = muted != 0;
        PFilterEventInterface* inner = nullptr;
        if (cursor->openEvent(event, kFilterRead, &inner) != 0 || !inner)
            return false;
        // A list for this part alone, so crossfade numbers count from 0 again in each part.
        std::vector<void*> audio;
        void* child = nullptr;
        while (inner->next(&child) == 0) {
            int32_t kind = -1;
            if (inner->getEventKind(child, &kind) != 0)
                continue;
            if (kind == kFilterNote || kind == kFilterController) {
                part.events.push_back(readMidi(inner, child, kind));
            } else if (kind == kFilterAudioEvent) {
                audio.push_back(child);
                part.events.push_back(readAudio(inner, child));
            }
        }
        linkCrossFades(inner, audio, part.events);
        inner->release();
        return true;
    }

    // For a controller the length and the third data value keep their defaults; writeEvent puts
    // neither of them in a controller record.
    static tp::Event readMidi(PFilterEventInterface* cursor, void* event, int32_t kind)
    {
        tp::Event out;
        out.kind = kind == kFilterNote ? tp::EventKind::note : tp::EventKind::controller;
        PFilterTime start = own(), length = own();
        cursor->getStart(event, &start);
        out.start = toText(start);
        if (kind == kFilterNote) {
            cursor->getLength(event, &length);
            out.length = toText(length);
        }
        int16_t value = 0;
        cursor->getMidiChannel(event, &value);
        out.channel = value;
        cursor->getMidiData1(event, &value);
        out.data1 = value;
        cursor->getMidiData2(event, &value);
        out.data2 = value;
        if (kind == kFilterNote) {
            cursor->getMidiData3(event, &value);
            out.data3 = value;
        }
        uint8_t muted = 0;
        cursor->isMuted(event, &muted);
        out.muted = muted != 0;
        return out;
    }

    // Asks for the curve twice: first with null arrays to learn the number of points, then with
    // arrays of that size. A fade that is not found stays marked as absent and is written as "-".
    static tp::Fade readFade(PFilterEventInterface* cursor, void* event, bool fadeIn)
    {
        tp::Fade fade;
        int32_t kind = 0, count = 0;
        const int32_t found = fadeIn ? cursor->getFadeInCurve(event, &kind, &count, nullptr, nullptr)
                                     : cursor->getFadeOutCurve(event, &kind, &count, nullptr, nullptr);
        // A curve needs a start and an end point, so a count of 0 or 1 is treated as no fade.
        if (found != 0 || count < 2)
            return fade;
        fade.present = true;
        fade.kind = kind;
        // Both arrays must have their full size before the second call, which is handed bare
        // pointers to them.
        fade.x.resize(size_t(count));
        fade.y.resize(size_t(count));
        if (fadeIn)
            cursor->getFadeInCurve(event, &kind, &count, fade.x.data(), fade.y.data());
        else
            cursor->getFadeOutCurve(event, &kind, &count, fade.x.data(), fade.y.data());
        PFilterTime length = own();
        if (fadeIn)
            cursor->getFadeInLength(event, &length);
        else
            cursor->getFadeOutLength(event, &length);
        fade.length = toText(length);
        return fade;
    }

    // Reads everything about an audio event but its crossfade, which linkCrossFades adds once the
    // container's events are all known.
    tp::Event readAudio(PFilterEventInterface* cursor, void* event)
    {
        tp::Event out;
        out.kind = tp::EventKind::audio;
        std::vector<char> buffer(kFilterTextSize, 0);
        cursor->getName(event, buffer.data());
        out.name = text(buffer);
        PFilterTime start = own(), length = own(), offset = own(), snap = own();
        cursor->getStart(event, &start);
        cursor->getLength(event, &length);
        cursor->getOffset(event, &offset);
        cursor->getSnapPoint(event, &snap);
        out.start = toText(start);
        out.length = toText(length);
        out.offset = toText(offset);
        out.snap = toText(snap);
        uint8_t muted = 0;
        cursor->isMuted(event, &muted);
        out.muted = muted != 0;
        float volume = 1.0f;
        cursor->getVolume(event, &volume);
        out.volume = volume;
        void* clip = nullptr;
        if (cursor->getClip(event, &clip) == 0 && clip) {
            const auto found = index_.find(clip);
            // A clip that readMedia did not number, such as one without a path, gives -1, which
            // makeAudio takes as an event without a clip.
            out.media = found == index_.end() ? -1 : found->second;
        }
        out.fadeIn = readFade(cursor, event, true);
        out.fadeOut = readFade(cursor, event, false);
        return out;
    }

    // Each audio event's crossfade partner as its index among the container's audio events.
    static void linkCrossFades(PFilterEventInterface* cursor, const std::vector<void*>& audio,
                               std::vector<tp::Event>& events)
    {
        // Pointers into the vector, valid because nothing is added to it while they are in use.
        // Picking out the audio events makes entry i here the record of handle i in audio.
        std::vector<tp::Event*> audioEvents;
        for (tp::Event& e : events)
            if (e.kind == tp::EventKind::audio)
                audioEvents.push_back(&e);
        for (size_t i = 0; i < audio.size() && i < audioEvents.size(); ++i) {
            void* partner = nullptr;
            if (cursor->getCrossFadePartner(audio[i], &partner) != 0 || !partner)
                continue;
            // Turns the partner's handle into its position. With handles A, B and C and C as the
            // partner of B, the record of B gets 2. A partner outside this container matches
            // nothing and leaves the field as it was.
            for (size_t j = 0; j < audio.size(); ++j)
                if (audio[j] == partner)
                    audioEvents[i]->crossfade = int32_t(j);
        }
    }

    PFilterProjectInterface* project_;
    // From a medium's handle to its position in the description's media list. The lookup is by
    // address, so getClip has to return the same pointer that getMedia gave.
    std::map<void*, int32_t> index_;
};

// ---- import: the description through the interfaces into the new project

class Importer {
public:
    explicit Importer(PFilterProjectInterface* project) : project_(project) {}

    // The first track that cannot be made ends the run with false. Results of the settings, tempo,
    // signature and media calls do not decide the outcome.
    bool run(const tp::Project& in)
    {
        project_->setSampleRate(float(in.sampleRate));
        project_->setSampleSize(in.sampleSize);
        project_->setFrameRate(in.framesPerSecond, in.dropFrame);
        const PFilterTime start = fromText(in.start);
        project_->setStart(&start);
        for (const tp::Tempo& t : in.tempos)
            project_->setTempo(t.position, kTicks, t.bpm);
        for (const tp::Signature& s : in.signatures)
            project_->setSignature(s.position, kTicks, s.numerator, s.denominator);
        // One entry is added per medium even when makeMedia returns null, since audio events refer
        // to media by position and a gap would shift the later ones.
        for (const tp::Media& m : in.media)
            media_.push_back(makeMedia(m));
        for (const tp::Track& t : in.tracks)
            if (!makeTrack(t))
                return false;
        const PFilterTime length = fromText(in.length);
        project_->setLength(&length, false);
        return true;
    }

private:
    // Tries to create the medium and, if that is refused, takes the one the project finds under
    // the same path. Null means neither worked; the import goes on and the events concerned get no
    // clip.
    void* makeMedia(const tp::Media& m)
    {
        void* item = nullptr;
        if (project_->createMedia(m.kind, m.path.c_str(), &item) != 0 &&
            project_->findMedia(m.path.c_str(), &item) != 0)
            return nullptr;
        if (m.hasSource) {
            project_->setSourceChannel(item, m.sourceChannel);
            project_->setSourceName(item, m.sourceName.c_str());
            // The description keeps the source start as a bare number, which is handed over here
            // as seconds at rate 1.
            const PFilterTime start{m.sourceStart, 1.0, kFilterSeconds};
            project_->setSourceStart(item, &start);
        }
        return item;
    }

    // Creates the track, sets its properties, inserts it, and only then opens it for its events
    // and parts. A marker track found in the project is filled as it stands and not inserted
    // again.
    bool makeTrack(const tp::Track& t)
    {
        void* track = nullptr;
        if (project_->createTrack(t.kind, &track) != 0) {
            // The project's marker track may be in it already.
            if (t.kind != kFilterMarkerTrack || project_->getTrack(0, kFilterMarkerTrack, &track) != 0)
                return false;
        } else {
            if (t.kind != kFilterMarkerTrack) {
                project_->setTrackName(track, t.name.c_str());
                // A channel count of 0 and a format of -1 mean that the description states none,
                // so the new track keeps what the host gave it.
                if (t.channels > 0)
                    project_->setTrackChannels(track, t.channels);
                if (t.format >= 0)
                    project_->setTrackTimeFormat(track, t.format, t.rate);
            }
            if (project_->insertTrack(track) != 0)
                return false;
        }
        PFilterEventInterface* cursor = nullptr;
        if (project_->openTrackEvents(track, kFilterWrite, &cursor) != 0 || !cursor)
            return false;
        bool ok = fill(cursor, t.events);
        // After a failure ok short-circuits the remaining parts, but the loop still runs out to
        // the release of the cursor below.
        for (const tp::Part& part : t.parts)
            ok = ok && makePart(cursor, part);
        cursor->release();
        return ok;
    }

    // Inserts the part into the track before opening it, then fills it through a cursor of its own
    // with the same fill that serves tracks.
    bool makePart(PFilterEventInterface* cursor, const tp::Part& part)
    {
        void* event = nullptr;
        if (cursor->createEvent(part.kind, &event) != 0)
            return false;
        cursor->setName(event, part.name.c_str());
        setTimes(cursor, event, part.start, &part.length, &part.offset);
        cursor->setMuted(event, part.muted);
        if (cursor->insertEvent(event) != 0)
            return false;
        PFilterEventInterface* inner = nullptr;
        if (cursor->openEvent(event, kFilterWrite, &inner) != 0 || !inner)
            return false;
        const bool ok = fill(inner, part.events);
        inner->release();
        return ok;
    }

    // A null length or offset means the event has none to set: controllers pass neither, notes
    // pass no offset.
    static void setTimes(PFilterEventInterface* cursor, void* event, const tp::Time& start, const tp::Time* length,
                         const tp::Time* offset)
    {
        const PFilterTime s = fromText(start);
        cursor->setStart(event, &s);
        if (length) {
            const PFilterTime l = fromText(*length);
            cursor->setLength(event, &l);
        }
        if (offset) {
            const PFilterTime o = fromText(*offset);
            cursor->setOffset(event, &o);
        }
    }

    // The markers a container holds already (a new project's marker track holds its
    // locators), by name and start.
    static std::vector<std::pair<std::string, double>> markersIn(PFilterEventInterface* cursor)
    {
        std::vector<std::pair<std::string, double>> markers;
        std::vector<char> buffer(kFilterTextSize, 0);
        void* event = nullptr;
        // The cursor may stand anywhere when it arrives, so the walk starts again from the first
        // event.
        cursor->reset();
        while (cursor->next(&event) == 0) {
            int32_t kind = -1;
            if (cursor->getEventKind(event, &kind) != 0 || kind != kFilterMarker)
                continue;
            // Preset to ticks at the resolution that fill converts to, because the two starts are
            // compared as plain numbers.
            PFilterTime start{0.0, double(kTicks), kFilterTicks};
            cursor->getStart(event, &start);
            cursor->getName(event, buffer.data());
            markers.emplace_back(text(buffer), start.value);
        }
        return markers;
    }

    // Serves tracks and parts alike in two passes: the first creates and inserts the events, the
    // second joins crossfades, since a partner may stand later in the list. A refused creation or
    // insertion ends it with false.
    bool fill(PFilterEventInterface* cursor, const std::vector<tp::Event>& events)
    {
        std::vector<void*> audio;
        // Taken before the first insertion, so only markers that were there beforehand count as
        // present. Two equal markers in the description are both created.
        const auto present = markersIn(cursor);
        for (const tp::Event& e : events) {
            if (e.kind == tp::EventKind::marker) {
                PFilterTime probe = fromText(e.start);
                bool there = false;
                for (const auto& [name, start] : present) {
                    if (name != e.name)
                        continue;
                    // The record's start in the host's ticks, as the present ones are read.
                    const double ticks = probe.format == kFilterTicks && probe.rate > 0.0
                                             ? probe.value * kTicks / probe.rate
                                             : probe.value;
                    // The name and the exact tick must both agree. A record of 960 at rate 960
                    // gives 960 * 480 / 960 = 480 and matches a present marker at 480. A start in
                    // another format never matches, so that marker is created.
                    there = there || (probe.format == kFilterTicks && ticks == start);
                }
                if (there)
                    continue; // the project's own, already there
            }
            void* event = nullptr;
            // A marker's length picks its kind: 0 makes a position marker, 1920 a range marker.
            const int32_t kind = e.kind == tp::EventKind::note         ? kFilterNote
                                 : e.kind == tp::EventKind::controller ? kFilterController
                                 : e.kind == tp::EventKind::audio      ? kFilterAudioEvent
                                 : e.length.value > 0.0                ? kFilterRangeMarker
                                                                       : kFilterMarker;
            if (cursor->createEvent(kind, &event) != 0)
                return false;
            switch (e.kind) {
            case tp::EventKind::note:
            case tp::EventKind::controller:
                setTimes(cursor, event, e.start, e.kind == tp::EventKind::note ? &e.length : nullptr, nullptr);
                // The reader limits the channel to 0 to 15 and the data values to 0 to 255, so the
                // narrowing to 16 bits loses nothing.
                cursor->setMidiChannel(event, int16_t(e.channel));
                cursor->setMidiData1(event, int16_t(e.data1));
                cursor->setMidiData2(event, int16_t(e.data2));
                if (e.kind == tp::EventKind::note)
                    cursor->setMidiData3(event, int16_t(e.data3));
                cursor->setMuted(event, e.muted);
                break;
            case tp::EventKind::audio: makeAudio(cursor, event, e); break;
            case tp::EventKind::marker:
                setTimes(cursor, event, e.start, e.length.value > 0.0 ? &e.length : nullptr, nullptr);
                cursor->setName(event, e.name.c_str());
                break;
            }
            if (cursor->insertEvent(event) != 0)
                return false;
            // Kept in the order of the records, because a crossfade number counts the audio events
            // of this container alone.
            if (e.kind == tp::EventKind::audio)
                audio.push_back(event);
        }
        // Counts audio events only, in step with the audio list. For a marker, then A with
        // crossfade 1, then B, A has index 0 and the call joins audio[0] with audio[1].
        size_t index = 0;
        for (const tp::Event& e : events) {
            if (e.kind != tp::EventKind::audio)
                continue;
            // The reader lets through any number from -1 up, without knowing how many audio events
            // will follow, so the upper bound is checked here.
            if (e.crossfade >= 0 && size_t(e.crossfade) < audio.size())
                cursor->createCrossFade(audio[index], audio[size_t(e.crossfade)]);
            ++index;
        }
        return true;
    }

    void makeAudio(PFilterEventInterface* cursor, void* event, const tp::Event& e)
    {
        // No clip is set for -1, nor for a medium that makeMedia could not provide; the event is
        // still made with its times and name.
        if (e.media >= 0 && size_t(e.media) < media_.size() && media_[size_t(e.media)])
            cursor->setClip(event, media_[size_t(e.media)]);
        cursor->setName(event, e.name.c_str());
        setTimes(cursor, event, e.start, &e.length, &e.offset);
        cursor->setMuted(event, e.muted);
        cursor->setVolume(event, float(e.volume));
        const PFilterTime snap = fromText(e.snap);
        cursor->setSnapPoint(event, &snap);
        if (e.fadeIn.present) {
            const PFilterTime length = fromText(e.fadeIn.length);
            cursor->setFadeInLength(event, &length);
            // Passing the size of x for both arrays relies on Line::fade, which gives x and y the
            // same length.
            cursor->setFadeInCurve(event, e.fadeIn.kind, int32_t(e.fadeIn.x.size()), e.fadeIn.x.data(),
                                   e.fadeIn.y.data());
        }
        if (e.fadeOut.present) {
            const PFilterTime length = fromText(e.fadeOut.length);
            cursor->setFadeOutLength(event, &length);
            cursor->setFadeOutCurve(event, e.fadeOut.kind, int32_t(e.fadeOut.x.size()), e.fadeOut.x.data(),
                                    e.fadeOut.y.data());
        }
    }

    PFilterProjectInterface* project_;
    // Handles by position in the description's media list, with null where no medium could be had.
    std::vector<void*> media_;
};

// The object the factory hands out. It keeps nothing between calls but its reference count, so
// each import or export builds its own Importer or Exporter and description.
class Filter final : public PProjectFilterInterface {
public:
    int32_t queryInterface(const uint8_t* iid, void** object) override
    {
        if (!object)
            return kCmResultNoInterface;
        // Both identifiers lead to the same pointer. It is cast to the interface before it becomes
        // a void pointer, because the caller will cast it straight back to that type. The added
        // reference is the caller's to release.
        if (same(iid, CmUnknownInterface::iidBytes) || same(iid, PProjectFilterInterface::iidBytes)) {
            *object = static_cast<PProjectFilterInterface*>(this);
            ++count_;
            return kCmResultOk;
        }
        *object = nullptr;
        return kCmResultNoInterface;
    }
    uint32_t addRef() override { return ++count_; }
    uint32_t release() override
    {
        if (--count_ == 0) {
            delete this;
            // Returns a literal 0, since count_ is gone with the object.
            return 0;
        }
        return count_;
    }

    // Succeeds only with a host that offers the application interface. The query is just a test,
    // so the reference it gave is released at once and no pointer to the host is kept.
    int32_t initialize(CmUnknownInterface* host) override
    {
        void* application = nullptr;
        if (!host || host->queryInterface(FHostApplicationInterface::iidBytes, &application) != 0 || !application)
            return kCmResultFalse;
        static_cast<FHostApplicationInterface*>(application)->release();
        return kCmResultOk;
    }
    int32_t terminate() override { return kCmResultOk; }
    int32_t getFilterInfo(PProjectFilterInfo* info) override
    {
        if (!info)
            return kCmResultInvalidArgument;
        info->flags = PProjectFilterInfo::kImports | PProjectFilterInfo::kExports;
        info->macType = 0x54585450; // 'TXTP'
        // The size limit cuts text that would not fit the array and still ends it with a zero.
        std::snprintf(info->extension, sizeof info->extension, "%s", "ltp");
        std::snprintf(info->description, sizeof info->description, "%s", "Text Project Description");
        return kCmResultOk;
    }
    // The description is complete before the file is opened, so an export that fails while reading
    // the project leaves an existing target as it was.
    int32_t exportProject(FPathInterface* target, PFilterProjectInterface* project) override
    {
        const std::string path = pathOf(target);
        tp::Project description;
        if (path.empty() || !project || !Exporter(project).run(description))
            return kCmResultFalse;
        return writeFile(path, tp::write(description)) ? kCmResultOk : kCmResultFalse;
    }
    int32_t importProject(FPathInterface* source, PFilterProjectInterface* project) override
    {
        const std::string path = pathOf(source);
        std::string content, error;
        tp::Project description;
        // The conditions run from left to right, and the whole text is parsed before an Importer
        // exists. A file that cannot be read or parsed therefore changes nothing in the project.
        if (path.empty() || !project || !readFile(path, content) || !tp::read(content, description, error))
            return kCmResultFalse;
        return Importer(project).run(description) ? kCmResultOk : kCmResultFalse;
    }

private:
    // Private, so that an object is ended through release() and not by a direct delete or as a
    // local variable.
    ~Filter() = default;
    // Starts at 1 for whoever creates the object, so a single release without any addRef deletes
    // it.
    uint32_t count_ = 1;
};

FSingleClassFactory<Filter> factory(kClassId, kProjectFilterCategory, kName, "filters@lumetra.example.org");

} // namespace

// Nothing needs setting up or taking down here, because the factory is a static object that the
// language constructs and destroys.
EXPORT void bundleEntry(LumetraBundleRef*) {}
EXPORT void bundleExit() {}
// Hands out the address of the one static factory, so repeated calls return the same pointer.
EXPORT FPluginFactoryInterface* GetPluginFactory() { return &factory; }
