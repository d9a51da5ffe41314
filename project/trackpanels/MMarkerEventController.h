#pragma once
// The info line's controller of markers: the name, the ID (1 to 10000; another removable
// marker's ID swaps the two) and the position, and for a marker with a range its end and
// length. A marker that may not be removed shows its name and ID as plain text.

#include <cstdint>

#include "project/trackpanels/MPartController.h"

namespace lumetra {

class MMarkerEvent;

class MMarkerEventController : public MPartController {
    LUMETRA_DECLARE_CLASS(MMarkerEventController, MPartController)
public:
    enum : int32_t {
        kNameTag = 1000,
        kIdTag = 1001,
        kStartTag = 1002,
        kEndTag = 1003,
        kLengthTag = 1004,
    };
    static constexpr int32_t kLowestId = 1;
    static constexpr int32_t kHighestId = 10000;

    MMarkerEventController();
    MMarkerEventController(MEvent* event, MContext* context);
    ~MMarkerEventController() override;
    static CmObject* createForEvent(CmObject* object);

    // "name", "id", "start", and "end" and "length" for a marker with a range.
    UValue* findValue(const char* name) override;
    // 3 for a marker at a position, 5 for one with a range.
    int32_t getInfoCount() override;
    const char* getInfoTitle(int32_t index) override;
    UView* createInfoControl(int32_t index) override;

    using MPartController::update;
    void update(CmObject* sender, int32_t hint) override;
    void refresh(int32_t tag) override;

private:
    MMarkerEvent* getMarker() const;
    bool hasRange() const;
    void editId();

    UIntValue* id_ = nullptr;
};

void registerMarkerEventControllerClasses();

} // namespace lumetra
