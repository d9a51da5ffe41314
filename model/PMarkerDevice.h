#pragma once
// The marker service of one project: it owns the project's marker track, numbers markers
// in two series (position and locator markers; cycle markers), finds them by number,
// answers the transport's marker commands, and links the locator markers to the
// transport's locators while its project is the active one. Changes of the marker node
// reach its own dependents. The project root makes it and stores it inside its record.
//
// MMarkerIdCommand is the undoable change of a marker's number: when another marker of the
// same series already has the number, the two swap.

#include "model/commands/MCommand.h"

#include <vector>

namespace lumetra {

class MMarkerEvent;
class MMarkerTrackEvent;
class MRangeMarkerEvent;
class MRoot;
class TTime;

class PMarkerDevice : public FShared {
    LUMETRA_DECLARE_CLASS(PMarkerDevice, FShared)
public:
    // No track (the class registry's instance; reading fills it).
    PMarkerDevice();
    // A marker track for the root over a node of that name, with its locator markers.
    PMarkerDevice(const char* nodeName, MRoot* root);
    PMarkerDevice(const PMarkerDevice&) = delete;
    ~PMarkerDevice() override;

    // A device holding the same track.
    CmObject* clone() const override;
    // The node's changes go on to the dependents; a move of a transport locator puts the
    // locator markers back into start order.
    void update(CmObject* sender, int32_t hint) override;
    // The marker track, as an object ("MMarkerTrackEvent").
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The track under "Track".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // Follows the track's node.
    bool initDefaults() override;
    bool handleMessage(FMessage* message) override;

    MMarkerTrackEvent* getTrack() const { return track_; }
    MMarkerTrackEvent* getMarkerEvent() const { return track_; }
    // Gives a device without a track (one read from an older file) a new one.
    void makeTrack(const char* nodeName, MRoot* root);

    // Numbering and lookup over the track's node.
    MMarkerEvent* findPositionMarker(int32_t id) const;
    MRangeMarkerEvent* findCycleMarker(int32_t id) const;
    // False below 2: 1 and 2 are the locator markers'.
    bool isPositionIdFree(int32_t id) const;
    bool isCycleIdFree(int32_t id) const;
    int32_t newPositionId() const;
    int32_t newCycleId() const;

    // Transport operations; "the position" is the transport device's song position.
    // A new position marker at the position ("Insert Marker", undoable).
    bool insertMarker();
    // Marker n: inserted at the position when n is free, else moved there.
    bool setMarker(int32_t n);
    bool locateToMarker(int32_t n);
    // To the first marker start after the time; nothing when there is none.
    void locateNext(const TTime& time);
    // To the last marker start before the time; time zero when there is none.
    void locatePrevious(const TTime& time);
    // The start in seconds of the first position or locator marker more than 0.0001
    // (track units) after the time; 0.0 when there is none.
    double timeOfNextMarker(const TTime& time) const;
    // The locators to cycle marker n's start and end, without locating.
    bool recallCycleMarker(int32_t n);
    // "Move Events", undoable.
    bool moveMarkerTo(MMarkerEvent* marker, const TTime& time);
    // While the project is the active one: the locator markers mirror the locators.
    void connect();
    void disconnect();
    bool isConnected() const { return connected_; }
    // The marker window over this device, an open one brought to the front, made by the
    // maker the window's library installs (the model makes no windows); the time scale
    // gives its times' format. None without a maker, as headless.
    using WindowMaker = CmObject* (*)(PMarkerDevice* device, CmObject* timeScale);
    static void setWindowMaker(WindowMaker maker);
    CmObject* openWindow(CmObject* timeScale = nullptr);
    // On the active project's device; nothing without one.
    static void setMarkerInActiveProject(int32_t n);
    static void locateToMarkerInActiveProject(int32_t n);

private:
    void adopt(MMarkerTrackEvent* track);
    void followNode(bool on);
    bool insertMarkerNumbered(int32_t id);
    // The starts of every marker, ascending.
    bool gatherStarts(std::vector<double>& starts) const;
    MRoot* getRoot() const;
    void resortLocators();

    MMarkerTrackEvent* track_ = nullptr; // counted
    bool following_ = false;
    bool connected_ = false;
};

class MMarkerIdCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MMarkerIdCommand, MCommand)
public:
    MMarkerIdCommand() = default;
    // Neither is retained.
    MMarkerIdCommand(MMarkerEvent* marker, PMarkerDevice* device, int32_t wantedId);
    MMarkerIdCommand(const MMarkerIdCommand& other) = default;

    CmObject* clone() const override { return new MMarkerIdCommand(*this); }
    // The track's node and the marker.
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    // The wanted ID when it is free, else a swap with the removable marker of the same
    // series that has it; otherwise nothing, and the action is not kept for undo.
    void execute() override;
    // Executing again swaps back.
    void undo() override { execute(); }

    int32_t getId() const { return id_; }

private:
    MMarkerEvent* marker_ = nullptr;
    PMarkerDevice* device_ = nullptr;
    int32_t id_ = 0;
    bool cycle_ = false;
};

} // namespace lumetra
