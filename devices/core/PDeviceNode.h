#pragma once
// The node class of the device tree. Every device and every part of a device that the
// user can address (channels, ports, operators) is one. On top of the named tree node it
// keeps the name it was made with, a changed flag asked for whole subtrees, its parameters
// as value objects found by tag or name through one static table per class, the two
// automation switches with the link to the node's automation, and a preset choice.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/controls/UDescriptionClient.h"
#include "persistence/tree/FNode.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class PDevice;
class PDeviceAutomation;
class PPresetBank;
class PPresetChoiceValue;
class UView;
struct UTranslatedString;

class PDeviceNode;

// One parameter of a device class. The value is reached through an accessor, so the table
// works for every class layout.
struct PParameterEntry {
    int32_t tag;
    UValue* (*value)(PDeviceNode& node);
    const char* name;
    UTranslatedString* title;      // null: the name, translated
    UTranslatedString* shortTitle; // null: the title
    uint8_t brackets;              // 1: user gestures bracket their edits
    uint8_t flag4000;              // 1: the value carries flag 0x4000
};

// The accessor of an embedded value member: parameterValue<MyDevice, &MyDevice::volume_>.
template <class Device, auto Member>
UValue* parameterValue(PDeviceNode& node)
{
    return &(static_cast<Device&>(node).*Member);
}

class PDeviceNode : public FNode, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PDeviceNode, FNode)
public:
    // Parameter query kinds.
    enum : int32_t {
        kQueryCount = 0,
        kQueryTagAt = 1,
        kQueryName = 2,
        kQueryTitle = 3,
        kQueryShortTitle = 4,
        kQueryValue = 5,
        kQueryValueByName = 6,
        kQueryBrackets = 7,
        kQueryFlag4000 = 8,
    };
    static constexpr int32_t kWriteEnableTag = 4015;
    static constexpr int32_t kReadEnableTag = 4016;
    static constexpr uint32_t kValueFlag4000 = 0x4000;
    // Snapshot and node-path nesting read from files stops here.
    static constexpr int32_t kMaxNesting = 64;

    PDeviceNode();
    // Not added to the parent's children; the name becomes unique among them.
    PDeviceNode(const char* name, FNode* parent);
    PDeviceNode(const PDeviceNode&) = delete;
    PDeviceNode& operator=(const PDeviceNode&) = delete;
    ~PDeviceNode() override;

    // Both bases count and take messages through the node.
    void retain() override { FNode::retain(); }
    void release() override { FNode::release(); }
    bool handleMessage(FMessage* message) override { return FNode::handleMessage(message); }
    CmObject* getObject() override { return this; }
    // The skin asks for a control's value by name.
    UValue* getValue(const char* name) override { return getParameterTag(name); }

    void setName(const char* text) override { FNode::setName(text); }
    void didChange() override;
    void update(CmObject* sender, int32_t hint) override;
    // The node name, format byte 2, then 1 and the preset index, or 0.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    virtual bool isActive();
    virtual PDevice* getDevice();
    virtual int32_t getParameterCount();
    virtual int32_t getParameterValue(int32_t index);
    virtual int32_t getParameterIndex(int32_t tag);
    virtual bool getParameterName(int32_t tag, CmStr& text);
    virtual bool getParameterText(int32_t tag, CmStr& text, int32_t maximumLength);
    virtual bool isParameterBracketed(int32_t tag);
    virtual void restoreParameter(int32_t tag);
    virtual UValue* queryParameterKind5(int32_t tag);
    virtual void setParameterValue(int32_t tag, int32_t value);
    virtual int32_t getParameterInt(int32_t tag);
    virtual void releaseResources();
    virtual UValue* getParameterTag(const char* name);
    virtual void setWriteEnable(bool on);
    virtual UValue* getWriteEnableValue();
    virtual void setReadEnable(bool on);
    virtual UValue* getReadEnableValue();
    virtual void automateValue(UValue* value, double time);
    virtual bool applyValueChange(UValue* value, double time);
    // A negative time means now.
    virtual void playAutomation(int32_t tag, double time, double normalized);
    virtual void setParameterNormalized(int32_t tag, double normalized);
    virtual void receiveAutomationEvent(CmObject* event);
    virtual void flushAutomation();
    // An automation lane was made for the tag.
    virtual void automationLaneCreated(int32_t tag);
    // The parameter a new automation lane shows first; -1 for none.
    virtual int32_t getDefaultAutomationTag();
    // The kind of device track that stands for the device (see MDeviceTrackEvent); 0 for
    // a device that is none of the mixer's channels, effects or the mixer itself.
    virtual int32_t getDeviceTrackType() { return 0; }
    virtual bool isAutomatable(int32_t tag);
    // The automation was chased again after an edit.
    virtual void automationChased();
    // Retains the new automation, releases the old; null clears.
    virtual void setAutomation(PDeviceAutomation* automation);
    virtual PDeviceAutomation* getAutomation() const { return automation_; }
    virtual int32_t getPresetBankCount();
    virtual PPresetBank* getPresetBank(int32_t index);
    virtual bool saveSnapshot(FAttributes& attributes);
    virtual bool loadSnapshot(FAttributes& attributes);
    virtual PPresetChoiceValue* getPresetChoiceValue();
    // The caller holds the view's reference; the parent's answer here.
    virtual UView* createView(int32_t kind);
    // Kind 0 is the class's entry count; others go to handleRequest with its table.
    virtual intptr_t queryParameter(int32_t kind, int32_t tag, const char* name);

    // The name given to the constructor, whatever the node is called now.
    const CmStr& getConstructionName() const { return constructionName_; }
    void markChanged() { changed_ = true; }
    // This node's own flag, without the nodes below it.
    bool isChanged() const { return changed_; }
    void setChanged(bool changed) { changed_ = changed; }
    bool isChangedDeep() const;
    void clearChangedDeep();
    // On this node and every ancestor.
    void setRefreshSuppressed(bool suppressed);
    bool isRefreshSuppressed() const { return refreshSuppressed_; }

    // Answers a parameter query from a class's table (kinds 1 to 8; 0 otherwise).
    static intptr_t handleRequest(PDeviceNode* node, int32_t kind, int32_t tag, const char* name,
                                  const PParameterEntry* table, int32_t count);

    // Where "CreateAutomation" goes: the application object (not owned); tests set a fake.
    static void setApplication(CmObject* application);
    static CmObject* getApplication();
    // The device browser's refresh of a node's entry; none until the browser installs it.
    using RefreshHook = void (*)(PDeviceNode* node);
    static void setRefreshHook(RefreshHook hook);

private:
    enum class SnapshotResult { stored, empty, failed };
    SnapshotResult storeSnapshot(FAttributes& attributes, int32_t depth);
    bool restoreSnapshot(FAttributes& attributes, int32_t depth);
    PDeviceNode* findSnapshotTarget(const CmStr& name, int64_t index, const CmStr& className) const;
    void makePresetChoice(PPresetBank* bank, int32_t index);
    static void bind(PDeviceNode* node, const PParameterEntry& entry, UValue* value);

    CmStr constructionName_;
    bool changed_ = false;
    PDeviceAutomation* automation_ = nullptr; // counted
    UValue writeEnable_;
    UValue readEnable_;
    bool refreshSuppressed_ = false;
    PPresetChoiceValue* presetChoice_ = nullptr; // owned
};

void registerDeviceNodeClasses();

} // namespace lumetra
