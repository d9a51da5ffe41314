#pragma once
// The generic editor of an effect: the header strip over a scrolled column of parameter
// rows (name, value, unit, slider).

#include <cstdint>
#include <string>

#include "ui/controls/UBaseView.h"
#include "zovhost/editors/EditorPaneSupport.h"

namespace lumetra {

class ANEffect;
class ULabel;
class URowColumn;
class UScrollView;
class UValue;
class ZOVFXHeaderView;

class ZOVFXParam : public UView {
    LUMETRA_DECLARE_CLASS(ZOVFXParam, UView)
public:
    static constexpr int32_t kWidth = 305;
    static constexpr int32_t kHeight = 30;
    // The row's background and the slider's handle (picture resources).
    static constexpr int32_t kBackgroundPicture = 18724;
    static constexpr int32_t kHandlePicture = 18725;

    ZOVFXParam() = default;
    ZOVFXParam(const URect& frame, ANEffect* effect, int32_t index);

    // The named colour of the rows of a slot kind.
    static int32_t rowColor(int32_t slotKind);
    void updateTexts();
    int32_t getIndex() const { return index_; }
    // Whether the value takes typed entry (the plug-in converts text for the parameter).
    bool isTyped() const { return typed_; }
    ULabel* getNameLabel() const { return name_; }
    ULabel* getUnitLabel() const { return unit_; }

private:
    ANEffect* effect_ = nullptr;
    int32_t index_ = 0;
    bool typed_ = false;
    ULabel* name_ = nullptr;
    ULabel* unit_ = nullptr;
};

class ZOVFXParamEditorView : public UView {
    LUMETRA_DECLARE_CLASS(ZOVFXParamEditorView, UView)
public:
    ZOVFXParamEditorView() = default;
    ZOVFXParamEditorView(ANEffect* effect, int32_t rows, bool withHeader, int32_t headerStyle);

    int32_t getHeaderHeight() const { return headerHeight_; }
    // Minimum width, minimum height, maximum width, maximum height.
    const URect& getSizeLimits() const { return limits_; }
    ZOVFXHeaderView* getHeader() const { return header_; }
    URowColumn* getRows() const { return rows_; }
    // The number of rows the view shows now.
    int32_t getViewableRows() const;
    bool handleMessage(FMessage* message) override;
    // Counted in tests: each "Update Parameter" that reached the rows.
    int32_t getRefreshCount() const { return refreshes_; }

private:
    ANEffect* effect_ = nullptr;
    ZOVFXHeaderView* header_ = nullptr;
    URowColumn* rows_ = nullptr;
    UScrollView* scroll_ = nullptr;
    int32_t headerHeight_ = 0;
    URect limits_;
    int32_t refreshes_ = 0;
};

class ZOVFXParamEditor : public UBaseView {
    LUMETRA_DECLARE_CLASS(ZOVFXParamEditor, UBaseView)
public:
    static constexpr uint32_t kWindowStyle = 0x409F3;
    static constexpr int32_t kDefaultRows = 8;

    ZOVFXParamEditor() = default;
    ZOVFXParamEditor(const char* name, ANEffect* effect, UValue* editSwitch);
    ZOVFXParamEditor(const URect& frame, const char* name, ANEffect* effect, UValue* editSwitch);
    ~ZOVFXParamEditor() override;
    CmObject* clone() const override { return nullptr; }

    // "ZOVFXParamEditor ..." of the effect's slot; empty without an effect.
    static std::string sectionName(ANEffect* effect);
    ZOVFXParamEditorView* getParamView() const { return view_; }
    ANEffect* getEffect() const { return effect_; }

    void closeWindow() override;
    bool handleMessage(FMessage* message) override;
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;

private:
    ANEffect* effect_ = nullptr;
    editor_support::EditSwitch editSwitch_;
    ZOVFXParamEditorView* view_ = nullptr;
};

void registerZOVFXParamEditor();

} // namespace lumetra
