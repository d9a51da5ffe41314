/*
 * Keeps two replaceable hooks, one that builds views from named templates and one that answers
 * questions about skin controls, and implements a view that expands by means of the first. Each
 * hook sits in a function's static variable, so it exists whenever it is first set or read.
 * Expanding asks the builder for the content and adds it as a child; collapsing takes it out
 * again.
 */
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

void retainInto(UBitmap*& slot, UBitmap* bitmap)
{
    // The new bitmap is retained before the old one is released, so storing the same bitmap again
    // cannot drop its last reference.
    if (bitmap)
        bitmap->retain();
    if (slot)
        slot->release();
    slot = bitmap;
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
    // Without an element or a hook the answer is false and `out` stays untouched.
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

// --- UExpandableView -------------------------------------------------------------------------

UExpandableView::UExpandableView(const URect& frame, int32_t style, const char* title, UBitmap* switchBitmap,
                                 UBitmap* switchIcon, const UPoint& switchPosition)
    : UView(frame, title), style_(style), switchPosition_(switchPosition)
{
    retainInto(switchBitmap_, switchBitmap);
    retainInto(switchIcon_, switchIcon);
}

UExpandableView::~UExpandableView()
{
    retainInto(switchBitmap_, nullptr);
    retainInto(switchIcon_, nullptr);
}

void UExpandableView::setContentTemplate(const char* name, UDescriptionClient* client)
{
    // The first template or client stays; later calls change nothing.
    if (!templateName_.isEmpty() || client_)
        return;
    templateName_ = name ? name : "";
    client_ = client;
    if (style_ & kExpandAtOnce)
        expand(true);
}

void UExpandableView::expand(bool on)
{
    if (on == isExpanded())
        return;
    if (!on) {
        UView* content = content_;
        // Cleared before the child is removed, so that code running during the removal finds no
        // content.
        content_ = nullptr;
        if (removeChild(content))
            content->release();
        return;
    }
    content_ = createSkinTemplateView(templateName_.text(), client_);
    // A null from the builder just leaves the view empty.
    if (content_ && !addChild(content_)) {
        content_->release();
        content_ = nullptr;
    }
}

void registerGroupViewClasses()
{
    registerClass<UExpandableView>(UView::classRecord(), &createDefaultInstance<UExpandableView>);
}

} // namespace lumetra
