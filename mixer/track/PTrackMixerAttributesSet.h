#pragma once
// The view state of one track mixer window: a small attribute list per device node (the
// track mixer itself and each of its channels). The device's entry holds the display
// filter 'dFlt', the scroll position 'hPos' and the master strip switch 'mstr'; a
// channel's entry its strip's view type 'view' and hidden flag 'hide'.
//
// Stream: int32 version 1; per node with an attribute list, 'vcfg', the node's path (int32
// byte count and the bytes, always big-endian) and the list; then 'vend'. A set read back
// keeps its keys as paths until it is next used; then each path is looked up in the
// studio's device tree and a path that names no node is dropped with its list. The set
// holds a reference to every key.

#include <cstdint>

#include "foundation/containers/ValueArray.h"
#include "foundation/object/FShared.h"

namespace lumetra {

class FAttributeList;
class FNodeID;
class PDeviceNode;
class PTrackMixerDevice;
class UPresetListValue;

class PTrackMixerAttributesSet : public FShared {
    LUMETRA_DECLARE_CLASS(PTrackMixerAttributesSet, FShared)
public:
    static constexpr int32_t kVersion = 1;
    static constexpr int32_t kSwappedVersion = 0x01000000;
    static constexpr int32_t kRecordTag = 0x76636667; // 'vcfg'
    static constexpr int32_t kEndTag = 0x76656e64;    // 'vend'
    static constexpr uint32_t kFilterKey = 0x64466c74;   // 'dFlt'
    static constexpr uint32_t kScrollKey = 0x68506f73;   // 'hPos'
    static constexpr uint32_t kMasterKey = 0x6d737472;   // 'mstr'
    static constexpr uint32_t kViewKey = 0x76696577;     // 'view'
    static constexpr uint32_t kHiddenKey = 0x68696465;   // 'hide'

    // By class name: no device and no preset value.
    PTrackMixerAttributesSet();
    // With a preset value over the device's view sets.
    explicit PTrackMixerAttributesSet(PTrackMixerDevice* device);
    PTrackMixerAttributesSet(const PTrackMixerAttributesSet&) = delete;
    ~PTrackMixerAttributesSet() override;
    CmObject* clone() const override { return nullptr; }

    // The node's list; with create a new empty one when there is none, else null.
    FAttributeList* getAttributes(PDeviceNode* node, bool create);
    UPresetListValue* getPresetValue() const { return presetValue_; }
    PTrackMixerDevice* getDevice() const { return device_; }
    // Entries, with the keys resolved first.
    int32_t getEntryCount();
    bool isPending() const { return pending_; }

    // The archive's stream in its byte order (the paths always big-endian).
    bool write(FArchive& archive) override;
    // A version below 1 leaves the set as it is; a path count beyond the bytes left ends
    // the read with false.
    bool read(FArchive& archive) override;

    // Turns stored paths into nodes of the studio's device tree (drops the unknown).
    void resolvePendingKeys();

private:
    void removeAllEntries();
    bool writeEntry(FArchive& archive, PDeviceNode* node);

    PTrackMixerDevice* device_ = nullptr; // not owned
    CmPairArray entries_{0, 10};          // (key, FAttributeList*), both owned by the set
    bool pending_ = false;
    UPresetListValue* presetValue_ = nullptr; // owned
};

void registerTrackMixerAttributesSetClasses();

} // namespace lumetra
