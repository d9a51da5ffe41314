#pragma once
// The MIDI interface's branch of the device tree: a port node per socket, each with sixteen
// channel nodes. Both carry the automatable parameters that the MIDI device manager
// attaches to a port or channel, and turn a parameter change into MIDI messages sent
// through the port's output socket. The timer thread sends parameters while the main
// thread attaches them, so the lists are guarded by a lock held only for a lookup.

#include <cstdint>
#include <mutex>
#include <vector>

#include "devices/core/PDeviceNode.h"

namespace lumetra {

class MidiSpecificMessageFilter;
class PMidiParameter;
class PPort;

class PMidiParameterNode : public PDeviceNode {
    LUMETRA_DECLARE_CLASS(PMidiParameterNode, PDeviceNode)
public:
    // Tags a definition may bring; others get the next tag from kFirstFreeTag on.
    static constexpr int32_t kHighestOwnTag = 4095;
    static constexpr int32_t kFirstFreeTag = 4096;

    explicit PMidiParameterNode(const char* name = nullptr);
    PMidiParameterNode(const PMidiParameterNode&) = delete;
    PMidiParameterNode& operator=(const PMidiParameterNode&) = delete;
    // Releases the entries.
    ~PMidiParameterNode() override;

    // The channel nodes first, then the device manager's default parameters.
    virtual bool activate();
    // From the last child to the first: parameter nodes deactivate, the device manager's
    // nodes are unbound.
    virtual bool deactivate();
    virtual bool isOutputNode() const { return false; }
    // The first entry whose filter equals the specific filter's standard filter.
    virtual PMidiParameter* findParameter(const MidiSpecificMessageFilter* filter);
    // A new entry for the specific filter, owned by the node (lent to the caller): its
    // standard filter's tag when that lies in 0 to 4095, else a free one, the standard
    // filter's name and the specific filter's default value. Null without a filter or
    // standard filter.
    virtual PMidiParameter* addParameter(const MidiSpecificMessageFilter* filter);
    // False when the entry is not the node's; otherwise it is released.
    virtual bool removeParameter(PMidiParameter* entry);
    // The last device parameter mirroring the entry has gone.
    bool dropParameter(PMidiParameter* entry) { return removeParameter(entry); }
    // The entry's message at the normalized value, sent at `time` through the output
    // socket of the node's port.
    virtual void sendParameterValue(double time, int32_t tag, float normalized);
    // Sends, then shows the value on the entry's value object.
    virtual void applyParameterEvent(double time, int32_t tag, float normalized);

    int32_t getParameterCount() override;
    int32_t getParameterIndex(int32_t tag) override;
    // Counts, tags by index, names and value objects from the entries.
    intptr_t queryParameter(int32_t kind, int32_t tag, const char* name) override;
    // Automation playing back reaches the port.
    void playAutomation(int32_t tag, double time, double normalized) override;

    // The port whose output socket the node sends through; null when it has none.
    virtual PPort* getTargetPort() const { return nullptr; }
    // The channel the node puts into its messages; -1 keeps theirs.
    virtual int8_t getMessageChannel() const { return -1; }

private:
    // Retained for the caller; null when the tag has no entry.
    PMidiParameter* retainEntry(int32_t tag);

    mutable std::mutex lock_; // the entries and tags, for a lookup at a time
    std::vector<PMidiParameter*> entries_; // owned
    std::vector<int32_t> tags_;
};

class PMidiPortNode : public PMidiParameterNode {
    LUMETRA_DECLARE_CLASS(PMidiPortNode, PMidiParameterNode)
public:
    // Named after the port's identifier, with sixteen channel nodes. The port is not
    // counted: the interface owns both.
    explicit PMidiPortNode(PPort* port = nullptr);
    CmObject* clone() const override { return nullptr; }

    PPort* getPort() const { return port_; }
    // Whether the port is an output socket (an input port of the interface).
    bool isOutputNode() const override;
    PPort* getTargetPort() const override { return port_; }
    // Every channel node is marked changed with it.
    void didChange() override;

private:
    PPort* port_;
};

class PMidiChannelNode : public PMidiParameterNode {
    LUMETRA_DECLARE_CLASS(PMidiChannelNode, PMidiParameterNode)
public:
    // "Channel 1" … "Channel 16" (translated "Channel "); -1 for a node made by name.
    explicit PMidiChannelNode(int8_t channel = -1);
    CmObject* clone() const override { return nullptr; }

    int8_t getChannel() const { return channel_; }
    // The parent port node's answer.
    bool isOutputNode() const override;
    PPort* getTargetPort() const override;
    int8_t getMessageChannel() const override { return channel_; }

private:
    int8_t channel_;
};

void registerMidiParameterNodeClasses();

} // namespace lumetra
