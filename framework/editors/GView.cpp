/*
 * Ties a view to one model and switches its layers on and off. A layer is held in two places, the
 * child list and the layer list that findLayer searches by id, so adding and removing touch both.
 * Showing and hiding go through the layer itself, which attaches or detaches around the flag
 * change and has the area redrawn. A UValue whose tag matches an id takes the same path through
 * update.
 */
#include "framework/editors/GView.h"

#include "foundation/object/FClass.h"
#include "framework/GModel.h"
#include "framework/editors/GViewer.h"
#include "ui/controls/UValue.h"

namespace lumetra {

bool GViewLayer::show()
{
    if (getFlags() & kVisible)
        return true;
    // The flag goes first because attaching can depend on it: GViewer::onAttached leaves early
    // when the viewer is not shown.
    setFlag(kVisible, true);
    // Drawn at once rather than at the next update event.
    if (isInWindow()) {
        onAttached(getParent());
        URect visible;
        if (getVisibleRect(visible))
            draw(visible);
    }
    return true;
}

bool GViewLayer::hide()
{
    if (!(getFlags() & kVisible))
        return true;
    // Read before the change, as both the detaching and the redraw depend on whether the layer was
    // in a window.
    const bool inWindow = isInWindow();
    if (inWindow)
        onDetached(getParent());
    setFlag(kVisible, false);
    // What lay under the layer is redrawn.
    UView* parent = getParent();
    URect visible;
    if (inWindow && parent && parent->getVisibleRect(visible))
        parent->update(visible);
    return true;
}

GView::GView(const URect& frame, GModel* model) : UView(frame, nullptr) { GView::setModel(model); }

GView::~GView()
{
    GView::setModel(nullptr);
    delete layers_;
}

void GView::setModel(GModel* model)
{
    if (model == model_)
        return;
    // Retained before the old model is released, in case that one holds the last reference to the
    // new.
    if (model)
        model->retain();
    if (model_) {
        model_->removeDependent(this);
        model_->release();
    }
    model_ = model;
    if (model_)
        model_->addDependent(this);
}

bool GView::addLayer(GViewLayer* layer)
{
    if (!layer)
        return false;
    if (!layers_)
        layers_ = new CmLinkedList();
    layers_->addLast(layer);
    return addChild(layer);
}

GViewLayer* GView::findLayer(int32_t id) const
{
    if (!layers_)
        return nullptr;
    CmIterator* it = layers_->newIterator();
    GViewLayer* found = nullptr;
    while (CmObject* element = it->next()) {
        if (static_cast<GViewLayer*>(element)->getId() == id) {
            found = static_cast<GViewLayer*>(element);
            break;
        }
    }
    delete it;
    return found;
}

bool GView::removeLayer(int32_t id)
{
    GViewLayer* layer = findLayer(id);
    if (!layer || !removeLayerView(layer))
        return false;
    // The caller named only the id: the reference the child list gave back goes here.
    layer->release();
    return true;
}

bool GView::removeLayerView(GViewLayer* layer)
{
    if (layers_)
        layers_->removeObject(layer);
    return removeChild(layer);
}

bool GView::showLayer(int32_t id)
{
    GViewLayer* layer = findLayer(id);
    return layer && layer->show();
}

bool GView::hideLayer(int32_t id)
{
    GViewLayer* layer = findLayer(id);
    return layer && layer->hide();
}

void GView::update(CmObject* sender, int32_t hint)
{
    if (sender && sender->isA("UValue")) {
        auto* value = static_cast<UValue*>(sender);
        // A tag that no layer has falls through to UView::update.
        if (GViewLayer* layer = findLayer(value->getTag())) {
            if (value->getValue() == 0)
                layer->hide();
            else
                layer->show();
            return;
        }
    }
    UView::update(sender, hint);
}

void registerModelViewClasses()
{
    // The GView record must exist first: GViewer is registered with it as its parent.
    const FClass& view = registerClass<GView>(UView::classRecord(), &createDefaultInstance<GView>);
    registerClass<GViewLayer>(UView::classRecord(), &createDefaultInstance<GViewLayer>);
    registerClass<GViewer>(&view, &createDefaultInstance<GViewer>);
}

} // namespace lumetra
