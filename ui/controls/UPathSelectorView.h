#pragma once
// A compound view for choosing a file or folder path: an optional label, a text field that
// shows the full native path, and an optional button (normally "Browse ...") that opens the
// file or folder chooser. The selector holds the path and changes it in place; its
// dependents hear change 1 after every edit of the text, accepted or not, and after every
// accepted choice.

#include <cstdint>
#include <string>

#include "ui/windows/UView.h"

namespace lumetra {

class FNPath;
class UControl;
class UStringValue;
class UTextEdit;
struct UTranslatedString;

class UPathSelectorView : public UView {
    LUMETRA_DECLARE_CLASS(UPathSelectorView, UView)
public:
    static constexpr int32_t kLabelAbove = 0x01;
    static constexpr int32_t kShowDisabledName = 0x02;
    static constexpr int32_t kMustExist = 0x04;
    static constexpr int32_t kModeMask = 0xF0;
    static constexpr int32_t kFileMode = 0x10;
    static constexpr int16_t kButtonSizeMode = 0x400;
    static constexpr int16_t kFieldSizeMode = 0x500;

    // The standard button title.
    static UTranslatedString& browseTitle();

    UPathSelectorView() = default;
    // A null path becomes an empty one of the selector's kind; the selector retains the one
    // it holds. Null texts leave out the label and the button.
    UPathSelectorView(const URect& frame, int32_t flags, FNPath* path, const char* label, const char* button);
    ~UPathSelectorView() override;

    FNPath* getPath() const { return path_; }
    // Null changes nothing; the text is refreshed in every other case.
    void setPath(FNPath* path);
    // The field shows the path's full text; change 1 is announced.
    void updateText();
    virtual bool isEnabled() const;
    // The children keep their frames.
    void sizeToChildren(int32_t dx, int32_t dy) override;
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

    int32_t getSelectorFlags() const { return flags_; }
    bool isFileMode() const { return (flags_ & kModeMask) == kFileMode; }
    UStringValue* getText() const { return text_; }
    UControl* getButton() const { return button_; }
    UTextEdit* getField() const { return field_; }

private:
    void applyText();
    bool checkPath(FNPath& path) const;
    void browse();
    // The field's text set by the selector itself, which its own update then ignores.
    void showText(const std::string& text);

    int32_t flags_ = 0;
    FNPath* path_ = nullptr;
    UStringValue* text_ = nullptr;
    UControl* button_ = nullptr;
    UTextEdit* field_ = nullptr;
    bool showing_ = false;
};

void registerPathSelectorClass();

} // namespace lumetra
