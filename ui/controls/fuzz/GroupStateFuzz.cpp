// The stored state of a group view comes from project files, in the XML attribute form or
// the binary form of an attribute tree. Any bytes must leave a view whose groups are shown
// exactly when they have a border or a window, whose visible values say so, and whose
// docked groups fit the view with their bars. The first byte picks the reader: '<' the
// XML form, anything else the binary tree.
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/UGroupBorder.h"
#include "ui/controls/UGroupView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/WindowsRegistration.h"

#include <cstdlib>

namespace {

using namespace lumetra;

class Factory : public UViewFactory {
public:
    UView* createView(const char* name, CmObject*) override
    {
        // "Gone" makes nothing, as a page the skin no longer has.
        if (std::string_view(name) == "Gone")
            return nullptr;
        return new UView(URect(0, 0, 90, 60), name);
    }
};

void check(const UGroupView& view)
{
    int32_t used = 0, docked = 0;
    for (int32_t i = 0; i < view.countGroups(); ++i) {
        const UGroup* group = view.getGroup(i);
        if (group->isShown() != (group->getDockedView() || group->getFloatingWindow()))
            std::abort();
        if (group->isDocked()) {
            if (group->getVisibleValue()->getValue() != 1)
                std::abort();
            used += group->getSize(true);
            ++docked;
        } else if (!group->isShown() && group->getVisibleValue()->getValue() != 0) {
            std::abort();
        }
        if (group->getPlacement() != UGroup::kDocks && group->getPlacement() != UGroup::kFloats)
            std::abort();
    }
    if (docked > 1)
        used += (docked - 1) * view.getBarWidth();
    if (docked > 0 && used > view.getWidth())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerWindows(), registerControls(), true);
    (void)registered;
    if (size == 0)
        return 0;
    static const FClassAllowList allowed{"FAttributes"};
    auto* tree = new FAttributes();
    bool read = false;
    if (data[0] == '<') {
        FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
        FXmlArchive archive(&stream, false);
        archive.setClassFilter(&allowed);
        read = archive.parseElement("GroupView", *tree);
    } else {
        FMemoryStream stream(const_cast<uint8_t*>(data + 1), static_cast<int64_t>(size - 1));
        FBinaryArchive archive(&stream, false);
        archive.setClassFilter(&allowed);
        read = tree->read(archive);
    }
    if (read) {
        auto* view = new UGroupView(URect(0, 0, 300, 60), "gv", UGroupView::kHorizontal | UGroupView::kSplitterBars);
        auto* factory = new Factory;
        for (const char* name : {"A", "B", "Gone", "C"})
            view->addGroup(name, factory, name[0] == 'A')->setFlags(UGroup::kDefaultFlags | UGroup::kMayFloat);
        factory->release();
        view->loadAttributes(*tree);
        check(*view);
        // What it stores again reads back into another view the same way.
        auto* again = new FAttributes();
        view->saveAttributes(*again);
        view->loadAttributes(*again);
        check(*view);
        again->release();
        view->release();
    }
    tree->release();
    return 0;
}
