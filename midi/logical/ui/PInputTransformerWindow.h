#pragma once
// The input transformer's window, the skin's view "InputTransformer": the four modules'
// "show" and "on" switches, the shown module's mode ("Filter", "Transform"), its filter and
// action lists, its comment, the push button that empties it and the preset control. The
// window answers the skin's names for the transformer's values and makes the lists and the
// preset control ("FilterView", "ActionView", "PresetView"). The MIDI menu's "Input
// Transformer..." opens it for the first selected MIDI track.
//
// Main thread only.

#include "framework/presets/UPresetListValue.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UDialog.h"

#include <cstdint>

namespace lumetra {

class InputTransformer;
class LeInputTransformer;
class PLogicalEditActionListView;
class PLogicalEditFilterListView;
class FPresetList;
class FShared;
class FStream;
class UControl;
class UPresetView;

class PInputTransformerWindow : public UPanel, private UPresetHandler {
    LUMETRA_DECLARE_CLASS(PInputTransformerWindow, UPanel)
public:
    static constexpr int32_t kWidth = 780;
    static constexpr int32_t kHeight = 400;
    static constexpr const char* kSkinViewName = "InputTransformer";

    PInputTransformerWindow() = default;
    // Over the transformer (its channel owns it; the window closes when it goes), titled
    // with the translated "Input Transformer: " and the text.
    PInputTransformerWindow(InputTransformer* transformer, const char* text);
    ~PInputTransformerWindow() override;
    CmObject* clone() const override { return nullptr; }

    // The open window of the transformer to the front, else a new one shown; none for a
    // transformer without modules, and none (the user told) when the skin has no view.
    static PInputTransformerWindow* open(InputTransformer* transformer, const char* text);
    static PInputTransformerWindow* findFor(const InputTransformer* transformer);

    InputTransformer* getTransformer() const { return transformer_; }
    PLogicalEditFilterListView* getFilterList() const { return filter_; }
    PLogicalEditActionListView* getActionList() const { return actions_; }
    // The control of the transformer's value of the tag; none.
    UControl* controlOf(int32_t tag) const;

    // The preset control over the stored presets of "Input Transformer" (file-backed): a
    // preset is the shown module's preset data.
    static constexpr const char* kPresetListName = "Input Transformer";
    static FPresetList* storedPresets();
    UPresetListValue* getPresetListValue() const { return presetList_; }
    UPresetView* getPresetView() const { return presetView_; }
    // The shown module's preset data (a new memory stream).
    FStream* createPresetData() const;
    // Takes preset data into the shown module, its lists replaced, and publishes it; false
    // for data that is no memory stream or no preset (the module keeps what it had).
    bool applyPresetData(FShared* data);

    // A module shown or emptied: the lists follow.
    using UPanel::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    // What the skin's builder asks of the window.
    class SkinClient final : public UDescriptionClient {
    public:
        explicit SkinClient(PInputTransformerWindow& window) : window_(window) {}
        CmObject* getObject() override;
        UValue* getValue(const char* name) override;
        UView* createCustomView(UIElement* element, UIDescription* description) override;
        UView* verifyView(UView* view, UIElement* element) override;

    private:
        PInputTransformerWindow& window_;
    };

    FShared* createPreset(CmObject* target) override;
    void applyPreset(CmObject* target, FShared* object) override;
    void buildLists();
    LeInputTransformer* modules() const;

    InputTransformer* transformer_ = nullptr;
    PLogicalEditFilterListView* filter_ = nullptr;
    PLogicalEditActionListView* actions_ = nullptr;
    UControl* controls_[11] = {};
    int32_t shown_ = -1;
    UPresetListValue* presetList_ = nullptr;
    UPresetView* presetView_ = nullptr;
    UView* content_ = nullptr; // the skin's view, a child
    SkinClient client_{*this};
};

// The MIDI menu's "Input Transformer" from now on.
void installInputTransformerOpener();
void registerInputTransformerWindowClasses();

} // namespace lumetra
