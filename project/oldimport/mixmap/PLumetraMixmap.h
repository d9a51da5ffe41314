#pragma once
// The older generation's mixer maps as MIDI device nodes: a tree of port, channel and map
// nodes whose map nodes hold the controls (MixmapMessageFilter, each a specific filter over
// the control's message) and the text fields (MixmapLabel). The import builds the tree under
// a root, tidies it and installs each port as a device of the MIDI device manager.

#include <cstdint>
#include <string>
#include <vector>

#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/io/PMidiDeviceManager.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UStringValue;

// A text field of a map: a frame over one of six backgrounds, its text placed by the
// alignment bits (0 and 1 horizontal, 4 and 5 vertical).
class MixmapLabel : public FShared {
    LUMETRA_DECLARE_CLASS(MixmapLabel, FShared)
public:
    static constexpr int32_t kShowText = 1;
    static constexpr int32_t kBackgrounds = 6;

    MixmapLabel() = default;
    // An empty text makes no text value.
    MixmapLabel(const char* text, const URect& frame, int32_t flags, int32_t background, int8_t alignment);
    MixmapLabel(const MixmapLabel& other);
    MixmapLabel& operator=(const MixmapLabel&) = delete;
    ~MixmapLabel() override;
    CmObject* clone() const override { return new MixmapLabel(*this); }

    const URect& getFrame() const { return frame_; }
    // "" without a text value.
    const char* getText() const;
    UStringValue* getTextValue() const { return text_; }
    int32_t getFlags() const { return flags_; }
    int32_t getBackground() const { return background_; }
    int8_t getAlignment() const { return alignment_; }

    // Flags, alignment, background, frame, then 1 and the text or 0.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    int32_t flags_ = 0;
    int8_t alignment_ = 0;
    int32_t background_ = -1;
    URect frame_;
    UStringValue* text_ = nullptr; // owned
};

// A control of a map: its message (a specific filter over the registered standard one), its
// frame in the map, its kind (0 number box, 1 vertical slider, 2 horizontal slider, 3 knob,
// 4 switch, any other a titled frame) and the texts at its ends.
class MixmapMessageFilter : public MidiSpecificMessageFilter {
    LUMETRA_DECLARE_CLASS(MixmapMessageFilter, MidiSpecificMessageFilter)
public:
    static constexpr int32_t kShowName = 1;
    enum Kind : int32_t { kNumberBox = 0, kVerticalSlider = 1, kHorizontalSlider = 2, kKnob = 3, kSwitch = 4 };

    MixmapMessageFilter() = default;
    // Empty texts make no text values; the rest value and checksum go to the base with the
    // message, name and identifier.
    MixmapMessageFilter(MidiStandardMessageFilter* message, const char* name, int32_t identifier, int32_t kind,
                        const UColor& colour, const URect& frame, const char* lowText, const char* highText,
                        int32_t flags, int32_t restValue, MidiChecksum* checksum);
    MixmapMessageFilter(const MixmapMessageFilter& other);
    ~MixmapMessageFilter() override;
    CmObject* clone() const override { return new MixmapMessageFilter(*this); }

    const URect& getFrame() const { return frame_; }
    int32_t getKind() const { return kind_; }
    int32_t getControlFlags() const { return flags_; }
    const UColor& getColour() const { return colour_; }
    // "" without the text value.
    const char* getLowText() const;
    const char* getHighText() const;

    // Frame, 1 and the low text or 0, the same for the high text, kind, flags, then the
    // specific filter's data.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    URect frame_;
    UStringValue* low_ = nullptr;  // owned
    UStringValue* high_ = nullptr; // owned
    int32_t kind_ = 0;
    int32_t flags_ = 0;
    UColor colour_;
};

class PLumetraMixmap : public PMidiDeviceNode {
    LUMETRA_DECLARE_CLASS(PLumetraMixmap, PMidiDeviceNode)
public:
    // A root: port, channel and map -1.
    PLumetraMixmap() : PLumetraMixmap(nullptr, -1, -1, -1) {}
    explicit PLumetraMixmap(const char* name) : PLumetraMixmap(name, -1, -1, -1) {}
    PLumetraMixmap(const char* name, int8_t port, int8_t channel, int8_t map);
    ~PLumetraMixmap() override;

    int8_t getPort() const { return port_; }
    int8_t getMixmapChannel() const { return channel_; }
    int8_t getMapNumber() const { return map_; }
    bool isRootLevel() const { return port_ < 0; }
    bool isPortNode() const { return port_ >= 0 && channel_ < 0 && map_ < 0; }
    bool isChannelLevel() const { return port_ >= 0 && channel_ >= 0 && map_ < 0; }
    bool isMapNode() const { return map_ >= 0; }
    // The node lies in the subtree of the other.
    bool isUnder(const FNode* node) const;

    // The node with exactly these numbers (channel and map may be -1), the missing levels
    // made: a port node "Port p" under the root, a channel node "Channel c+1" under its port,
    // a map node "Mixmap m+1" under its channel, or under its port when the channel is -1
    // (a control whose message carries no channel). Null when this node cannot hold them.
    PLumetraMixmap* findOrCreate(int32_t port, int32_t channel, int32_t map);
    // Merges single children into their parents and re-homes the labels of port nodes in
    // map nodes; at the root every port node then becomes an installed device of the
    // manager. True when every step succeeded.
    bool tidy();
    // The tree tidied and handed to the manager; the root keeps no port nodes after it.
    bool finish(PMidiDeviceManager* manager);

    int32_t getObjectCount() const { return int32_t(objects_.size()); }
    MixmapLabel* getObject(int32_t index) const;
    // Takes over the caller's reference.
    void insertObjectFirst(MixmapLabel* label);
    void addObject(MixmapLabel* label);
    // The node's own controls.
    int32_t getControlCount() const;
    MixmapMessageFilter* getControl(int32_t index) const;

    // The single child's numbers, children, filters and labels move into this node (a port
    // node also takes the name of the map merged into it); false without exactly one child.
    bool mergeSingleChild();
    // A new map node below this one, named `name`, holding the filters (taken from this
    // node); the caller does not own it.
    PLumetraMixmap* splitOff(const std::vector<MidiMessageFilter*>& filters, const char* name);

    const URect& getMapFrame() const { return mapFrame_; }
    const URect& getPanelFrame() const { return panelFrame_; }
    bool hasPanelFrame() const { return panelStored_; }

    // Port, channel, map number, the map frame, the labels, 1 and the panel's frame or 0,
    // then the device node's data.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

protected:
    int32_t getParameterChannel() const override;

private:
    PLumetraMixmap* addLevel(const char* prefix, int32_t number, int8_t port, int8_t channel, int8_t map);
    bool takesLabel(const MixmapLabel& label, PLumetraMixmap*& acceptor);
    PLumetraMixmap* placeFor(const MixmapLabel& label);
    bool rehomeLabels();
    bool installPorts(PMidiDeviceManager* manager);

    int8_t port_ = -1;
    int8_t channel_ = -1;
    int8_t map_ = -1;
    URect mapFrame_;
    URect panelFrame_;
    bool panelStored_ = false;
    std::vector<MixmapLabel*> objects_; // counted
    // The name of the map merged into this node, while the tree is tidied.
    std::string carriedName_;
};

// Reverses the multi-byte fields of a 176-byte record of an older song or part file stored
// in the other byte order; the other bytes stay.
void swapOldSongRecord(uint8_t* record);
constexpr int32_t kOldSongRecordBytes = 176;

void registerMixmapClasses();

} // namespace lumetra
