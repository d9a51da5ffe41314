#pragma once
// What the MIDI parameter nodes need of the MIDI device manager: its parameter entries, the
// message definitions they carry, the nodes it binds to device nodes, and four operations
// (a parameter's message at a value, the events of messages at a time, a node's default
// parameters, and comparing definitions). The manager itself is installed by the layer
// that has it; until then none is installed and parameter nodes send and attach nothing.

#include <cstdint>

#include "devices/core/PDeviceNode.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class CmContainer;
class PMidiParameterNode;
class PMidiString;
class UValue;

// How one parameter becomes MIDI: its number in a node's parameters, its name and range.
class PMidiMessageDefinition : public FShared {
    LUMETRA_DECLARE_CLASS(PMidiMessageDefinition, FShared)
public:
    PMidiMessageDefinition(int32_t tag = -1, const char* name = nullptr, int32_t minimum = 0, int32_t maximum = 127);
    CmObject* clone() const override { return new PMidiMessageDefinition(*this); }

    int32_t getTag() const { return tag_; }
    // Null when it has none.
    const char* getName() const { return name_.isEmpty() ? nullptr : name_.text(); }
    int32_t getMinimum() const { return minimum_; }
    int32_t getMaximum() const { return maximum_; }

private:
    int32_t tag_;
    CmStr name_;
    int32_t minimum_;
    int32_t maximum_;
};

// What the manager attaches to a node: an object carrying a definition and flags.
class PMidiParameterSource {
public:
    virtual ~PMidiParameterSource() = default;
    // Lent; null when the source has none.
    virtual PMidiMessageDefinition* getMessageDefinition() const = 0;
    virtual int32_t getFlags() const = 0;
};

// One MIDI message the manager made for a parameter; the node puts its channel in.
class PMidiMessage : public FShared {
    LUMETRA_DECLARE_CLASS(PMidiMessage, FShared)
public:
    PMidiMessage() = default;
    CmObject* clone() const override { return new PMidiMessage(*this); }
    virtual void setChannel(int8_t channel) { channel_ = channel; }
    int8_t getChannel() const { return channel_; }

private:
    int8_t channel_ = 0;
};

// A parameter of a node: its tag there, name, definition (counted), the node and flags,
// and its own value object, whose range is the definition's. The node owns its entries,
// so an entry does not count the node (that would keep both alive for ever).
class PMidiParameter : public FShared {
    LUMETRA_DECLARE_CLASS(PMidiParameter, FShared)
public:
    PMidiParameter(int32_t tag, const char* name, PMidiMessageDefinition* definition, PMidiParameterNode* node,
                   int32_t flags);
    PMidiParameter(const PMidiParameter&) = delete;
    PMidiParameter& operator=(const PMidiParameter&) = delete;
    ~PMidiParameter() override;
    CmObject* clone() const override { return nullptr; }

    int32_t getTag() const { return tag_; }
    const CmStr& getName() const { return name_; }
    PMidiMessageDefinition* getDefinition() const { return definition_; }
    PMidiParameterNode* getNode() const { return node_; }
    int32_t getFlags() const { return flags_; }
    UValue* getValue() const { return value_; }

private:
    int32_t tag_;
    CmStr name_;
    PMidiMessageDefinition* definition_;
    PMidiParameterNode* node_;
    int32_t flags_;
    UValue* value_;
};

// A node of the manager that it binds to a device node of the studio's tree.
class PMidiDeviceNode : public PDeviceNode {
    LUMETRA_DECLARE_CLASS(PMidiDeviceNode, PDeviceNode)
public:
    explicit PMidiDeviceNode(const char* name = nullptr) : PDeviceNode(name, nullptr) {}
    CmObject* clone() const override { return nullptr; }
    // Null unbinds. True when done.
    virtual bool bind(PDeviceNode* node)
    {
        bound_ = node;
        return true;
    }
    PDeviceNode* getBound() const { return bound_; }

    // What the device definition offers: parameters and message filters (lent).
    virtual int32_t getMidiParameterCount() { return 0; }
    virtual CmObject* getMidiParameter(int32_t) { return nullptr; }
    // The node at the top of its device's definition.
    virtual bool isTopNode() const { return false; }
    // Moving in the device tree; refused until device definitions can be rearranged.
    virtual bool canMoveTo(PDeviceNode*) { return false; }
    virtual bool moveTo(PDeviceNode*) { return false; }
    // Adds the device nodes a move or removal of this node changes.
    virtual void collectAffected(CmContainer&) {}

private:
    PDeviceNode* bound_ = nullptr; // not counted
};

class PMidiDeviceManager {
public:
    virtual ~PMidiDeviceManager() = default;

    // The message of the parameter at the normalized value (the caller's reference), or
    // null when the parameter makes none.
    virtual PMidiMessage* makeMessage(PMidiParameter& parameter, float normalized) = 0;
    // The events of the messages, in order, at the time (the caller's reference), or null.
    virtual PMidiString* buildEvents(PMidiMessage* const* messages, int32_t count, double time) = 0;
    // Attaches the node's default parameters (for a channel node those of its channel).
    virtual bool attachDefaults(PMidiParameterNode& node) = 0;
    virtual bool isSameDefinition(const PMidiMessageDefinition* a, const PMidiMessageDefinition* b) = 0;
    // Takes the node out of the device definitions; false when it cannot.
    virtual bool removeNode(PMidiDeviceNode*) { return false; }

    // The installed manager (not owned), null when none is.
    static PMidiDeviceManager* get();
    static void install(PMidiDeviceManager* manager);
};

void registerMidiDeviceManagerClasses();

} // namespace lumetra
