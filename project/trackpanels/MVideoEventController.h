#pragma once
// The info line's controller of video events: start, end, length, offset and lock of the
// event, each edit one undo step; the offset stays within the clip's pictures. A locked
// track disables every field but the lock.

#include <cstdint>

#include "project/trackpanels/MPartController.h"

namespace lumetra {

class MVideoEventController : public MPartController {
    LUMETRA_DECLARE_CLASS(MVideoEventController, MPartController)
public:
    enum : int32_t {
        kStartTag = 1000,
        kEndTag = 1001,
        kLengthTag = 1002,
        kOffsetTag = 1003,
        kLockedTag = 1004,
        kNameTag = 1024,
        // No mute field: a video event cannot be muted.
        kUnusedMutedTag = 1025,
        kAllTag = 1026,
    };
    static constexpr int32_t kFieldCount = 5;
    static constexpr uint32_t kTimeStyle = 0x12;
    static constexpr uint32_t kBoxStyle = 0x1012;
    static constexpr uint32_t kMenuStyle = 0x42;

    MVideoEventController();
    MVideoEventController(MEvent* event, MContext* context);
    static CmObject* createForEvent(CmObject* object);

    // "name", "start", "end", "length", "offset", "locked"; none for other names.
    UValue* findValue(const char* name) override;
    int32_t getInfoCount() override { return kFieldCount; }
    // "Start Position", "End", "Length", "Offset", "Lock".
    const char* getInfoTitle(int32_t index) override;
    UView* createInfoControl(int32_t index) override;

    // The placement fields as a part's, but the lock stays enabled on a locked track.
    void refresh(int32_t tag) override;

protected:
    // Between 0 and the clip's length less the event's.
    double limitOffset(double offset) override { return limitOffsetToValueLimits(offset); }

private:
    UValue* locked_ = nullptr; // the part controller's, once made
};

void registerVideoEventControllerClasses();

} // namespace lumetra
