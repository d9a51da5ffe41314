#pragma once
// Views whose content the skin builds on demand: a group view's pages come from view
// factories, one group entry per page.
//
// Stand-in so far: a group view shows every entry's page stacked in its own area (no
// docking, floating, tabs or size limits applied).

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/windows/UView.h"

namespace lumetra {

class UBitmap;
class UDescriptionClientList;
class UGroupEntry;
class UGroupView;

class UViewFactory : public FShared {
    LUMETRA_DECLARE_CLASS(UViewFactory, FShared)
public:
    UViewFactory() : UViewFactory(nullptr, 1) {}
    // The list starts with the client; ownership 1 makes the list hold a reference on it.
    UViewFactory(UDescriptionClient* client, int32_t ownership);
    UViewFactory(const UViewFactory&) = delete;
    UViewFactory& operator=(const UViewFactory&) = delete;
    ~UViewFactory() override;
    CmObject* clone() const override { return nullptr; }

    UDescriptionClientList* getClients() const { return clients_; }
    UGroupEntry* getGroupEntry() const { return entry_; }
    // The view for a group's name; none here.
    virtual UView* createView(const char* name);

protected:
    UDescriptionClientList* clients_ = nullptr;
    UGroupEntry* entry_ = nullptr;
};

// One page of a group view. Its own client interface answers nothing of its own.
class UGroupEntry : public UDescriptionClient {
public:
    UGroupEntry(UGroupView* owner, const char* name, UViewFactory* factory, int32_t flags);
    UGroupEntry(const UGroupEntry&) = delete;
    UGroupEntry& operator=(const UGroupEntry&) = delete;
    ~UGroupEntry() override;

    UValue* getValue(const char*) override { return nullptr; }
    UDescriptionClient* getClient() { return this; }

    const CmStr& getName() const { return name_; }
    UViewFactory* getFactory() const { return factory_; }
    UView* getView() const { return view_; }

    CmStr title;
    int32_t style = 0;
    int32_t minWidth = 1, minHeight = 1, maxWidth = 0x7FFF, maxHeight = 0x7FFF;

    // Builds the page through the factory when there is none and puts it into the group view.
    void update();

private:
    UGroupView* owner_;
    CmStr name_;
    UViewFactory* factory_;
    int32_t flags_;
    UView* view_ = nullptr;
};

class UGroupView : public UView {
    LUMETRA_DECLARE_CLASS(UGroupView, UView)
public:
    UGroupView() = default;
    UGroupView(const URect& frame, const char* name, int32_t style) : UView(frame, name), style_(style) {}
    ~UGroupView() override;

    int32_t getStyle() const { return style_; }
    // The group view owns the entry; the factory is retained.
    virtual UGroupEntry* addGroup(const char* name, UViewFactory* factory, int32_t flags);
    int32_t countGroups() const { return int32_t(entries_.size()); }
    UGroupEntry* getGroup(int32_t index) const { return entries_[size_t(index)]; }

private:
    friend class UGroupEntry;
    // A page goes below the pages before it.
    void placePage(UView* page);

    int32_t style_ = 0;
    std::vector<UGroupEntry*> entries_;
};

void registerGroupViewClasses();

} // namespace lumetra
