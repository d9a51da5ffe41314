/*
 * Drives an MMidiFilter from memory, so a test needs no file on disk: import() feeds bytes in,
 * tracks and parts appear under a root, and exportAs() returns the bytes written. SetUp() replaces
 * state shared by the whole process (the MIDI setup, the mixer device, the dialog backends) and
 * TearDown() puts it back, so a derived fixture that overrides either must call it too. TrackBody
 * and smf() build the input, while describe() and fileLog() turn a result into text that a test
 * can compare.
 */
#pragma once
// A project root for importing and exporting MIDI files, with the dialogs scripted, and
// helpers that build files and describe what a project holds.

#include "midi/tracks/PMidiChannel.h"
#include "foundation/misc/UConverter.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "persistence/files/FFileType.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MSmfEvent.h"
#include "midi/data/tests/SmfTestSupport.h"
#include "midi/files/MMidiFilter.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/BusyCursor.h"
#include "platform/dialogs/Progress.h"
#include "transport/TSignatureMap.h"
#include "midi/tracks/PMidiMixerDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace lumetra::test {

using namespace dialogs;

class MidiFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared state is reset before the root is made, so nothing left by an earlier test
        // reaches this one's project.
        PMidiSetup::resetForTesting();
        PMidiMixerDevice::resetForTesting();
        setAlertBackend(&alerts);
        setProgressBackend(&progress);
        setBusyCursorBackend(&busy);
        root = newRoot("Song");
    }
    void TearDown() override
    {
        // The processor is reached through the root, so it is cleared before the root is released.
        // The backends point at members of this fixture and must be unset before it is destroyed,
        // or the dialog code would keep dangling pointers.
        root->getActionProcessor()->clear();
        root->release();
        MProject::resetForTesting();
        setBusyCursorBackend(nullptr);
        setProgressBackend(nullptr);
        setAlertBackend(nullptr);
        PMidiMixerDevice::resetForTesting();
        PMidiSetup::resetForTesting();
    }
    // The caller owns the root returned. TearDown() releases `root` alone, so a test that makes a
    // second one for `into` or `from` releases it itself.
    static MRoot* newRoot(const char* name)
    {
        auto* made = new MRoot(nullptr, name);
        made->setFlag(MRoot::kUnattached, false);
        made->setLength(60.0);
        return made;
    }

    // Imports the bytes into the root; `filter` is left with the run's state.
    bool import(const Bytes& bytes, MRoot* into = nullptr, uint16_t options = 0)
    {
        // The stream's constructor takes a mutable pointer, hence the cast. The filter outlives
        // this call, so the stream is taken from it before being released.
        auto* stream = new FMemoryStream(const_cast<uint8_t*>(bytes.data()), int64_t(bytes.size()));
        filter.setStream(stream);
        filter.setOptions(options);
        const bool ok = filter.import(into ? into : root);
        filter.setStream(nullptr);
        stream->release();
        return ok;
    }
    // Exports with the given answer to "Export Midifile as"; the bytes written go to `out`.
    bool exportAs(const char* button, Bytes& out, MRoot* from = nullptr)
    {
        // The answer is queued before the export starts, as the dialog is asked while it runs. A
        // null button queues nothing.
        if (button)
            alerts.press(button);
        auto* stream = new FMemoryStream;
        filter.setStream(stream);
        const bool ok = filter.exportTo(from ? from : root);
        filter.setStream(nullptr);
        // Copied while the stream still owns its buffer, and also when the export fails: `out`
        // then holds whatever had been written.
        out.assign(stream->getBuffer(), stream->getBuffer() + stream->getSize());
        stream->release();
        return ok;
    }

    std::vector<MMidiTrackEvent*> midiTracks(MRoot* of = nullptr) const
    {
        std::vector<MMidiTrackEvent*> found;
        // Looks at the root's direct children only, in node order; a root without a node gives an
        // empty list.
        MDataNode* node = (of ? of : root)->getNode();
        for (int32_t i = 0; node && i < node->getEventCount(); ++i)
            if (auto* track = dynamic_cast<MMidiTrackEvent*>(node->getEvent(i)))
                found.push_back(track);
        return found;
    }
    static std::vector<MMidiPartEvent*> parts(MMidiTrackEvent* track)
    {
        std::vector<MMidiPartEvent*> found;
        MDataNode* node = track->getNode();
        for (int32_t i = 0; i < node->getEventCount(); ++i)
            if (auto* part = dynamic_cast<MMidiPartEvent*>(node->getEvent(i)))
                found.push_back(part);
        return found;
    }
    // "start+length" of each part, and "start:pitch/length" of its notes.
    static std::string describe(MMidiTrackEvent* track)
    {
        // A part at 0 of length 4 holding key 60 at 1 for 0.5 reads "[0+4 1:60/0.5]"; further
        // parts follow after a blank. The casts below are tried in order and the first that fits
        // decides the form.
        std::string text;
        char piece[96];
        for (MMidiPartEvent* part : parts(track)) {
            std::snprintf(piece, sizeof piece, "%s[%g+%g", text.empty() ? "" : " ", part->getStart(),
                          part->getLength());
            text += piece;
            MDataNode* node = part->getNode();
            for (int32_t i = 0; i < node->getEventCount(); ++i) {
                MEvent* e = node->getEvent(i);
                if (auto* note = dynamic_cast<MMidiNote*>(e))
                    std::snprintf(piece, sizeof piece, " %g:%d/%g", e->getStart(), note->getKey(), note->getLength());
                else if (auto* meta = dynamic_cast<MSmfEvent*>(e))
                    std::snprintf(piece, sizeof piece, " %g:meta%02X", e->getStart(), meta->getType());
                else if (auto* midi = dynamic_cast<MMidiEvent*>(e))
                    std::snprintf(piece, sizeof piece, " %g:%02X", e->getStart(), midi->getStatus());
                text += piece;
            }
            text += "]";
        }
        return text;
    }

    ScriptedAlerts alerts;
    ScriptedProgress progress;
    ScriptedBusyCursor busy;
    MMidiFilter filter;
    MRoot* root = nullptr;
};

// A track chunk body from (delta, bytes...) events, with an end-of-track event unless
// `end` is false.
struct TrackBody {
    Bytes bytes;
    TrackBody& at(uint32_t delta, std::initializer_list<uint8_t> event)
    {
        // The delta becomes a variable-length number: the low seven bits go last, and each higher
        // group is put in front with its top bit set. 480 leaves 0x60 and then 3, so it is written
        // 83 60; 0 is the single byte 00.
        Bytes number;
        number.push_back(uint8_t(delta & 0x7F));
        for (delta >>= 7; delta; delta >>= 7)
            number.insert(number.begin(), uint8_t(0x80 | (delta & 0x7F)));
        bytes.insert(bytes.end(), number.begin(), number.end());
        append(bytes, event);
        return *this;
    }
    // The body gets its end-of-track event from this call alone; smf() passes the bytes on as they
    // stand.
    TrackBody& end(uint32_t delta = 0) { return at(delta, {0xFF, 0x2F, 0x00}); }
};

// The track count in the header comes from the list itself, so it agrees with the chunks that
// follow.
inline Bytes smf(int32_t format, int32_t division, std::initializer_list<TrackBody> tracks)
{
    Bytes file = header(format, int32_t(tracks.size()), division);
    for (const TrackBody& track : tracks)
        appendChunk(file, "MTrk", track.bytes);
    return file;
}

// What a file holds, as the MIDI data tests' reader logs it.
inline std::vector<std::string> fileLog(const Bytes& bytes) { return readLog(bytes); }

} // namespace lumetra::test
