#include "ui/controls/UGroupView.h"

#include <algorithm>

#include "foundation/object/FClass.h"
#include "ui/controls/USkinTemplates.h"
#include "ui/draw/UBitmap.h"

namespace lumetra {

namespace {

USkinTemplateBuilder& builderSlot()
{
    static USkinTemplateBuilder builder = nullptr;
    return builder;
}

} // namespace

static USkinControlQuery& querySlot()
{
    static USkinControlQuery query;
    return query;
}

void setSkinTemplateBuilder(USkinTemplateBuilder builder) { builderSlot() = builder; }

void setSkinControlQuery(const USkinControlQuery& query) { querySlot() = query; }

bool getSkinControlClass(const UIElement* element, CmStr& out)
{
    return element && querySlot().getControlClass && querySlot().getControlClass(element, out);
}

URect getSkinControlRect(const UIElement* element)
{
    return element && querySlot().getRect ? querySlot().getRect(element) : URect();
}

UView* createSkinTemplateView(const char* templateName, UDescriptionClient* client)
{
    if (!builderSlot() || !templateName || !*templateName)
        return nullptr;
    return builderSlot()(templateName, client);
}

// --- UViewFactory ----------------------------------------------------------------------------

UViewFactory::UViewFactory(UDescriptionClient* client, int32_t ownership)
    : clients_(new UDescriptionClientList(client, ownership != 0))
{
}

UViewFactory::~UViewFactory()
{
    if (clients_)
        clients_->release();
}

UView* UViewFactory::createView(const char*) { return nullptr; }

// --- UGroupEntry -----------------------------------------------------------------------------

UGroupEntry::UGroupEntry(UGroupView* owner, const char* name, UViewFactory* factory, int32_t flags)
    : owner_(owner), name_(name ? name : ""), factory_(factory), flags_(flags)
{
    if (factory_)
        factory_->retain();
}

UGroupEntry::~UGroupEntry()
{
    if (factory_)
        factory_->release();
}

void UGroupEntry::update()
{
    if (view_ || !factory_)
        return;
    view_ = factory_->createView(name_.text());
    if (view_ && owner_)
        owner_->placePage(view_);
}

// --- UGroupView ------------------------------------------------------------------------------

UGroupView::~UGroupView()
{
    for (UGroupEntry* entry : entries_)
        delete entry;
}

UGroupEntry* UGroupView::addGroup(const char* name, UViewFactory* factory, int32_t flags)
{
    entries_.push_back(new UGroupEntry(this, name, factory, flags));
    return entries_.back();
}

void UGroupView::placePage(UView* page)
{
    int32_t top = 0;
    std::vector<UView*> pages;
    getChildren(pages);
    for (UView* other : pages)
        top = std::max(top, other->getFrame().bottom);
    URect f = page->getFrame();
    f.moveTo(UPoint(0, top));
    page->setFrame(f, false);
    if (!addChild(page))
        page->release();
}

void registerGroupViewClasses()
{
    registerClass<UViewFactory>(FShared::classRecord(), &createDefaultInstance<UViewFactory>);
    registerClass<UGroupView>(UView::classRecord(), &createDefaultInstance<UGroupView>);
}

} // namespace lumetra
