#pragma once
// The content pane of an effect's own-editor window, the window class it may live in, and
// the editor factory the effect instances open their editors through.

#include <cstdint>
#include <string>

#include "ui/controls/UBaseView.h"
#include "ui/windows/UDocWindow.h"
#include "zovhost/editors/EditorPaneSupport.h"

namespace lumetra {

class ANEffect;
class UValue;
class ZOVFXEditorView;

class ZOVFXEditor : public UBaseView {
    LUMETRA_DECLARE_CLASS(ZOVFXEditor, UBaseView)
public:
    static constexpr uint32_t kWindowStyle = 0x401F2;

    ZOVFXEditor() = default;
    // The pane takes the effect's title as its name and moves to the slot's stored place.
    ZOVFXEditor(const URect& frame, const char* name, ANEffect* effect, UValue* editSwitch, int32_t options);
    ~ZOVFXEditor() override;
    // A pane owns its content view and the effect's editor: a copy would close it twice.
    CmObject* clone() const override { return nullptr; }

    // The settings section of the effect's slot ("ZOVFXEditor ..."); empty without an effect.
    static std::string sectionName(ANEffect* effect);

    // True exactly while the pane holds its editor view (not the control row).
    bool isValid() const { return content_ != nullptr && !generic_; }
    bool isGeneric() const { return generic_; }
    ANEffect* getEffect() const { return effect_; }
    UView* getContent() const { return content_; }
    ZOVFXEditorView* getEditorView() const;

    void closeWindow() override;
    bool activate(bool active) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    bool handleMessage(FMessage* message) override;
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;

private:
    ANEffect* effect_ = nullptr;
    editor_support::EditSwitch editSwitch_;
    UView* content_ = nullptr;
    bool generic_ = false;
};

// A document window that keeps every key-down it is offered.
class ZOVFXNewWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(ZOVFXNewWindow, UDocWindow)
public:
    ZOVFXNewWindow() = default;
    ZOVFXNewWindow(const URect& frame, uint32_t style, const char* name) : UDocWindow(frame, style, name) {}
    bool onKeyDown(const UKeyCode&) override { return true; }

    int32_t field = 0;
};

// Closes the editor window of an effect (its own or the generic one) and clears the
// effect's editor-open flag.
void closeEffectEditor(ANEffect* effect);

} // namespace lumetra
