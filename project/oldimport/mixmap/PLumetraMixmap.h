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

namespace lumetra {

class FByteStream;
class PLumetraMixmap;
class UStringValue;
class UView;

// A rectangle of a map in pixels (right and bottom outside), stored as the views store
// theirs: top, left, bottom, right, 32 bits each. The maps live without any window.
struct MixmapFrame {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr MixmapFrame() = default;
    constexpr MixmapFrame(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    int32_t getWidth() const { return right - left; }
    int32_t getHeight() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(const MixmapFrame& o) const
    {
        return o.left >= left && o.top >= top && o.right <= right && o.bottom <= bottom;
    }
    // The smallest frame holding both; an empty one adds nothing.
    MixmapFrame united(const MixmapFrame& o) const;
    bool operator==(const MixmapFrame&) const = default;
    bool write(FByteStream& stream) const;
    bool read(FByteStream& stream);
};

// A text field of a map: a frame over one of six backgrounds, its text placed by the
// alignment bits (0 and 1 horizontal, 4 and 5 vertical).
class MixmapLabel : public FShared {
    LUMETRA_DECLARE_CLASS(MixmapLabel, FShared)
public:
    static constexpr int32_t kShowText = 1;
    static constexpr int32_t kBackgrounds = 6;

    MixmapLabel() = default;
    // An empty text makes no text value.
    MixmapLabel(const char* text, const MixmapFrame& frame, int32_t flags, int32_t background, int8_t alignment);
    MixmapLabel(const MixmapLabel& other);
    MixmapLabel& operator=(const MixmapLabel&) = delete;
    ~MixmapLabel() override;
    CmObject* clone() const override { return new MixmapLabel(*this); }

    const MixmapFrame& getFrame() const { return frame_; }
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
    MixmapFrame frame_;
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
                        uint32_t colour, const MixmapFrame& frame, const char* lowText, const char* highText,
                        int32_t flags, int32_t restValue, MidiChecksum* checksum);
    MixmapMessageFilter(const MixmapMessageFilter& other);
    ~MixmapMessageFilter() override;
    CmObject* clone() const override { return new MixmapMessageFilter(*this); }

    const MixmapFrame& getFrame() const { return frame_; }
    int32_t getKind() const { return kind_; }
    int32_t getControlFlags() const { return flags_; }
    // 0xRRGGBB; the import gives black.
    uint32_t getColour() const { return colour_; }
    // "" without the text value.
    const char* getLowText() const;
    const char* getHighText() const;

    // Frame, 1 and the low text or 0, the same for the high text, kind, flags, then the
    // specific filter's data.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    MixmapFrame frame_;
    UStringValue* low_ = nullptr;  // owned
    UStringValue* high_ = nullptr; // owned
    int32_t kind_ = 0;
    int32_t flags_ = 0;
    uint32_t colour_ = 0;
};

// What the nodes ask of the window layer, which installs it (the panel lives there).
class MixmapPanelService {
public:
    // A new panel window for the node, not shown yet (the caller's reference), made the
    // node's panel (setPanel); null when none could be made.
    virtual UView* openPanel(PLumetraMixmap& node) = 0;
    // The panel shown again at the frame among the program's windows.
    virtual void reopenPanel(PLumetraMixmap& node, const MixmapFrame& at) = 0;
    virtual void bringToFront(CmObject* panel) = 0;
    virtual MixmapFrame frameOf(CmObject* panel) = 0;
    virtual void closePanel(CmObject* panel) = 0;
    // The panel's controls take the node's parameters as they are now (after a new binding).
    virtual void rebindPanel(CmObject* panel) = 0;

protected:
    ~MixmapPanelService() = default;
};

class PLumetraMixmap : public PMidiDeviceNode {
    LUMETRA_DECLARE_CLASS(PLumetraMixmap, PMidiDeviceNode)
public:
    // The kind of createView that answers the map's panel.
    static constexpr int32_t kPanelKind = 0;
    // A window's notice that it goes away.
    static constexpr int32_t kPanelGoneHint = 2;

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

    static void setPanelService(MixmapPanelService* service);
    static MixmapPanelService* getPanelService();
    // Kind 0: an open panel comes to the front (null); else a new panel window (the
    // caller's reference), none without the window layer. Other kinds: the device node's.
    UView* createView(int32_t kind) override;
    CmObject* getPanel() const { return panel_; }
    // The window becomes the node's panel: the node depends on it until it reports that it
    // goes (hint 2) or the node takes it down.
    void setPanel(CmObject* window);
    // The panel's notice that it goes: the node forgets it.
    void update(CmObject* sender, int32_t hint) override;
    // After the device node's step, a panel that was open when the setup was stored opens
    // again at its stored frame.
    void connect() override;
    // The open panel's frame is kept, the panel closes; then the device node's step.
    void disconnect() override;
    // As the device node's; then an open panel showing this node binds its controls to the
    // parameters made for the new target, so an edit reaches the hardware now routed.
    bool attachTo(PDeviceNode* target) override;

    const MixmapFrame& getMapFrame() const { return mapFrame_; }
    void setMapFrame(const MixmapFrame& frame) { mapFrame_ = frame; }
    const MixmapFrame& getPanelFrame() const { return panelFrame_; }
    bool hasPanelFrame() const { return panelStored_; }
    // The panel closes with the program, not by the user: it is kept at the frame, to open
    // again at the next start.
    void panelLeftOpen(const MixmapFrame& at);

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
    void forgetPanel();

    int8_t port_ = -1;
    int8_t channel_ = -1;
    int8_t map_ = -1;
    MixmapFrame mapFrame_;
    MixmapFrame panelFrame_;
    bool panelStored_ = false;
    CmObject* panel_ = nullptr; // the window, not counted; the node is its dependent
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
