/*
 * Builds and runs the key commands dialog: a row of buttons at the bottom, the framed command view
 * above it and, on demand, a macro panel between the two. Button clicks arrive in update() as
 * value objects and are told apart by their tags. The macro panel is made when first shown and
 * then kept, and the dialog grows or shrinks by its height each time it is toggled. OK writes the
 * key commands before closing, and the search dialog passes its result to the view as a message.
 */
#include "framework/GCommandEditor.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommandEditorView.h"
#include "framework/GCommandManager.h"
#include "framework/GKeyCommandsFile.h"
#include "framework/GMacroCommandView.h"
#include "framework/UKeyListDialogs.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UAlert.h"

#include <string>

namespace lumetra {

namespace {

constexpr int16_t kFollowAllEdges = 0xF00;
constexpr int16_t kAttachRightBottom = 0xC00;
constexpr int32_t kFrameBorder = 2;

UTranslatedString kEditorTitle{"Key Commands"};

int32_t metric(UScheme* scheme, int32_t n)
{
    if (scheme)
        return scheme->getMetric(n);
    // Without a scheme a default-built one supplies the measure, so the layout code needs no null
    // tests of its own.
    UScheme standard;
    return standard.getMetric(n);
}

} // namespace

GCommandEditor::GCommandEditor(GCommandManager& manager)
    : UModalDialog(URect(0, 0, kWidth, kHeight), kStyle, kEditorTitle.getText()), manager_(&manager)
{
    UScheme* scheme = getScheme();
    const int32_t m0 = metric(scheme, SchemeMetric::kMargin);
    const int32_t m1 = metric(scheme, SchemeMetric::kButtonHeight);
    const int32_t m2 = metric(scheme, SchemeMetric::kButtonWidth);
    // The left and top values are the smallest width and height, the right and bottom values the
    // largest; showMacros() relies on this when it shifts `limits.top`.
    setSizeLimits(URect(kWidth, kHeight, 10000, 10000));
    const int32_t w = getWidth(), h = getHeight();
    // The button row, right to left, each button sized to its title.
    int32_t right = w - m0;
    // Leaves the corner free for the grow box, which would otherwise lie under the first button.
    if (getStyle() & kGrowBoxFlag)
        right -= metric(scheme, SchemeMetric::kScrollBarWidth);
    struct Entry {
        const char* title;
        int32_t tag;
    };
    // The position in this table is the index into `buttons_`, and getButton() repeats the mapping
    // by hand, so a change of order here needs the same change there. The first entry ends up
    // rightmost.
    const Entry entries[4] = {{"OK", kOkTag}, {"Reset All", kTagResetAll}, {"Show Macros", kTagShowMacros},
                              {"Search", kTagSearch}};
    const bool withMacros = manager.areMacrosEnabled();
    for (int32_t i = 0; i < 4; ++i) {
        // The slot is skipped but `right` does not move, so Search closes up to Reset All.
        if (entries[i].tag == kTagShowMacros && !withMacros)
            continue;
        const int32_t bw = fittedWidth(scheme, entries[i].title, m2, m1);
        const URect at(right - bw, h - m0 - m1, right, h - m0);
        UView* made = scheme ? scheme->createControl(0, at, 0, nullptr, tr(entries[i].title)) : nullptr;
        // A scheme may return no view or one that is not a control; the wrong kind is released and
        // a plain control takes its place.
        auto* button = dynamic_cast<UControl*>(made);
        if (!button) {
            if (made)
                made->release();
            button = new UControl(at, tr(entries[i].title), nullptr);
        }
        // Sets the frame again so that the row's spacing holds whatever size the scheme gave its
        // control.
        button->setFrame(at, false);
        button->setSizeMode(kAttachRightBottom);
        // Makes the dialog the receiver of the click, which update() recognises by this tag.
        button->setOwner(this, entries[i].tag);
        addChild(button);
        buttons_[i] = button;
        if (entries[i].tag == kOkTag)
            setDefaultButton(button);
        // If w is 600, m0 is 10 and there is no grow box, an OK button 80 wide spans 510 to 590,
        // and the next button ends at 500.
        right -= bw + m0;
    }
    // The bottom edge leaves room for the button row, the margin under it and one more margin
    // above it.
    frame_ = new UFrame(URect(m0, m0, w - m0, h - 2 * m0 - m1), kFrameBorder, "");
    frame_->setSizeMode(kFollowAllEdges);
    addChild(frame_);
    // The coordinates are relative to the frame, hence the margin on all sides and the frame's own
    // width and height.
    view_ = new GCommandEditorView(URect(m0, m0, frame_->getWidth() - m0, frame_->getHeight() - m0), manager);
    view_->setSizeMode(kFollowAllEdges);
    frame_->addChild(view_);
    addHelpButton("keycommands");
}

GCommandEditor::~GCommandEditor()
{
    // A shown panel belongs to the dialog as its child. A hidden one is kept alive only by the
    // reference taken in showMacros(), which is given back here.
    if (macroPanel_ && macroPanel_->getParent() != this)
        macroPanel_->release();
}

bool GCommandEditor::areMacrosShown() const { return macroPanel_ && macroPanel_->getParent() == this; }

void GCommandEditor::showMacros(bool show)
{
    // The last test also protects the hiding branch: before the panel was ever made, hiding equals
    // the present state and returns here, so `macroPanel_` is not null there.
    if (!manager_ || !manager_->areMacrosEnabled() || show == areMacrosShown())
        return;
    UScheme* scheme = getScheme();
    const int32_t m0 = metric(scheme, SchemeMetric::kMargin);
    const uint32_t followed = frame_->getSizeMode();
    // With its size mode off, the editor frame keeps its size while the dialog is resized;
    // otherwise it would stretch into the space meant for the panel. The mode is put back at the
    // end.
    frame_->setSizeMode(0);
    const URect editor = frame_->getFrame();
    URect limits;
    getSizeLimits(limits);
    if (show) {
        if (UControl* button = getButton(kTagShowMacros))
            button->setName(tr("Hide Macros"));
        const int32_t h = GMacroCommandView::panelHeight() + 2 * m0;
        if (!macroPanel_) {
            macroPanel_ = new UFrame(URect(editor.left, editor.bottom + m0, editor.right, editor.bottom + m0 + h),
                                     kFrameBorder, "");
            macroView_ = new GMacroCommandView(URect(m0, m0, editor.getWidth() - m0, m0 + GMacroCommandView::panelHeight()),
                                               view_);
            macroPanel_->addChild(macroView_);
        } else {
            // The dialog may have been resized while the panel was hidden, so its place is worked
            // out again from the editor frame.
            macroPanel_->setFrame(URect(editor.left, editor.bottom + m0, editor.right, editor.bottom + m0 + h), false);
        }
        // The panel plus the margin above it: with a margin of 10 and a panel height of 100, the
        // frame is 120 high and the dialog grows by 130.
        const int32_t grow = m0 + macroPanel_->getFrame().getHeight();
        // Taken before the limits change, so that the new height is counted from the old one.
        const UPoint size(getWidth(), getHeight() + grow);
        limits.top += grow;
        setSizeLimits(limits);
        setSize(size);
        macroPanel_->setSizeMode(0xD00); // left, right and bottom
        // Added only after the resize, so the panel, already placed for the larger dialog, is not
        // moved or stretched by it.
        addChild(macroPanel_);
    } else {
        if (UControl* button = getButton(kTagShowMacros))
            button->setName(tr("Show Macros"));
        const int32_t shrink = m0 + macroPanel_->getFrame().getHeight();
        const UPoint size(getWidth(), getHeight() - shrink);
        // Removing a child gives up the parent's reference; this extra one keeps the panel and its
        // view for the next time.
        macroPanel_->retain();
        removeChild(macroPanel_);
        limits.top -= shrink;
        // The lower minimum has to be set first, as the new height may lie below the old one.
        setSizeLimits(limits);
        setSize(size);
    }
    frame_->setSizeMode(int16_t(followed));
}

void GCommandEditor::close()
{
    // The panel is taken out while the dialog is still whole, so size and limits are back to those
    // without macros when the base class closes it.
    showMacros(false);
    UModalDialog::close();
}

UControl* GCommandEditor::getButton(int32_t tag) const
{
    switch (tag) {
    case kOkTag:
        return buttons_[0];
    case kTagResetAll:
        return buttons_[1];
    case kTagShowMacros:
        return buttons_[2];
    case kTagSearch:
        return buttons_[3];
    default:
        return nullptr;
    }
}

void GCommandEditor::runSearch()
{
    auto* search = new UCommandSearchDialog();
    search->runModal();
    auto* category = new CmString();
    auto* command = new CmString();
    // The strings are filled only when something was chosen; without a choice the view gets no
    // message and its selection stays.
    if (search->getSelection(category, command)) {
        auto* message = new FMessage("SelectCommand");
        message->setObject("Category", category, 2);
        message->setObject("Title", command, 2);
        view_->handleMessage(message);
        message->release();
    }
    category->release();
    command->release();
    // Released last because the selection is read from the dialog after its modal run has ended.
    search->release();
}

void GCommandEditor::update(CmObject* sender, int32_t hint)
{
    // A null sender also fails the cast and is left to the base class.
    const auto* value = dynamic_cast<const UValue*>(sender);
    if (!value) {
        UModalDialog::update(sender, hint);
        return;
    }
    switch (value->getTag()) {
    case kOkTag: {
        // The keys stay assigned for this session either way; the user learns that the file
        // was kept as it was, and why.
        std::string reason;
        if (!saveKeyCommands(*manager_, &reason)) {
            const std::string text =
                std::string(UTranslator::instance().translate("The key commands could not be saved, because:")) + "\n" +
                reason;
            showNoteAlert(text.c_str());
        }
        requestClose();
        return;
    }
    case kCancelTag:
        // Closes without writing the file.
        requestClose();
        return;
    case kTagResetAll:
        view_->resetAllKeys(true);
        return;
    case kTagShowMacros:
        showMacros(!areMacrosShown());
        return;
    case kTagSearch:
        runSearch();
        return;
    default:
        UModalDialog::update(sender, hint);
    }
}

void registerCommandEditorClass()
{
    registerClass<GCommandEditor>(UModalDialog::classRecord(), &createDefaultInstance<GCommandEditor>);
}

} // namespace lumetra
