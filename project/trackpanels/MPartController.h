#pragma once
// The info line's controllers of parts: a part's name, start, end, length, offset, mute and
// lock as seven fields, and a MIDI part's transpose as an eighth. Every edit becomes a
// command on the part, performed as one undo step of the project; muting is applied at
// once and is not an undo step. A lock of the part disables the fields it covers, and any
// lock of the part's track (or a context that names no track) disables them all.

#include <cstdint>

#include "editors/eventframework/MEventController.h"

namespace lumetra {

class MCommand;
class MDataNode;
class MLockValue;
class MPartEvent;
class MRelativeTimeValue;
class MRoot;
class TTimeValue;
class UIntValue;
class UStringListValue;
class UStringValue;

// The owner tags of the placement values: a part's and an audio event's differ.
struct MPlacementTags {
    int32_t name, start, end, length, offset, muted, locked, all;
    // What a rename is called in the undo history.
    const char* renameDescription;
};

class MPartController : public MEventController {
    LUMETRA_DECLARE_CLASS(MPartController, MEventController)
public:
    enum : int32_t {
        kNameTag = 1000,
        kStartTag = 1001,
        kEndTag = 1002,
        kLengthTag = 1003,
        kOffsetTag = 1004,
        kMutedTag = 1005,
        kLockedTag = 1006,
        // Refreshes every value at once.
        kAllTag = 567,
    };
    static constexpr int32_t kFieldCount = 7;
    // A length must be longer than this.
    static constexpr double kShortestLength = 0.0001;

    MPartController();
    // The context is retained: the editor whose info line made the controller may let its
    // own go first.
    MPartController(MEvent* event, MContext* context);
    ~MPartController() override;
    static CmObject* createForEvent(CmObject* object);

    // "name", "start", "end", "length", "offset", "muted", "locked"; none for other names.
    UValue* findValue(const char* name) override;
    int32_t getInfoCount() override { return kFieldCount; }
    const char* getInfoTitle(int32_t index) override;
    UView* createInfoControl(int32_t index) override;

    using MEventController::update;
    void update(CmObject* sender, int32_t hint) override;
    // Writes the part's state into the value of the tag (every value for kAllTag) that
    // exists, and enables it as the locks allow.
    virtual void refresh(int32_t tag);

protected:
    // The event the fields show (a part, or an audio event for the audio controller).
    MEvent* getPart() const;
    MDataNode* getNode() const;
    MRoot* getRoot() const;
    // Performs the command as one undo step of the root and lets it go.
    void perform(MCommand* command, const char* description);
    // The same placement values under other tags (an audio event's).
    MPartController(MEvent* event, MContext* context, const MPlacementTags& tags);
    const MPlacementTags& tags() const { return *tags_; }
    // The offset an entered one may become; the part's takes any.
    virtual double limitOffset(double offset) { return offset; }
    // Between 0 and the most the event's value limits allow (a clip's length less the
    // event's), in the event's units; not below 0 when the event gives no limits.
    double limitOffsetToValueLimits(double offset) const;
    // Whether the sender is one of the placement values.
    bool isPlacementValue(CmObject* sender) const;

    // The track's lock, or no track to read it from: every field is locked.
    bool isTrackLocked() const;

private:
    void editStart();
    void editEnd();
    void editLength();

    const MPlacementTags* tags_;
    UStringValue* name_ = nullptr;
    TTimeValue* start_ = nullptr;
    TTimeValue* end_ = nullptr;
    MRelativeTimeValue* length_ = nullptr;
    MRelativeTimeValue* offset_ = nullptr;
    UStringListValue* muted_ = nullptr;
    MLockValue* locked_ = nullptr;
};

// A MIDI part's: the part controller's fields and its transpose, in semitones from -100 to
// 100.
class PMidiPartController : public MPartController {
    LUMETRA_DECLARE_CLASS(PMidiPartController, MPartController)
public:
    static constexpr int32_t kTransposeTag = 0;
    static constexpr int32_t kTransposeLimit = 100;
    static constexpr int32_t kFieldCount = 8;

    PMidiPartController() = default;
    PMidiPartController(MEvent* event, MContext* context) : MPartController(event, context) {}
    ~PMidiPartController() override;
    static CmObject* createForEvent(CmObject* object);

    // "transpose", then the part controller's.
    UValue* findValue(const char* name) override;
    int32_t getInfoCount() override { return kFieldCount; }
    const char* getInfoTitle(int32_t index) override;
    UView* createInfoControl(int32_t index) override;

    using MPartController::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    UIntValue* transpose_ = nullptr;
};

void registerPartControllerClasses();

} // namespace lumetra
