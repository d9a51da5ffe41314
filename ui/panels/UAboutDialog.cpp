/*
 * Builds the splash or about window, fills its text lines, and keeps the tip texts with their
 * shut-down hook. registerAboutClasses installs presentFor as the application's presenter; that
 * function creates the dialog, adds its labels and hands over to present. For a splash, a listener
 * registered with the component manager turns class notifications into status text through
 * formatAddingText and setStatus. The constructor adds that listener and the destructor takes it
 * off, so the two must stay paired.
 */
#include "ui/panels/UAboutDialog.h"

#include "foundation/components/FComponentListener.h"
#include "foundation/components/FPluginFactory.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UImage.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UFont.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowDragger.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra {

namespace {

UTranslatedString kAddingPlugIn{"Adding Plug-In %s ..."};
constexpr const char* kAddingPlugInEnglish = "Adding Plug-In %s ...";
// Taken from the field itself, so the read limit follows the record if its name array changes
// size.
constexpr size_t kClassNameSize = sizeof(FClassInfo{}.name);

// The position in this array is the index UUserTips::getText takes, so reordering the entries
// changes which text a caller gets.
UTranslatedString gTipTexts[] = {{"Tip of the Day"}, {"No Title"}, {"Next Tip"}, {"Previous Tip"},
                                 {"Show Tip of the Day at startup"}, {"Show Index"}, {"Hide Index"}};
CmObject* gTips = nullptr;

// A format holding exactly one "%s" and no other conversion ("%%" is a plain percent sign).
bool takesOneText(const char* format)
{
    // "100%% %s" counts one text and passes; "%d" and "%s %s" fail. A lone percent sign at the end
    // fails too, because the terminating zero after it is not an 's', so the scan does not run
    // past the string.
    int texts = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        if (p[1] != 's')
            return false;
        ++texts;
        ++p;
    }
    return texts == 1;
}

} // namespace

// Hears the component manager while the splash exists; both notifications say the same.
class UAboutDialog::Listener final : public FComponentListener {
public:
    // The dialog pointer is not counted. It stays valid because the dialog's destructor removes
    // and deletes this listener.
    explicit Listener(UAboutDialog* dialog) : dialog_(dialog) {}
    void classRestored(FModule*, const FClassInfo* info, int32_t, FDefaults*) override { report(info); }
    void classScanned(FModule*, const FClassInfo* info, int32_t, FDefaults*) override { report(info); }

private:
    void report(const FClassInfo* info)
    {
        CmStr text;
        // Without a class record the size is 0 and the name null, which gives the message an empty
        // name.
        formatAddingText(info ? info->name : nullptr, info ? kClassNameSize : 0, text);
        dialog_->setStatus(text.text());
    }
    UAboutDialog* dialog_;
};

UAboutDialog::UAboutDialog(bool isSplash, const char* title, int32_t pictureId, bool plain)
    : UModalDialog(URect(), plain ? (isSplash ? kPlainSplashStyle : kPlainAboutStyle) : kStyle, title),
      isSplash_(isSplash)
{
    URect content;
    auto* picture = new UBitmapResource(pictureId);
    // Without pixels the window falls back to the application's name on a plain area, or to an
    // empty label when there is no name either.
    if (picture->getPixels()) {
        picture->getBounds(content);
        addChild(new UImage(content, picture));
    } else {
        content = URect(0, 0, kPlainWidth, kPlainHeight);
        setStyle((getStyle() & ~(kStyleFrameless | kStyleNoErase)) | 0xF0);
        UApplication* application = UApplication::getApplication();
        const char* name = application ? application->getAppName() : nullptr;
        addChild(new ULabel(content, name ? name : "", 0, 1));
    }
    picture->release();
    // The size has to be set before placeOnScreen runs, since the centring uses the window's own
    // width and height.
    setSize(UPoint(content.getWidth(), content.getHeight()));

    if (isSplash_) {
        listener_ = new Listener(this);
        FComponentManager::addListener(listener_);
    }
    placeOnScreen();
}

void UAboutDialog::placeOnScreen()
{
    // One screen uses the desktop rectangle, several use screen 0. With no desktop, no screens or
    // a failed screen query, the window is just constrained to the screen from where it is.
    UDesktop* desktop = UDesktop::getDesktop();
    URect placed(0, 0, getWidth(), getHeight());
    if (desktop && desktop->countScreens() == 1) {
        placed.center(UDesktop::getDesktopRect());
        setPosition(UPoint(placed.left, placed.top));
    } else if (URect screen; desktop && desktop->countScreens() > 1 && desktop->getScreenRect(0, screen)) {
        placed.center(screen);
        setPosition(UPoint(placed.left, placed.top));
    } else {
        constrainToScreen();
    }
}

void UAboutDialog::growTo(int32_t width, int32_t height)
{
    // Each side grows on its own and never shrinks. From 300 × 200, a request for 400 × 150 gives
    // dx 100 and dy 0, so the children move 50 to the right and the window becomes 400 × 200.
    const int32_t dx = std::max(0, width - getWidth()), dy = std::max(0, height - getHeight());
    if (dx == 0 && dy == 0)
        return;
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children) {
        URect f = child->getFrame();
        f.offset(dx / 2, dy / 2);
        child->setFrame(f, false);
    }
    setSize(UPoint(getWidth() + dx, getHeight() + dy));
    placeOnScreen();
}

UAboutDialog::~UAboutDialog()
{
    if (listener_) {
        // Off the manager's list before the delete, or a later notification would call a freed
        // object. An about box has no listener and skips this.
        FComponentManager::removeListener(listener_);
        delete listener_;
        listener_ = nullptr;
    }
}

ULabel* UAboutDialog::addLabel(const URect& rect, const char* text, const UFont& font, int32_t alignment)
{
    auto* label = new ULabel(rect, text, alignment, 1);
    label->setFont(font);
    label->sizeToChildren(0, 0);
    addChild(label);
    return label;
}

void UAboutDialog::setStatus(const char* text)
{
    if (!statusLabel_)
        return;
    statusLabel_->setName(text);
    statusLabel_->invalidateAll();
    // Draws now, because a component scan in progress does not return to the event loop between
    // classes.
    handleUpdateEvent();
}

void UAboutDialog::present()
{
    if (isSplash_) {
        show();
        handleUpdateEvent();
        return;
    }
    runModal();
    // This may destroy the dialog, so nothing may touch it afterwards. The splash returns earlier
    // and stays with the application.
    release();
}

bool UAboutDialog::onMouseDown(const UPoint& where)
{
    // Children get the click first; one that handles it neither closes nor drags the window.
    if (UView::onMouseDown(where))
        return true;
    UController* controller = UController::getController();
    UWindowDragger* dragger = UWindowDragger::getInstance();
    if (dragger && controller && controller->waitForDrag()) {
        // The mouse has left the click square already: the window catches up with it at
        // once, and the moves still to come reach the dragger through the window.
        if (dragger->mouseDown(this))
            dragger->drag(this);
    } else
        close();
    return true;
}

void UAboutDialog::close()
{
    // The modal close is for a window inside runModal, which present never calls for a splash.
    if (isSplash_)
        UWindow::close();
    else
        UModalDialog::close();
}

void UAboutDialog::presentFor(UApplication& application, bool splash)
{
    auto* dialog = new UAboutDialog(splash, application.getAppName(), splash ? kSplashPicture : kAboutPicture, false);
    const int32_t w = dialog->getWidth(), h = dialog->getHeight();
    UFont font;
    font.setFontId(2);
    // A null version becomes an empty string, since std::string may not be built from a null
    // pointer.
    std::string version = application.getVersion() ? application.getVersion() : "";
    if (!splash && application.getVersionInfo() && *application.getVersionInfo())
        version += std::string(" ") + application.getVersionInfo();
    dialog->addLabel(URect(12, h - 40, w - 12, h - 24), version.c_str(), font, 0);
    if (splash) {
        // The status label starts empty and is set before present, so the listener's reports have
        // somewhere to go once the splash is up.
        dialog->setStatusLabel(dialog->addLabel(URect(12, h - 22, w - 12, h - 6), "", font, 0));
        application.setSplash(dialog);
    }
    dialog->present();
}

void UAboutDialog::formatAddingText(const char* name, size_t nameSize, CmStr& text)
{
    formatAddingText(kAddingPlugIn.getText(), name, nameSize, text);
}

void UAboutDialog::formatAddingText(const char* format, const char* name, size_t nameSize, CmStr& text)
{
    // The stored name need not end in a zero: at most its 64 bytes.
    const std::string className = name ? std::string(name, strnlen(name, std::min(nameSize, kClassNameSize))) : "";
    // A missing or unsuitable translation falls back to the English format, which is known to hold
    // one "%s".
    if (!format || !takesOneText(format))
        format = kAddingPlugInEnglish;
    // Expanded here rather than by printf, so a translation never acts as a format.
    std::string out;
    // With the English format, a class named Echo gives "Adding Plug-In Echo ...". The name is
    // appended whole and not scanned, so a percent sign in it stays as it is.
    for (const char* p = format; *p; ++p) {
        if (*p == '%' && (p[1] == '%' || p[1] == 's')) {
            out += p[1] == 's' ? className : std::string("%");
            ++p;
        } else {
            out += *p;
        }
    }
    text = out.c_str();
}

const char* UUserTips::getText(int32_t index)
{
    if (index < 0 || index >= int32_t(std::size(gTipTexts)))
        return nullptr;
    return gTipTexts[index].getText();
}

// Returns the pointer by reference, so a caller can store an object here for release to drop
// later.
CmObject*& UUserTips::tipsObject() { return gTips; }

bool UUserTips::release()
{
    if (gTips)
        gTips->release();
    // Cleared so that a second call does not release the same object again.
    gTips = nullptr;
    return true;
}

void registerAboutClasses()
{
    // Being static, the hook is made once even if registration runs again.
    static FTerminator* hook = new FTerminator(&UUserTips::release, "UUserTips"); // in the shut-down list
    (void)hook;
    UApplication::setAboutPresenter(&UAboutDialog::presentFor);
}

} // namespace lumetra
