// The track zoom menu under the rows' scroll bar: its two orders (the row zooms first while
// heights snap, the track counts first while they do not), the check on "Snap Track
// Heights", the tags' command names, and the snap item switching the list's snapping.
#include <gtest/gtest.h>

#include "editors/tracklist/rows/PTrackControlMemory.h"
#include "foundation/messaging/FMessage.h"
#include "project/model/PTrackList.h"
#include "ui/windows/UMenu.h"

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Equality takes in the check mark as well as title and tag, so comparing two lists of items also
// catches a wrong check on the snap item.
struct Item {
    std::string title;
    int32_t tag;
    bool checked;
    bool operator==(const Item& o) const { return title == o.title && tag == o.tag && checked == o.checked; }
};

// Lets a failed vector comparison print readable items. It has to sit in the namespace of Item,
// because gtest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Item& item)
{
    return out << item.title << " " << item.tag << (item.checked ? " checked" : "");
}

// A new menu is built on every call, so the result shows the list's state at that moment. Titles
// are copied into strings before the menu is released.
std::vector<Item> itemsOf(const PTrackControlMemory& memory)
{
    UMenu* menu = memory.createMenu();
    std::vector<Item> items;
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        UMenuItem* item = menu->getItem(i);
        // A separator is recorded as "-" with tag 0 and is not asked for a title or tag. The loop
        // over the zoom items relies on that 0 to skip it.
        items.push_back({item->isSeparator() ? "-" : item->getTitle(), item->isSeparator() ? 0 : item->getTag(),
                         item->isChecked()});
    }
    menu->release();
    return items;
}

TEST(TrackZoomMenu, TheOrderFollowsTheSnappingAndTheSnapItemSwitchesIt)
{
    auto* list = new PTrackList;
    auto* memory = new PTrackControlMemory(URect(0, 0, 16, 25), list);
    list->setSnapped(true);
    const std::vector<Item> snapped = {
        {"Zoom Tracks 1 Row", 1234, false}, {"Zoom Tracks 2 Rows", 1235, false}, {"Zoom Tracks 3 Rows", 1236, false},
        {"Zoom Tracks N Rows", 1239, false}, {"Zoom Tracks Full", 1242, false},  {"Zoom 4 Tracks", 1237, false},
        {"Zoom 8 Tracks", 1238, false},      {"Zoom N Tracks", 1240, false},     {"Zoom Tracks Minimal", 1241, false},
        {"-", 0, false},                     {"Snap Track Heights", 1243, true},
    };
    EXPECT_EQ(itemsOf(*memory), snapped);
    // Every zoom item's tag names the command of its title.
    for (const Item& item : snapped) {
        if (item.tag != 0 && item.tag != PTrackControlMemory::kSnapTag) {
            EXPECT_EQ(std::string(PTrackControlMemory::zoomCommandName(item.tag)), item.title);
        }
    }
    // One below the lowest zoom tag 1234, the snap tag one above the highest 1242, and the
    // separators' 0 must have no command name.
    for (int32_t tag : {1233, 1243, 0})
        EXPECT_EQ(PTrackControlMemory::zoomCommandName(tag), nullptr) << tag;

    // The message carries only the tag, not the wanted state, so sending the same one twice
    // switches the snapping off and then on again.
    FMessage choice(1002);
    choice.setInt("Tag", PTrackControlMemory::kSnapTag);
    EXPECT_TRUE(memory->handleMessage(&choice));
    EXPECT_FALSE(list->isSnapped());
    const std::vector<Item> free = {
        {"Zoom Tracks Full", 1242, false},  {"Zoom 4 Tracks", 1237, false},      {"Zoom 8 Tracks", 1238, false},
        {"Zoom N Tracks", 1240, false},     {"Zoom Tracks 1 Row", 1234, false},  {"Zoom Tracks 2 Rows", 1235, false},
        {"Zoom Tracks 3 Rows", 1236, false}, {"Zoom Tracks N Rows", 1239, false}, {"Zoom Tracks Minimal", 1241, false},
        {"-", 0, false},                    {"Snap Track Heights", 1243, false},
    };
    EXPECT_EQ(itemsOf(*memory), free);
    EXPECT_TRUE(memory->handleMessage(&choice));
    EXPECT_TRUE(list->isSnapped());
    // The memory was given the list, so it goes first while the test still holds its reference to
    // the list.
    memory->release();
    list->release();
}

}} // namespace
} // namespace lumetra
