#pragma once
// The text editor: a document window whose only content is an editor view over a text
// buffer. The buffer is the model (the project's notepad keeps one): it holds the text
// while no editor shows it and carries it through archives. While a view is attached to
// a shown window the text lives in the view's text object; the buffer's bytes are brought
// up to date when the view detaches and when the buffer is written.
//
// The text is the application's 8-bit text, kept byte for byte.

#include "foundation/containers/CmBuffer.h"
#include "ui/draw/UFont.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UView.h"

#include <cstdint>
#include <memory>

namespace lumetra {

namespace textobject {
class TextObject;
}

class UScrollBar;
class UScrollValue;
class UTextEditorView;

class UTextEditorBuffer : public CmBuffer {
    LUMETRA_DECLARE_CLASS(UTextEditorBuffer, CmBuffer)
public:
    UTextEditorBuffer() = default;
    UTextEditorBuffer(const UTextEditorBuffer& other) : CmBuffer(other), selection_(other.selection_) {}
    ~UTextEditorBuffer() override;
    CmObject* clone() const override { return new UTextEditorBuffer(*this); }

    // Its own count, not FShared's: a new buffer has 0, and a release that leaves 0 or
    // less destroys it.
    void release() override;
    void retain() override { ++refCount_; }
    int32_t getRetainCount() const override { return refCount_; }

    void setView(UTextEditorView* view) { view_ = view; }
    void clearView() { view_ = nullptr; }
    UTextEditorView* getView() const { return view_; }
    void setSelection(int32_t offset) { selection_ = offset; }
    int32_t getSelection() const { return selection_; }

    // The buffer record, the selection, two reserved int32. Reading replaces the text of
    // an editor that shows the buffer (an empty text empties it). False when the stream
    // ends early.
    bool read(FArchive& archive) override;
    // An open editor's text is written, with the selection remembered at the last close.
    bool write(FArchive& archive) override;

private:
    UTextEditorView* view_ = nullptr; // not counted
    int32_t refCount_ = 0;
    int32_t selection_ = 0;
};

class UTextEditorView : public UView {
    LUMETRA_DECLARE_CLASS(UTextEditorView, UView)
public:
    static constexpr int32_t kMargin = 5;

    UTextEditorView();
    UTextEditorView(const URect& frame, UTextEditorBuffer* buffer);
    ~UTextEditorView() override;
    CmObject* clone() const override { return nullptr; }

    void draw(const URect& area) override;
    bool drawBackground(const URect&) override { return true; }
    bool onMouseDown(const UPoint& where) override;
    bool onMouseEnter(const UPoint&) override { return true; }
    // Command-A, C, X, V and Z (Shift: redo) edit; other Command keys go on to the menus;
    // every other key is typed.
    bool onKeyDown(const UKeyCode& key) override;
    void onFocusGained() override;
    void onFocusLost() override;
    void onMoved() override;
    void onResized(const URect& oldBounds) override;
    void onDetached(UView* parent) override;
    void onAttached(UView* parent) override;
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

    // The whole text replaced by the bytes (an empty text empties the editor); nothing
    // without a text object.
    void setText(const uint8_t* text, int32_t length);
    // The text into the buffer: used length the text's, a zero byte after it.
    void getText(CmBuffer& buffer) const;
    int32_t getDataSize() const;
    int32_t getSelection() const;
    void setSelection(int32_t offset);
    void setFont(const UFont& font);
    const UFont& getFont() const { return font_; }

    UTextEditorBuffer* getBuffer() const { return buffer_; }
    // The buffer is being destroyed.
    void bufferGone() { buffer_ = nullptr; }
    textobject::TextObject* getTextObject() const { return text_.get(); }
    UScrollBar* getScrollBar() const { return scrollBar_; }
    // The text object's frame in the view: the view without the scroll bar.
    URect getTextRect() const;
    bool isFocused() const { return focused_; }

private:
    void applyBounds();
    void syncScrollBar();
    void copySelection(bool cut);
    void paste();

    UTextEditorBuffer* buffer_ = nullptr; // not counted
    UFont font_{1, 12, 0, 0, 1.0f};
    std::unique_ptr<textobject::TextObject> text_;
    UScrollBar* scrollBar_ = nullptr;
    UScrollValue* scrollValue_ = nullptr;
    bool focused_ = false;
    bool syncing_ = false;
};

class UTextEditorWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(UTextEditorWindow, UDocWindow)
public:
    static constexpr uint32_t kStyle = 0x30FB;
    static constexpr int16_t kViewSizeMode = 0xF00;

    UTextEditorWindow() = default;
    UTextEditorWindow(const URect& frame, const char* title, UTextEditorBuffer* buffer);
    ~UTextEditorWindow() override;

    // "ModelCompare": true when the editor shows the message's "Model".
    bool handleMessage(FMessage* message) override;
    UTextEditorView* getEditorView() const;
};

void registerTextEditorClasses();

} // namespace lumetra
