#pragma once
// The info line's controller of a score event: its start, its kind's name (shown only)
// and its voice, 1 to 8. A changed start moves the event and a changed voice sets it,
// each as one undo step "Move Score Event".

#include <cstdint>

#include "editors/eventframework/MEventController.h"

namespace lumetra {

class MDataNode;
class MScoreEvent;
class TTimeValue;
class UIntValue;
class UStringValue;

class MScoreEventController : public MEventController {
    LUMETRA_DECLARE_CLASS(MScoreEventController, MEventController)
public:
    enum : int32_t { kStartTag = 1000, kTypeTag = 1001, kVoiceTag = 1002 };
    static constexpr int32_t kFieldCount = 3;

    MScoreEventController() { retainContext(); }
    // The context is retained, as the other event controllers retain theirs.
    MScoreEventController(MEvent* event, MContext* context);
    ~MScoreEventController() override;
    static CmObject* createForEvent(CmObject* object);

    // "start", "type" and "voice"; none for other names.
    UValue* findValue(const char* name) override;
    int32_t getInfoCount() override { return kFieldCount; }
    const char* getInfoTitle(int32_t index) override;
    UView* createInfoControl(int32_t index) override;

    using MEventController::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    MScoreEvent* getScoreEvent() const;
    MDataNode* getNode() const;
    void refresh();

    TTimeValue* start_ = nullptr;
    UStringValue* type_ = nullptr;
    UIntValue* voice_ = nullptr;
};

void registerScoreEventControllerClasses();

} // namespace lumetra
