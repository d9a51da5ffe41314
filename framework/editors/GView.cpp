#include "framework/editors/GView.h"

#include "foundation/object/FClass.h"
#include "framework/GModel.h"
#include "framework/editors/GViewer.h"
#include "ui/controls/UValue.h"

namespace lumetra {

bool GViewLayer::show()
{
    if (isShown())
        return true;
    UView::show();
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
    if (!isShown())
        return true;
    const bool inWindow = isInWindow();
    UView::hide();
    if (inWindow) {
        onDetached(getParent());
        URect visible;
        if (UView* parent = getParent(); parent && parent->getVisibleRect(visible))
            parent->update(visible);
    }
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
    return layer && removeLayerView(layer);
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
    const FClass& view = registerClass<GView>(UView::classRecord(), &createDefaultInstance<GView>);
    registerClass<GViewLayer>(UView::classRecord(), &createDefaultInstance<GViewLayer>);
    registerClass<GViewer>(&view, &createDefaultInstance<GViewer>);
}

} // namespace lumetra
