#pragma once
// One window for the splash screen and the about box: the application's picture (or its
// name on a plain 300 × 200 window) centred on the main screen, with the text lines the
// application adds. The splash reports each plug-in class the component scan registers;
// the about box runs modally and goes with a click. Tip-of-the-day texts live here too.

#include "ui/controls/UDialog.h"

#include <cstdint>

namespace lumetra {

class ULabel;
class UFont;
class UApplication;

class UAboutDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(UAboutDialog, UModalDialog)
public:
    static constexpr uint32_t kStyle = 0x10008200;
    static constexpr uint32_t kPlainSplashStyle = 0xFFFFFFFE;
    static constexpr uint32_t kPlainAboutStyle = 0x280;
    static constexpr int32_t kPlainWidth = 300, kPlainHeight = 200;

    UAboutDialog(bool isSplash, const char* title, int32_t pictureId, bool plain);
    ~UAboutDialog() override;

    // A label with the rect, text, font and alignment, sized to its text; a child.
    ULabel* addLabel(const URect& rect, const char* text, const UFont& font, int32_t alignment);
    void setStatusLabel(ULabel* label) { statusLabel_ = label; }
    ULabel* getStatusLabel() const { return statusLabel_; }
    // Shows the text in the status label at once, without the event loop; dropped without
    // a status label.
    void setStatus(const char* text);
    // The splash is shown and drawn at once; the about box runs modally and then releases
    // itself.
    void present();
    bool isSplash() const { return isSplash_; }
    // At least width × height: what the window shows keeps its place in the middle, and the
    // window is placed again as the constructor placed it. A smaller size changes nothing.
    void growTo(int32_t width, int32_t height);

    // A click closes; a drag past the 2-pixel square moves the window.
    bool onMouseDown(const UPoint& where) override;
    // The about box ends its modal run; the splash, which runs none, closes as a window.
    void close() override;

    // The picture ids of the application's splash and about box.
    static constexpr int32_t kSplashPicture = 1000, kAboutPicture = 1001;
    // The application's splash (kept with setSplash, with a status line) or its about box,
    // with the version lines; installed as UApplication's about presenter.
    static void presentFor(UApplication& application, bool splash);

    // "Adding Plug-In %s ..." for the class name, read to at most 64 bytes (it need not end
    // in a zero); the translation is used only when it holds one "%s" and no other
    // conversion.
    static void formatAddingText(const char* name, size_t nameSize, CmStr& text);
    // The same with the format given (the translated text).
    static void formatAddingText(const char* format, const char* name, size_t nameSize, CmStr& text);

private:
    class Listener;
    // Centred on the only screen, or on the main one below the menu bar.
    void placeOnScreen();

    bool isSplash_ = false;
    ULabel* statusLabel_ = nullptr;
    Listener* listener_ = nullptr;
};

// The tip-of-the-day texts and the hook that releases a tips object at shut-down.
struct UUserTips {
    static const char* getText(int32_t index); // 0 … 6, null beyond
    static CmObject*& tipsObject();
    // The shut-down hook "UUserTips": releases the tips object when there is one. True.
    static bool release();
};

// Makes the splash and about box of UApplication::showAbout.
void registerAboutClasses();

} // namespace lumetra
