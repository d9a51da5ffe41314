#pragma once
// What the views that show audio events add to an event's context menu: "To Front" lists
// the other events under the clicked one and brings the chosen one to the front of its
// node (undoable, "To Front"); "Set To Region" lists the regions of the clicked audio
// event's clip and makes the event play the chosen one, named after it (undoable,
// "Select Region"). Each submenu remembers the clicked event.

#include <cstdint>

#include "ui/windows/UMenu.h"

namespace lumetra {

class FMessage;
class MEditContextHolder;
class MEvent;
class MTimeView;

class PAudioEventMenu : public UMenu {
public:
    // Tags: 20000 + region index, 20200 + index among the events under the clicked one.
    static constexpr int32_t kRegionTag = 20000;
    static constexpr int32_t kLastRegionTag = 20199;
    static constexpr int32_t kToFrontTag = 20200;
    // The frame of the clicked event is searched this far inside its edges.
    static constexpr int32_t kInset = 2;

    // The event is retained while the menu lives.
    PAudioEventMenu(const char* title, MEvent* event);
    ~PAudioEventMenu() override;
    PAudioEventMenu(const PAudioEventMenu&) = delete;
    PAudioEventMenu& operator=(const PAudioEventMenu&) = delete;

    MEvent* getEvent() const { return event_; }

private:
    MEvent* event_;
};

// Message 2005 with "Where" and "ContextMenu": adds the submenus for the event there. True
// for every 2005 (nothing added without both attributes or an event), false otherwise.
bool buildEventContextMenu(MTimeView* view, FMessage* message);
// Message 1002 with "Tag" and "MenuItem" from one of those submenus: true when handled.
bool handleEventMenuItem(MTimeView* view, FMessage* message);
// The event plays the clip's index-th region and takes its name as its description, as
// one undoable "Select Region". False (and nothing done) without such a region.
bool setEventToRegion(MEditContextHolder* editor, MEvent* event, int32_t index);

// Installs both on the project window's audio rows.
void registerAudioEventMenu();

} // namespace lumetra
