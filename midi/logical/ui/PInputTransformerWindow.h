#pragma once
// The input transformer's window: the four modules' "show" and "on" switches, the shown
// module's mode ("Filter", "Transform"), its filter and action lists, its comment and the
// push button that empties it. The MIDI menu's "Input Transformer..." opens it for the
// first selected MIDI track.
//
// Main thread only.

#include "ui/controls/UDialog.h"

#include <cstdint>

namespace lumetra {

class InputTransformer;
class LeInputTransformer;
class PLogicalEditActionListView;
class PLogicalEditFilterListView;
class UControl;

class PInputTransformerWindow : public UPanel {
    LUMETRA_DECLARE_CLASS(PInputTransformerWindow, UPanel)
public:
    static constexpr int32_t kWidth = 780;
    static constexpr int32_t kHeight = 400;

    PInputTransformerWindow() = default;
    // Over the transformer (its channel owns it; the window closes when it goes), titled
    // with the translated "Input Transformer: " and the text.
    PInputTransformerWindow(InputTransformer* transformer, const char* text);
    ~PInputTransformerWindow() override;
    CmObject* clone() const override { return nullptr; }

    // The open window of the transformer to the front, else a new one shown; none for a
    // transformer without modules.
    static PInputTransformerWindow* open(InputTransformer* transformer, const char* text);
    static PInputTransformerWindow* findFor(const InputTransformer* transformer);

    InputTransformer* getTransformer() const { return transformer_; }
    PLogicalEditFilterListView* getFilterList() const { return filter_; }
    PLogicalEditActionListView* getActionList() const { return actions_; }
    // The control of the transformer's value of the tag; none.
    UControl* controlOf(int32_t tag) const;

    // A module shown or emptied: the lists follow.
    using UPanel::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    void buildLists();
    LeInputTransformer* modules() const;

    InputTransformer* transformer_ = nullptr;
    PLogicalEditFilterListView* filter_ = nullptr;
    PLogicalEditActionListView* actions_ = nullptr;
    UControl* controls_[11] = {};
    int32_t shown_ = -1;
};

// The MIDI menu's "Input Transformer" from now on.
void installInputTransformerOpener();
void registerInputTransformerWindowClasses();

} // namespace lumetra
