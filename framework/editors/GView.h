#pragma once
// The base of the framework's views over a model: a view that follows one model (as its
// dependent) and holds layers, child views addressed by an id and switched on and off as
// a whole, also by a value whose tag is a layer's id. It carries the viewer flags that say
// how it places what it shows.

#include <cstdint>

#include "foundation/containers/CmLinkedList.h"
#include "ui/windows/UView.h"

namespace lumetra {

class GModel;

// A child view of a GView that shows itself at once and, when hidden, has its parent
// redraw what lay under it.
class GViewLayer : public UView {
    LUMETRA_DECLARE_CLASS(GViewLayer, UView)
public:
    GViewLayer() = default;
    GViewLayer(const URect& frame, int32_t id) : UView(frame, nullptr), id_(id) {}

    int32_t getId() const { return id_; }
    void setId(int32_t id) { id_ = id; }

    // Answer 1; showing a shown layer (hiding a hidden one) draws nothing.
    bool show() override;
    bool hide() override;

private:
    int32_t id_ = 0;
};

class GView : public UView {
    LUMETRA_DECLARE_CLASS(GView, UView)
public:
    // Objects are placed vertically too (a drop keeps the grab offset in y).
    static constexpr uint32_t kPlacesVertically = 0x2;

    GView() = default;
    GView(const URect& frame, const char* name) : UView(frame, name) {}
    GView(const URect& frame, GModel* model);
    GView(const GView&) = delete;
    GView& operator=(const GView&) = delete;
    // Leaves the model's dependents before releasing it.
    ~GView() override;

    uint32_t getViewerFlags() const { return viewerFlags_; }
    void setViewerFlags(uint32_t flags) { viewerFlags_ = flags; }

    GModel* getModel() const { return model_; }
    // Retains the model and depends on it; the shown model is kept as it is.
    virtual void setModel(GModel* model);
    // Appended to the layers and added as a child; addChild's answer.
    virtual bool addLayer(GViewLayer* layer);
    // The first layer with the id, or null.
    virtual GViewLayer* findLayer(int32_t id) const;
    // 0 when no layer has the id; else the child removal's answer (the layer is released).
    virtual bool removeLayer(int32_t id);
    // The layer's reference goes back to the caller.
    virtual bool removeLayerView(GViewLayer* layer);
    virtual bool showLayer(int32_t id);
    virtual bool hideLayer(int32_t id);

    // A value whose tag is a layer's id shows that layer (value non-zero) or hides it (0).
    void update(CmObject* sender, int32_t hint) override;
    using UView::update; // the drawing of a local rectangle

private:
    GModel* model_ = nullptr;
    CmLinkedList* layers_ = nullptr; // not owning: the layers are children
    uint32_t viewerFlags_ = 0;
};

void registerModelViewClasses();

} // namespace lumetra
