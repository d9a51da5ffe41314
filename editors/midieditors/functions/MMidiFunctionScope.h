#pragma once
// What every MIDI function works with on one part: the edit transaction it adds its
// commands to, the part's edit context and data node, and which events it may touch. The
// notes are read once, in node order; positions convert to project ticks and back through
// the context (origin added in musical time, the tempo map in linear time).

#include "midi/setup/MMidiQuantize.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumetra {

class GSelection;
class MDataNode;
class MEditContext;
class MEditTransaction;
class MEvent;
class MMidiEvent;
class MMidiNote;
class MMidiPartEvent;
class MRoot;
class PMidiEditSettings;
class PMidiLengthSnap;

class MidiFunctionScope {
public:
    // The selection counts only with selectedOnly.
    MidiFunctionScope(MEditTransaction& transaction, MEditContext& context, MMidiPartEvent& part, bool selectedOnly,
                      GSelection* selection);
    ~MidiFunctionScope();
    MidiFunctionScope(const MidiFunctionScope&) = delete;
    MidiFunctionScope& operator=(const MidiFunctionScope&) = delete;

    MEditTransaction& transaction() const { return transaction_; }
    MEditContext& context() const { return context_; }
    MMidiPartEvent& part() const { return part_; }
    MDataNode* node() const { return node_; }
    MRoot* root() const;
    // False when the node gives no event access: the functions then leave the part alone.
    bool isReadable() const { return readable_; }
    bool isSelectedOnly() const { return selectedOnly_; }

    // Every MIDI event (notes) of the node in node order.
    const std::vector<MMidiEvent*>& events() const { return events_; }
    const std::vector<MMidiNote*>& notes() const { return notes_; }
    // Whether the function may touch the event (always without selectedOnly).
    bool considers(const MEvent* event) const;
    // The considered notes, in node order.
    std::vector<MMidiNote*> consideredNotes() const;

    // The part works in musical time (ticks).
    bool isMusical() const { return musical_; }
    // A position of the part in project ticks and back.
    double toTicks(double local) const;
    double fromTicks(double ticks) const;
    // A position moved by a number of project ticks (the tick constants of the functions
    // are project ticks, also in a linear part).
    double shiftByTicks(double local, double ticks) const;
    // The bars of the project's signature map (4/4 bars without one).
    const MBarProvider& bars() const { return *bars_; }

private:
    MEditTransaction& transaction_;
    MEditContext& context_;
    MMidiPartEvent& part_;
    MDataNode* node_;
    bool selectedOnly_;
    GSelection* selection_;
    bool readable_ = false;
    bool musical_ = true;
    std::vector<MMidiEvent*> events_;
    std::vector<MMidiNote*> notes_;
    std::unique_ptr<MBarProvider> bars_;
};

// The bars of a project's signature map; 4/4 bars of 1,920 ticks without one.
std::unique_ptr<MBarProvider> projectBars(MRoot* root);
// The project's MIDI editor settings (made from the MIDI setup's defaults when missing), and
// their length snap; none without a project.
PMidiEditSettings* projectEditSettings(MRoot* root);
const PMidiLengthSnap* projectLengthSnap(MRoot* root);
// Project ticks as the node's own units (through the tempo map in a linear node).
double ticksInNodeDomain(MRoot* root, double ticks, const MDataNode* node);

// "Logical Preset": the current logical preset (the default one when there is none) applied
// to the part's events, selectedOnly as the scope says; a call without a scope ends the run.
// Copies and moved events go into a new part over the same span of the part's track.
void applyLogicalPreset(MidiFunctionScope* scope);

} // namespace lumetra
