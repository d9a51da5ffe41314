/*
 * Runs the song filter over bytes built in memory and turns the resulting project into plain text
 * that a test can compare. A test calls import(), which makes a document and a filter and hands
 * both to run(); run() feeds the bytes through a memory stream and records where reading stopped.
 * The dump functions then walk the root's node tree recursively and add tempo, signature and pool
 * lines. Document, root, filter and bytes stay in the fixture after an import, so checks on them
 * must follow a call to import(). Separate helpers wrap one arrangement in a song and compare
 * stored seed files with freshly built bytes.
 */
#pragma once
// A new project document for each import, the import of fixture bytes, and a text dump of
// what the import built (tracks, parts, events, tempo, signatures, pool).

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/clips/PAudioClip.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MDataNode.h"
#include "model/MFolderTrack.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MPartEvent.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "model/MTrackEvent.h"
#include "model/PMarkerDevice.h"
#include "model/PPool.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/document/tests/ProjectTestSupport.h"
#include "project/oldimport/PLumetraSongFilter.h"
#include "project/oldimport/tests/OldSongWriter.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

namespace lumetra::oldtest {

// Six significant digits hide tiny rounding differences and drop trailing zeros: 1536.0 gives
// "1536", 1.0/3 gives "0.333333". From a million on, digits are lost: 1234567 gives "1.23457e+06".
inline std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

inline std::string trackKind(const MEvent* track)
{
    if (track->isA("MMidiTrackEvent"))
        return "MIDI";
    if (track->isA("MAudioTrackEvent"))
        return "Audio";
    if (track->isA("MFolderTrack"))
        return "Folder";
    if (track->isA("MMarkerTrackEvent"))
        return "Marker";
    // A track of another class shows its class name, so it still stands out in the dump.
    return track->getClassName();
}

inline void dumpEvent(std::ostringstream& out, const MEvent* event, const std::string& indent)
{
    out << indent << event->getClassName() << " @" << number(event->getStart());
    // The note test comes first because the general MIDI branch prints no length. The int() casts
    // make byte-sized values print as numbers, not characters.
    if (auto* note = dynamic_cast<const MMidiNote*>(event))
        out << " pitch " << int(note->getData1()) << " vel " << int(note->getData2()) << " len "
            << number(note->getLength()) << " ch " << int(note->getChannel());
    else if (auto* midi = dynamic_cast<const MMidiEvent*>(event))
        out << " d1 " << int(midi->getData1()) << " d2 " << int(midi->getData2()) << " ch " << int(midi->getChannel());
    // Not part of the else chain above: the clip details are added to whatever the line already
    // holds. An event without a clip prints an empty name.
    if (auto* audio = dynamic_cast<const MAudioEvent*>(event)) {
        const char* clip = audio->getClip() ? audio->getClip()->getName().text() : "";
        out << " clip \"" << clip << "\" len " << number(audio->getLength()) << " off "
            << number(audio->getOffset()) << (audio->isMuted() ? " muted" : "");
    }
    out << "\n";
}

// Writes one line per non-null event in list order and descends into tracks and parts with two
// more spaces of indent. The casts are tried in turn and the first match decides the format. A
// null node writes nothing.
inline void dumpNode(std::ostringstream& out, MDataNode* node, const std::string& indent)
{
    if (!node)
        return;
    for (int32_t i = 0; i < node->getEventCount(); ++i) {
        MEvent* event = node->getEvent(i);
        if (auto* track = dynamic_cast<MTrackEvent*>(event)) {
            out << indent << trackKind(track) << " \"" << track->getName() << "\"";
            if (auto* midi = dynamic_cast<MMidiTrackEvent*>(track))
                out << " ch " << midi->getMidiChannel();
            // Delay and mute appear only when set, so a track with default values keeps a short
            // line.
            if (track->getDelay() != 0.0)
                out << " delay " << number(track->getDelay());
            if (track->isMuted())
                out << " muted";
            out << "\n";
            dumpNode(out, track->getNode(), indent + "  ");
        } else if (auto* part = dynamic_cast<MPartEvent*>(event)) {
            out << indent << "Part \"" << part->getName() << "\" @" << number(part->getStart()) << " len "
                << number(part->getLength()) << (part->isMuted() ? " muted" : "") << "\n";
            dumpNode(out, part->getNode(), indent + "  ");
        } else if (auto* range = dynamic_cast<MRangeMarkerEvent*>(event)) {
            out << indent << "Range " << range->getID() << " \"" << range->getName() << "\" @"
                << number(range->getStart()) << " len " << number(range->getLength()) << "\n";
        } else if (event) {
            dumpEvent(out, event, indent);
        }
    }
}

// Tracks, parts, events, then the tempo and signature changes and the pool's audio.
inline std::string dumpProject(MRoot* root)
{
    std::ostringstream out;
    dumpNode(out, root->getNode(), "");
    if (MTempoTrackEvent* tempo = root->getTempoTrack()) {
        MDataNode* node = tempo->getNode();
        // The node test sits in the loop condition, so a tempo track without a node still gets its
        // fixed tempo line below.
        for (int32_t i = 0; node && i < node->getEventCount(); ++i) {
            MEvent* event = node->getEvent(i);
            // The value is asked of the tempo track at the event's start, not of the event, so two
            // events on one tick print the same tempo.
            out << "Tempo @" << number(event->getStart()) << " " << number(tempo->getTempoAtTicks(event->getStart()))
                << "\n";
        }
        out << "Fixed tempo " << number(tempo->getRehearsalTempo()) << (tempo->getRehearsalMode() ? " on" : " off")
            << "\n";
    }
    if (TSignatureMap* signatures = root->getSignatureMap()) {
        TBarPosition position;
        // Only the signature in force at position 0 is written; a later change does not alter the
        // dump.
        if (signatures->getBarPosition(0, position))
            out << "Signature @0 " << position.numerator << "/" << position.denominator << "\n";
    }
    if (PPool* pool = root->getPool()) {
        std::vector<PMediaDescriptor*> items;
        pool->collectMedia(items);
        for (PMediaDescriptor* item : items) {
            out << "Pool \"" << item->getName().text() << "\"\n";
        }
    }
    return out.str();
}

class OldImportFixture : public test::ProjectFilesFixture {
protected:
    void TearDown() override
    {
        // The filter is released before the base class tears down its own state.
        if (filter)
            filter->release();
        filter = nullptr;
        test::ProjectFilesFixture::TearDown();
    }

    // Imports the bytes into a new document's root through a filter of the kind; the
    // filter stays for the checks.
    bool import(const Bytes& file, int32_t kind = PLumetraSongFilter::kSong)
    {
        // A test may import more than once; the previous filter is given up here before the
        // pointer is replaced.
        if (filter)
            filter->release();
        document = makeDocument();
        root = document->getRoot();
        filter = new PLumetraSongFilter(kind);
        return run(*filter, file, root);
    }

    // The filter's import of the bytes into the target; the stream's position after it is
    // kept in `position`.
    bool run(PLumetraSongFilter& importer, const Bytes& file, CmObject* target)
    {
        // The stream is built on this member's buffer, not on the caller's bytes. The next run
        // replaces the contents.
        bytes = file.data;
        auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
        importer.setStream(stream);
        const bool ok = importer.importTo(target);
        // Read before the stream is released, and also kept when the import fails, so a test can
        // check how far a rejected file was read.
        position = stream->tell();
        // Detached before the release, so the importer, which outlives this call, is not left with
        // the stream.
        importer.setStream(nullptr);
        stream->release();
        return ok;
    }

    // The tracks of the root's list, in order.
    std::vector<MTrackEvent*> tracks(MDataNode* node = nullptr) const
    {
        std::vector<MTrackEvent*> list;
        // Without a node the root's list is used, which needs an earlier import. Only this one
        // level is searched: tracks inside a folder need a call with the folder's node.
        MDataNode* from = node ? node : root->getNode();
        for (int32_t i = 0; from && i < from->getEventCount(); ++i)
            if (auto* track = dynamic_cast<MTrackEvent*>(from->getEvent(i)))
                list.push_back(track);
        return list;
    }
    static std::vector<MEvent*> events(MDataNode* node)
    {
        std::vector<MEvent*> list;
        // Null entries are kept, so an index in the result equals the index in the node; a null
        // node gives an empty list.
        for (int32_t i = 0; node && i < node->getEventCount(); ++i)
            list.push_back(node->getEvent(i));
        return list;
    }

    PArrangement* document = nullptr;
    MRoot* root = nullptr;
    PLumetraSongFilter* filter = nullptr;
    std::vector<uint8_t> bytes;
    int64_t position = 0;
};

// A fuzz target's seeds are the files the tests build: each stored seed equals its bytes
// (LUMETRA_UPDATE_GOLDEN=1 writes them).
struct Seed {
    // Serves as the file name inside the seed folder and as the label in failure messages.
    const char* name;
    Bytes bytes;
};

inline void expectSeeds(const std::filesystem::path& folder, const std::vector<Seed>& seeds)
{
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const auto path = folder / seed.name;
        // Only a value starting with '1' rewrites the files; unset, empty or "0" leaves them
        // alone.
        if (const char* update = std::getenv("LUMETRA_UPDATE_GOLDEN"); update && *update == '1') {
            std::filesystem::create_directories(folder);
            // The unnamed stream closes at the end of this statement, so the read below sees the
            // complete file.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.bytes.data.data()), std::streamsize(seed.bytes.size()));
        }
        std::ifstream in(path, std::ios::binary);
        // A missing file ends the function and leaves the later seeds unchecked, while a mismatch
        // below is recorded and the loop goes on.
        ASSERT_TRUE(in) << path << " is missing (LUMETRA_UPDATE_GOLDEN=1 writes it)";
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, seed.bytes.data);
    }
}

// A song whose one slot holds the arrangement.
inline Bytes songWith(const ArrangementLayout& arrangement, int32_t songVersion = 14, Bytes chunks = Bytes())
{
    SongLayout song;
    // The song's version is independent of the arrangement's own: the defaults pair song version
    // 14 with arrangement version 45.
    song.version = songVersion;
    song.chunks = std::move(chunks);
    // This fills slot 0; build() writes the other fifteen as 24 zero bytes each.
    song.slots.push_back(arrangement.build());
    return song.build();
}

} // namespace lumetra::oldtest
