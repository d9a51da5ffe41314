/*
 * Builds a fixed song tree in memory and keeps a flat list of its events next to it, so a test can
 * reach an event by name, by part or through the tree. The constructor wires root, track and parts
 * first, then fills the parts through one shared helper that updates tree and list together, and
 * makes the part contexts last. The accessors hand out plain pointers that stay usable only while
 * the project lives. Event positions count from the start of their part, in ticks, whereas the
 * parts themselves are placed in seconds.
 */
#pragma once
// A small project for the logical editor's tests: three MIDI parts (the second starting at
// bar 3) holding notes, controllers, a program change and a sysex, with a selected and a
// muted note, and a third part of other events (audio, file and automation events). Each
// event has a name, so a test lists what it expects by name.

#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MSmfEvent.h"
#include "midi/logical/LeConditions.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MPartEvent.h"
#include "model/MRoot.h"
#include "model/automation/MParamEvent.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TGTransport.h"

#include <string>
#include <vector>

namespace lumetra::test {

class LogicalProject {
public:
    struct Named {
        std::string name;
        MEvent* event;
        int32_t part;
    };

    LogicalProject()
    {
        content_ = new MListNode("Track");
        root_ = new MRoot(nullptr, "Song");
        root_->setNode(content_);
        content_->setRoot(root_);
        // Drops the constructor's own reference; from here content_ is a plain pointer that relies
        // on root_ to keep the track alive.
        content_->release();
        rootFrame_ = new MContext(root_);
        const TTimeDomain musical = gTransport().getMusicalDomain();
        // With 1920 ticks to a 4/4 bar, 3840 ticks are two full bars, which puts the start at bar
        // 3. The conversion happens once, with the transport as it is at construction.
        const double bar3 = musical.convertValue(3840.0, TTimeDomain(kDomainSeconds));
        const double starts[3] = {0.0, bar3, 0.0};
        for (int32_t i = 0; i < 3; ++i) {
            parts_[i] = new MMidiPartEvent(i == 0 ? "A" : i == 1 ? "B" : "C", musical);
            parts_[i]->setStart(starts[i]);
            parts_[i]->setLength(musical.convertValue(7680.0, TTimeDomain(kDomainSeconds)));
            content_->addEvent(parts_[i]);
        }
        note(0, "n60", 60, 100, 0, 0.0, 480.0);
        auto* selected = note(0, "n72", 72, 64, 0, 480.0, 960.0);
        selected->setSelected(true);
        controller(0, "c7", 7, 100, 1, 1920.0);
        auto* muted = note(0, "n61m", 61, 90, 0, 1921.0, 240.0);
        muted->setMuted(true);
        auto* sysex = new MMidiSysex;
        // Added after later events although it lies at 960, so the order of events() is that of
        // adding, not of time.
        add(0, "sx", sysex, 960.0);
        note(1, "n48", 48, 30, 2, 0.0, 120.0);
        controller(1, "c10", 10, 5, 2, 480.0);
        auto* program = new MMidiProgramChange(5);
        program->setChannel(2);
        add(1, "pc", program, 1000.0);
        add(2, "au", new MAudioEvent, 0.0);
        add(2, "smf", new MSmfEvent, 100.0);
        add(2, "par", new MParamEvent(200.0, 0.5f, false), 200.0);
        for (int32_t i = 0; i < 3; ++i)
            frames_[i] = new MContext(*rootFrame_, parts_[i]);
    }
    ~LogicalProject()
    {
        // Contexts go before the tree they refer to, the part contexts ahead of the root context
        // they were made from.
        for (MContext* frame : frames_)
            frame->release();
        rootFrame_->release();
        // Must come before root_ is released, because that may free the track.
        content_->setRoot(nullptr);
        root_->release();
    }
    // A copy would release the same root and contexts a second time.
    LogicalProject(const LogicalProject&) = delete;
    LogicalProject& operator=(const LogicalProject&) = delete;

    const std::vector<Named>& events() const { return events_; }
    // The index is not checked and must be 0 to 2.
    MContext* frame(int32_t part) const { return frames_[part]; }
    MMidiPartEvent* part(int32_t index) const { return parts_[index]; }
    MRoot* root() const { return root_; }
    // Gives the first event of that name, or null when there is none.
    MEvent* find(const std::string& name) const
    {
        for (const Named& named : events_)
            if (named.name == name)
                return named.event;
        return nullptr;
    }
    // The reference a project edit hands a token: MIDI events as MIDI, others as other.
    static leEventRef refOf(MEvent* event)
    {
        leEventRef ref;
        // The cast picks the field to fill; a null event fails it and ends up in otherEvent.
        if (auto* midi = dynamic_cast<MMidiEvent*>(event))
            ref.midiEvent = midi;
        else
            ref.otherEvent = event;
        return ref;
    }

private:
    MMidiNote* note(int32_t part, const char* name, int32_t pitch, int32_t velocity, int32_t channel, double at,
                    double length)
    {
        auto* event = new MMidiNote(pitch, velocity);
        event->setChannel(channel);
        event->setLength(length);
        add(part, name, event, at);
        return event;
    }
    void controller(int32_t part, const char* name, int32_t number, int32_t value, int32_t channel, double at)
    {
        auto* event = new MMidiController(number, value);
        event->setChannel(channel);
        add(part, name, event, at);
    }
    // Sets the start before the insertion, so the node receives the event at its final position.
    // For example, "n48" at 0.0 in part 1 sounds at song tick 3840.
    void add(int32_t part, const char* name, MEvent* event, double at)
    {
        event->setStart(at);
        parts_[part]->getNode()->addEvent(event);
        events_.push_back({name, event, part});
    }

    MListNode* content_ = nullptr;
    MRoot* root_ = nullptr;
    MContext* rootFrame_ = nullptr;
    MMidiPartEvent* parts_[3] = {};
    MContext* frames_[3] = {};
    std::vector<Named> events_;
};

} // namespace lumetra::test
