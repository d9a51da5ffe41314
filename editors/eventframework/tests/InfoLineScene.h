#pragma once
// The info line as a user sees it: a window 600 pixels wide holding a selection info line,
// over a project at 120 bpm in 4/4 with three events of a kind whose controller offers
// four fields (a start, a length and an offset from the start as relative times, a name)
// and one event of a kind without a controller. The tests, the headless seen test and
// the SDL2 twin share it.

#include <memory>
#include <vector>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MEventController.h"
#include "framework/GSelection.h"
#include "model/tests/TestEvents.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class MEditContext;
class MListNode;
class MRoot;
class PEventInfoView;
class PSelectionInfoView;
class UWindow;

namespace testing {

inline const URect kInfoLineWindowRect(40, 300, 640, 328);
inline const URect kInfoLineRect(0, 0, 600, 28);

// An event kind with fields in the info line.
class FieldEvent : public test::TestEvent {
    LUMETRA_DECLARE_CLASS(FieldEvent, test::TestEvent)
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new FieldEvent(*this); }
};

// An event kind whose controller offers no fields.
class BareEvent : public test::TestEvent {
    LUMETRA_DECLARE_CLASS(BareEvent, test::TestEvent)
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new BareEvent(*this); }
};

// The fields of a FieldEvent: "Start" (a time), "Length" (a distance from the start),
// "Offset" (a relative time) and "Name"; it counts the notifications it hears.
class FieldController : public MEventController {
public:
    static constexpr int32_t kFieldCount = 4;
    FieldController() = default;
    FieldController(MEvent* event, MContext* context) : MEventController(event, context) {}
    int32_t getInfoCount() override { return kFieldCount; }
    const char* getInfoTitle(int32_t index) override;
    UView* createInfoControl(int32_t index) override;
    void update(CmObject* sender, int32_t hint) override;

    int32_t heard = 0;
};

// Registers FieldEvent and BareEvent and their "EventController" components, and FieldEvent's
// "MultiEventController" (once a run).
void registerFieldController();

class InfoLineScene {
public:
    InfoLineScene();
    ~InfoLineScene();
    InfoLineScene(const InfoLineScene&) = delete;
    InfoLineScene& operator=(const InfoLineScene&) = delete;

    UWindow* window() const { return window_; }
    PSelectionInfoView* line() const { return line_; }
    MRoot* root() const { return root_; }
    MEditContextHolder& holder() { return holder_; }
    GSelectionList& selection() { return selection_; }
    // Three FieldEvents at 1, 2 and 3 s: a beat, 130 ticks and a beat long.
    FieldEvent* field(int32_t i) const { return fields_[size_t(i)]; }
    // A TestEvent: no controller serves it.
    test::TestEvent* plain() const { return plain_; }
    // Selects the events (none empties the selection) and shows the selection.
    void show(std::initializer_list<MEvent*> events);
    // The line leaves the window; the fields of the events stand in it alone, over the
    // line's rect, in the musical format.
    PEventInfoView* showFieldsAlone(std::initializer_list<MEvent*> events);

private:
    MListNode* node_ = nullptr;
    MRoot* root_ = nullptr;
    MEditContextHolder holder_;
    GSelectionList selection_;
    std::vector<FieldEvent*> fields_;
    test::TestEvent* plain_ = nullptr;
    UWindow* window_ = nullptr;
    PSelectionInfoView* line_ = nullptr;
    PEventInfoView* alone_ = nullptr;
};

} // namespace testing
} // namespace lumetra
