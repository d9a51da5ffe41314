/*
 * Keeps a path object and an editable text field in step, with an optional label and browse
 * button. Typed text arrives through update(), is checked by applyText and then stored in the
 * path; a path that is set or chosen travels the other way through updateText. The showing_ flag
 * separates the two directions, and dependents are told with changed(1).
 */
#include "ui/controls/UPathSelectorView.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/UFileSelector.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr uint32_t kFramedStyle = 1;
constexpr uint32_t kFramedShowingNameStyle = 17;
constexpr int32_t kLeftAligned = 1;

// Falls back to a default scheme's measures when there is none to ask.
int32_t metric(UScheme* scheme, int32_t n)
{
    if (scheme)
        return scheme->getMetric(n);
    UScheme standard;
    return standard.getMetric(n);
}

std::string fullText(const FNPath* path)
{
    CmStr text;
    if (path && path->getFullPath(text))
        return text.text();
    return {};
}

// A file in file mode, a folder otherwise.
bool existsAs(FNPath& path, bool fileMode)
{
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    if (fileMode)
        return files.exists(&path) && !files.folderExists(&path);
    return files.folderExists(&path);
}

} // namespace

UTranslatedString& UPathSelectorView::browseTitle()
{
    static UTranslatedString title{"Browse ..."};
    return title;
}

UPathSelectorView::UPathSelectorView(const URect& frame, int32_t flags, FNPath* path, const char* label,
                                     const char* button)
    : UView(frame, nullptr), flags_(flags), text_(new UStringValue())
{
    // At once, so that the path follows every edit before the owner hears of it.
    text_->setImmediateNotify(true);
    text_->addDependent(this);
    if (path) {
        setPath(path);
    } else {
        // setPath takes its own reference, so the one from new is given up here.
        auto* empty = new FNPath(isFileMode() ? kPathFile : kPathFolder);
        setPath(empty);
        empty->release();
    }
    UScheme* scheme = getScheme();
    if (!scheme)
        scheme = UScheme::getCurrentScheme();
    const int32_t h = metric(scheme, SchemeMetric::kDataFieldHeight);
    const int32_t g = metric(scheme, SchemeMetric::kMargin);
    int32_t x = 0, y = 0, right = getWidth();
    if (label) {
        auto* text = new ULabel(URect(0, 0, 10, h), label, kLeftAligned, 0);
        text->sizeToChildren(0, 0);
        addChild(text);
        if (flags_ & kLabelAbove)
            y = g / 2 + text->getFrame().bottom;
        else
            x = g + text->getFrame().right;
    }
    if (button) {
        UView* made = scheme ? scheme->createControl(0, URect(0, 0, 0, h), 0, nullptr, button) : nullptr;
        // A scheme may return nothing or a view that is no UControl. Such a view is released and a
        // plain control takes its place.
        button_ = dynamic_cast<UControl*>(made);
        if (!button_) {
            if (made)
                made->release();
            button_ = new UControl(URect(0, 0, 0, h), button, nullptr);
        }
        button_->sizeToChildren(0, 0);
        const int32_t bw = button_->getFrame().getWidth();
        // Laid out from the right edge: with a width of 300, a button of 60 and a margin of 8, the
        // button starts at 240 and the field ends at 232.
        button_->setFrame(URect(getWidth() - bw, y, getWidth(), y + h), true);
        button_->setOwner(this, 0);
        addChild(button_);
        button_->setSizeMode(kButtonSizeMode);
        right = button_->getFrame().left - g;
    }
    field_ = new UTextEdit(URect(x, y, right, y + h), (flags_ & kShowDisabledName) ? kFramedShowingNameStyle : kFramedStyle,
                           text_, nullptr, 0);
    field_->setAlignment(UTextDisplay::kAlignLeft);
    field_->setSizeMode(kFieldSizeMode);
    addChild(field_);
}

UPathSelectorView::~UPathSelectorView()
{
    if (text_) {
        // Others may still hold the text value, so it must stop notifying this view before the
        // view is gone.
        text_->removeDependent(this);
        text_->release();
    }
    if (path_)
        path_->release();
}

void UPathSelectorView::setPath(FNPath* path)
{
    if (!path)
        return;
    // Setting the same object again only refreshes the text. For a new one, retain comes before
    // the old path's release.
    if (path != path_) {
        path->retain();
        if (path_)
            path_->release();
        path_ = path;
    }
    updateText();
}

void UPathSelectorView::showText(const std::string& text)
{
    // assign() notifies at once and re-enters update(); the flag makes that call ignore text which
    // came from the path itself.
    showing_ = true;
    text_->assign(text.c_str());
    showing_ = false;
}

void UPathSelectorView::updateText()
{
    showText(fullText(path_));
    changed(1);
}

bool UPathSelectorView::isEnabled() const { return text_ && text_->isEnabled(); }

void UPathSelectorView::sizeToChildren(int32_t dx, int32_t dy)
{
    // Child resizing is switched off while the view takes its new size, then returned to its
    // earlier state.
    const bool was = getFlags() & kNoChildResize;
    setNoChildResize(true);
    UView::sizeToChildren(dx, dy);
    setNoChildResize(was);
}

bool UPathSelectorView::checkPath(FNPath& path) const
{
    return !(flags_ & kMustExist) || existsAs(path, isFileMode());
}

// Writes into the existing path object, so whoever passed it to setPath sees the new path as well.
// Text that fails the check is replaced by the path still in force.
void UPathSelectorView::applyText()
{
    FNPath typed(text_->getText().text(), isFileMode() ? kPathFile : kPathFolder);
    if (checkPath(typed))
        *path_ = typed;
    else
        showText(fullText(path_));
}

void UPathSelectorView::browse()
{
    // Takes over what was typed first, so that the chooser is given the current path.
    applyText();
    UFileSelector chooser(isFileMode() ? UFileSelector::kOpenFile : UFileSelector::kChooseFolder, nullptr, nullptr, 0,
                          path_);
    chooser.setParentWindow(getWindow());
    if (chooser.run() < 1)
        return;
    FNPath* chosen = chooser.getPath(0);
    // The choice has to exist as the right kind, even without kMustExist.
    if (!chosen || !existsAs(*chosen, isFileMode()))
        return;
    *path_ = *chosen;
    updateText();
}

void UPathSelectorView::update(CmObject* sender, int32_t hint)
{
    if (sender == text_) {
        // The path is brought up to date before changed(1), so dependents read the new one.
        if (hint == 1 && !showing_) {
            applyText();
            changed(1);
        }
        return;
    }
    if (sender && sender->isA("UValue")) {
        const auto* value = static_cast<UValue*>(sender);
        // The button's value counts when it turns non-zero; its return to 0 does not open the
        // chooser again.
        if (value->getValue() != 0 && value->getTag() == 0)
            browse();
        return;
    }
    UView::update(sender, hint);
}

void registerPathSelectorClass()
{
    registerClass<UPathSelectorView>(UView::classRecord(), &createDefaultInstance<UPathSelectorView>);
}

} // namespace lumetra
