#pragma once
// Views whose content the skin builds on demand: a group view's pages come from view
// factories, one group entry per page; an expandable view shows a template below its
// disclosure switch.
//
// Stand-ins so far: a group view shows every entry's page stacked in its own area (no
// docking, floating, tabs or size limits applied), and an expandable view shows its
// template's view when expanded (no disclosure switch is drawn or tracked).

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

class UExpandableView : public UView {
    LUMETRA_DECLARE_CLASS(UExpandableView, UView)
public:
    static constexpr int32_t kExpandAtOnce = 0x4;

    UExpandableView() = default;
    // The bitmaps are retained.
    UExpandableView(const URect& frame, int32_t style, const char* title, UBitmap* switchBitmap, UBitmap* switchIcon,
                    const UPoint& switchPosition);
    ~UExpandableView() override;

    int32_t getStyle() const { return style_; }
    UBitmap* getSwitchBitmap() const { return switchBitmap_; }
    UBitmap* getSwitchIcon() const { return switchIcon_; }
    const UPoint& getSwitchPosition() const { return switchPosition_; }
    const CmStr& getTemplateName() const { return templateName_; }
    UDescriptionClient* getTemplateClient() const { return client_; }
    // Only the first call with neither set stores them; style 0x4 then expands at once.
    void setContentTemplate(const char* name, UDescriptionClient* client);
    void setExpandTemplate(const char* name, UDescriptionClient* client) { setContentTemplate(name, client); }

    bool isExpanded() const { return content_ != nullptr; }
    // Builds the template's view into the view (once); collapsing drops it.
    void expand(bool on);

private:
    int32_t style_ = 0;
    UBitmap* switchBitmap_ = nullptr;
    UBitmap* switchIcon_ = nullptr;
    UPoint switchPosition_;
    CmStr templateName_;
    UDescriptionClient* client_ = nullptr;
    UView* content_ = nullptr;
};

void registerGroupViewClasses();

} // namespace lumetra
