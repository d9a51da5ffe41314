#pragma once
// The info line's controller of automation points: the automated parameter's name (read
// once), the point's position and its value in the parameter's own terms. A drag of the
// value moves the point as it goes and leaves one undo step that restores the value from
// before the drag.

#include <cstdint>

#include "editors/eventframework/MEventController.h"

namespace lumetra {

class MCommand;
class MDataNode;
class MParamEvent;
class PDeviceNode;
class TTimeValue;
class UStringValue;

class MParamEventController : public MEventController {
    LUMETRA_DECLARE_CLASS(MParamEventController, MEventController)
public:
    enum : int32_t { kStartTag = 1000, kValueTag = 1001 };
    static constexpr int32_t kFieldCount = 3;

    MParamEventController() { retainContext(); }
    // The context is retained, as the part controllers retain theirs.
    MParamEventController(MEvent* event, MContext* context);
    ~MParamEventController() override;
    static CmObject* createForEvent(CmObject* object);

    // "type", "start" and "value"; none for other names.
    UValue* findValue(const char* name) override;
    int32_t getInfoCount() override { return kFieldCount; }
    const char* getInfoTitle(int32_t index) override;
    UView* createInfoControl(int32_t index) override;

    using MEventController::update;
    void update(CmObject* sender, int32_t hint) override;

    // How many points a drag in progress holds, across every controller (for tests).
    static int32_t getGesturesInProgress();

private:
    MParamEvent* getPoint() const;
    MDataNode* getNode() const;
    // The device that owns the automated parameter, and the parameter's tag.
    PDeviceNode* getDevice(int32_t& tag) const;
    void refresh();
    // The command for an edit of the value; `done` when it has run already.
    MCommand* valueCommand(bool& done);

    UStringValue* type_ = nullptr;
    TTimeValue* start_ = nullptr;
    UValue* value_ = nullptr;
};

void registerParamEventControllerClasses();

} // namespace lumetra
