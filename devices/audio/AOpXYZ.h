#pragma once
// The registry of operators processed outside the root container's chain (each with an
// external host bus of its own), and of the mixer channels routed into them. One
// process-wide instance, used on the main thread only, inside the container's add and
// remove operations (which hold the engine's processing); the audio thread never reads it.

#include "foundation/object/CmObject.h"

#include <cstdint>

namespace lumetra {

class AOperator;
class AOperatorContainer;
class UView;

// A mixer channel as the registry sees it: its own index field, which engine routing and
// the lookups use.
class AMixerChannel {
public:
    virtual ~AMixerChannel() = default;
    virtual int32_t getChannelIndex() const = 0;
    // What window titles call the channel.
    virtual const char* getChannelName() const { return ""; }
};

class AOpXYZ : public CmObject {
    LUMETRA_DECLARE_CLASS(AOpXYZ, CmObject)
public:
    static constexpr int32_t kExternalBusKind = 8;
    // A channel's bus: an alias of its registered operator's bus (same index), not counted
    // among the host's busses.
    static constexpr int32_t kChannelBusKind = 17;

    AOpXYZ() = default;
    // A copy starts empty: entries hold references and external busses that only one
    // registry may give back.
    AOpXYZ(const AOpXYZ& other) : CmObject(other) {}
    AOpXYZ& operator=(const AOpXYZ&) = delete;
    ~AOpXYZ() override;
    CmObject* clone() const override { return new AOpXYZ(*this); }

    static AOpXYZ& instance();

    // The container registered operators and channel instances live in (the root): removing
    // an operator from it releases the container's hold. Null: none; a channel's instance
    // then goes back to its template directly. Answers the previous one.
    AOperatorContainer* setContainer(AOperatorContainer* container);
    AOperatorContainer* getContainer() const { return container_; }

    // False for null, for an operator without the instancing flag and for one that is not
    // registrable. Registering twice makes two registrations. The registry holds a
    // reference to the operator until it is unregistered.
    bool registerOperator(AOperator* op);
    // False (and nothing changed) when the operator is not registered; otherwise the first
    // registration goes, with every channel linked to the operator.
    bool unregisterOperator(AOperator* op);
    // Records a channel routed into registered operator `linked`: `instance` processes it
    // (it lives in the container; without one the registry takes over the caller's
    // reference), on external host bus `channelBus`;
    // `stereo` when the channel's neighbour (index + 1) is routed with it. The caller has
    // made the instance, bus and engine routing. False when `linked` is not registered or
    // an argument is missing.
    bool addChannelLink(AMixerChannel* channel, AOperator* linked, AOperator* instance, int32_t channelBus,
                        bool stereo);
    // Routes a channel into registered operator `linked`: a new instance of it (not itself
    // registered) joins the container, active, with the registered operator's output
    // connections, over a channel bus named after the channel. A link the channel had goes
    // first. The channel's engine output stays where it is: no engine path carries a
    // channel's playback into an operator's inputs yet, and moving it would silence the
    // channel. The instance; null when `linked` is not registered, the channel is missing or
    // no instance could be made.
    AOperator* linkChannel(AMixerChannel* channel, AOperator* linked, bool stereo);
    // Takes every link of the channel away: the instance's editor window closes (it shows the
    // channel), the instance is deactivated and removed, the channel (and its neighbour when
    // stereo) goes back to output pair 0 when the link had moved it, its bus is removed.
    void unlinkChannel(AMixerChannel* channel);
    // Gives every channel instance linked to `op` the registered operator's output
    // connections (the first connection of each output node).
    void mirrorConnections(AOperator* op);
    // Null when the channel has no link.
    AOperator* findInstanceForChannel(AMixerChannel* channel) const;
    // The channel an instance processes; null when it processes none.
    AMixerChannel* findChannelForInstance(const AOperator* instance) const;
    // The operator of an entry whose editor window shows `editor`; null for none.
    AOperator* findOperatorWithEditor(const UView* editor) const;
    // Whether any entry's operator runs the plug-in manager's entry `plugInIndex`.
    bool isPlugInHosted(int32_t plugInIndex) const;
    // The channel of the first entry whose operator is a container holding an operator of
    // that plug-in entry; null when none.
    AMixerChannel* findChannelForPlugIn(int32_t plugInIndex) const;
    // Unregisters every operator, then frees what is left.
    void clear();

    int32_t getRegisteredCount() const { return registeredCount_; }
    // The operator of the first registration that isA `className`; null when none.
    AOperator* findRegisteredOfClass(const char* className) const;
    // The external host bus of `op`'s first registration, -1 when there is none.
    int32_t getOperatorBus(AOperator* op) const;

private:
    struct Entry {
        Entry* next = nullptr;
        AOperator* linkedOperator = nullptr;
        AOperator* op = nullptr;
        AMixerChannel* channel = nullptr;
        int32_t channelBus = -1;
        int32_t operatorBus = -1;
        // A registration: the index its bus was made with, which its channels' busses name.
        int32_t busIndex = 0;
        uint8_t kind = 0;
        uint8_t stereo = 0;
        // A channel link whose maker moved the channel's engine output.
        uint8_t routed = 1;
    };
    static constexpr uint8_t kRegistration = 1;
    static constexpr uint8_t kChannelLink = 0;

    void append(Entry* entry);
    void unlink(Entry* entry);
    Entry* findRegistration(AOperator* op) const;
    void removeFromContainer(AOperator* op);
    static void mirrorInto(AOperator* instance, AOperator* op);
    void freeEntries();

    Entry* head_ = nullptr;
    int32_t registeredCount_ = 0;
    AOperatorContainer* container_ = nullptr;
};

} // namespace lumetra
