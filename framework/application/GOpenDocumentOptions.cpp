/*
 * Builds the start-up dialog, runs it and turns the answer into a posted message. The constructor
 * calls layOut(), which copies the recent documents into rows and creates the list and the
 * buttons. runDialog() then waits for a press, from a script or from the user; a press changes the
 * button's value, and the change comes back through update(), which posts the choice and lets
 * closeWith() record the tag. The destructor posts one more message, of type 2. A file-wide flag
 * spans the dialog's life and keeps run() from building a second one.
 */
#include "framework/application/GOpenDocumentOptions.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "framework/application/GRecentDocumentPaths.h"
#include "persistence/files/FPath.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <set>

namespace lumetra {

namespace {

// True from the constructor to the destructor, so it outlasts the closing of the window and falls
// only with the last reference.
bool dialogExists = false;
// Shared by every run until setScript() replaces it; an empty function leaves the answer to the
// user.
GOpenDocumentOptions::Script theScript;

// Presses a script may make before the dialog gives up waiting for one that closes it.
constexpr int32_t kMaxScriptedPresses = 64;

// The name is put in by plain replacement, so other percent signs in a translation stay ordinary
// text. For an application named "Demo" the title reads "Demo Open Document Options"; a
// translation without %s is used as it stands.
std::string titleText()
{
    UApplication* application = UApplication::getApplication();
    const char* name = application ? application->getAppName() : "";
    std::string format = tr("%s Open Document Options");
    const size_t at = format.find("%s");
    if (at != std::string::npos)
        format.replace(at, 2, name ? name : "");
    return format;
}

// The sizes used when there is no scheme; a null font makes layOut() skip the measuring of titles.
struct Metrics {
    int32_t margin = 8;
    int32_t buttonHeight = 20;
    int32_t buttonWidth = 70;
    int32_t rowHeight = 16;
    UFont* font = nullptr;
};

// The font is a pointer into the scheme, not a copy, so the result must not be kept longer than
// the scheme.
Metrics schemeMetrics(UScheme* scheme)
{
    Metrics m;
    if (!scheme)
        return m;
    m.margin = scheme->getMetric(0);
    m.buttonHeight = scheme->getMetric(1);
    m.buttonWidth = scheme->getMetric(2);
    m.rowHeight = scheme->getMetric(7);
    m.font = &scheme->getFont(0);
    return m;
}

} // namespace

GOpenDocumentOptions::GOpenDocumentOptions()
    : UModalDialog(URect(0, 0, kInitialWidth, kInitialHeight), kDialogStyle, titleText().c_str())
{
    dialogExists = true;
    layOut();
}

GOpenDocumentOptions::~GOpenDocumentOptions()
{
    // Posted whichever way the dialog ended, also after Cancel, for which update() posts nothing.
    if (FMessenger* messenger = FMessenger::getMessenger())
        if (UApplication* application = UApplication::getApplication()) {
            auto* message = new FMessage("StartupAction");
            message->setInt("Type", 2);
            messenger->post(application, message);
            messenger->skipNextDispatch();
        }
    // The button values name this dialog as their owner; they are detached first so that no later
    // change calls update() on a destroyed object.
    for (Button& button : buttons_)
        if (button.value)
            button.value->setOwner(nullptr, 0);
    dialogExists = false;
}

bool GOpenDocumentOptions::exists() { return dialogExists; }

void GOpenDocumentOptions::setScript(Script script) { theScript = std::move(script); }

void GOpenDocumentOptions::run()
{
    if (dialogExists)
        return;
    auto* dialog = new GOpenDocumentOptions();
    dialog->runDialog();
    dialog->release();
}

// Runs once, from the constructor: it appends to rows_ and buttons_ without clearing them.
void GOpenDocumentOptions::layOut()
{
    const Metrics metrics = schemeMetrics(getScheme());
    const int32_t m = metrics.margin;
    const int32_t h = metrics.buttonHeight;
    const char* openSelection = tr("Open Selection");
    const char* openOther = tr("Open Other...");
    const char* newProject = tr("New Project");
    int32_t w = metrics.buttonWidth;
    // The widest title plus 20 decides the width of all the buttons, but never below the scheme's
    // width: with a minimum of 70, a title 90 wide gives 110.
    if (metrics.font)
        for (const char* text : {openSelection, openOther, newProject})
            w = std::max(w, measureTextWidth(*metrics.font, text) + 20);

    // Full paths only when two entries would otherwise read the same.
    GRecentDocumentPaths& recent = GRecentDocumentPaths::instance();
    std::set<std::string> names;
    // insert() reports false for a name already seen. With /a/song and /b/song the second "song"
    // sets the flag, and then every row shows its full path, not only those two.
    for (int32_t i = 0; i < recent.count(); ++i)
        if (!names.insert(recent.at(i)->getName()).second)
            fullPaths_ = true;
    for (int32_t i = 0; i < recent.count(); ++i) {
        FNPath* path = recent.at(i);
        CmStr full;
        // An entry whose full path cannot be had still gets a row, with its name. No entry may be
        // skipped, because update() uses the row number as the index in the recent list.
        if (fullPaths_ && path->getFullPath(full))
            rows_.emplace_back(full.text());
        else
            rows_.emplace_back(path->getName());
    }

    // With the fallback sizes (margin 8, button 70 by 20) the list spans 8 to 314 across and 8 to
    // 164 down; the buttons begin at 322, one margin further right.
    listFrame_ = URect(m, m, kInitialWidth - 2 * m - w, kInitialHeight - 2 * m - h);
    list_ = new UStringList(listFrame_, int32_t(kListStyle), nullptr);
    for (const std::string& row : rows_)
        list_->addItem(row.c_str());
    list_->setSizeMode(kListSizeMode);
    addChild(list_);
    if (!rows_.empty())
        list_->selectRow(0);

    const int32_t right = kInitialWidth - m - w;
    addButton(kTagOpenSelection, openSelection, URect(right, m, right + w, m + h), kTopButtonSizeMode);
    addButton(kTagOpenOther, openOther, URect(right, 2 * m + h, right + w, 2 * m + 2 * h), kTopButtonSizeMode);
    addButton(kTagNewProject, newProject, URect(right, 3 * m + 2 * h, right + w, 3 * m + 3 * h), kTopButtonSizeMode);
    addButton(kTagCancel, tr("Cancel"), URect(right, kInitialHeight - m - h, right + w, kInitialHeight - m),
              kBottomButtonSizeMode);
    // Without recent documents there is nothing to select, so Return goes to New Project. front()
    // is Open Selection because that button is added first. The record's flag and the control are
    // both switched off: press() looks at the flag, the user meets the control.
    if (rows_.empty()) {
        buttons_.front().enabled = false;
        buttons_.front().control->setEnabled(false);
        defaultButton_ = kTagNewProject;
    }
    for (const Button& button : buttons_)
        if (button.tag == defaultButton_)
            setDefaultButton(button.control);
    addHelpButton(getHelpTopic());

    // Tall enough for the whole recent list: a limit of 10 with the fallback sizes gives 11 * 16 +
    // 20 + 24 = 220.
    const int32_t maxHeight = (recent.getLimit() + 1) * metrics.rowHeight + h + 3 * m;
    setSizeLimits(URect(3 * m + w + 120, 150, fullPaths_ ? 800 : 500, maxHeight));
}

void GOpenDocumentOptions::addButton(int32_t tag, const char* title, const URect& frame, int16_t sizeMode)
{
    Button button;
    button.tag = tag;
    button.title = title ? title : "";
    button.frame = frame;
    button.sizeMode = sizeMode;
    auto* control = new UTextButton(frame, 0, nullptr, button.title.c_str());
    control->setSizeMode(sizeMode);
    // The list keeps the focus, so that Return always reaches the default button.
    control->setWantsFocus(false);
    // The tag given here is what update() later reads from the value to tell the buttons apart.
    control->setOwner(this, tag);
    addChild(control);
    button.control = control;
    button.value = control->getValue();
    buttons_.push_back(std::move(button));
}

// The pointer leads into buttons_, so it would not survive the adding of another button; null for
// an unknown tag.
const GOpenDocumentOptions::Button* GOpenDocumentOptions::findButton(int32_t tag) const
{
    for (const Button& button : buttons_)
        if (button.tag == tag)
            return &button;
    return nullptr;
}

int32_t GOpenDocumentOptions::getSelectedRow() const
{
    // A row outside rows_ counts as no selection, so callers need to test only for -1.
    const int32_t row = list_ ? list_->getFirstSelectedRow() : -1;
    return row >= 0 && row < int32_t(rows_.size()) ? row : -1;
}

void GOpenDocumentOptions::selectRow(int32_t row)
{
    if (!list_)
        return;
    list_->deselectAll();
    if (row >= 0 && row < int32_t(rows_.size()))
        list_->selectRow(row);
}

void GOpenDocumentOptions::press(int32_t tag)
{
    const Button* button = findButton(tag);
    // The value is flipped between 0 and 1, so each press is a real change whatever the value was
    // before.
    if (button && button->enabled)
        button->value->changeValue(button->value->getValue() ? 0 : 1);
}

bool GOpenDocumentOptions::show()
{
    const bool shown = UWindow::show();
    if (shown)
        if (UController* controller = UController::getController())
            controller->moveFocus(true, false);
    return shown;
}

int32_t GOpenDocumentOptions::runDialog()
{
    closing_ = false;
    closingTag_ = 0;
    if (theScript) {
        // Each answer counts as a press, even a tag that is unknown or disabled and so does
        // nothing. The limit ends a script that never closes the dialog.
        for (int32_t presses = 0; !closing_ && presses < kMaxScriptedPresses; ++presses)
            press(theScript(*this));
    } else if (UController::getController()) {
        UModalDialog::runModal();
    }
    // Reached without a closing tag when there is no window controller, when the script used up
    // its presses, or when the modal run ended by itself; all of these count as Cancel.
    if (!closing_)
        closeWith(kTagCancel);
    return closingTag_;
}

bool GOpenDocumentOptions::runModal()
{
    // True says only that the dialog ran; the choice is in getClosingTag().
    runDialog();
    return true;
}

void GOpenDocumentOptions::close()
{
    // A tag already recorded by closeWith() is kept, so a later close() does not turn a choice
    // into Cancel.
    if (!closing_) {
        closing_ = true;
        closingTag_ = kTagCancel;
    }
    UModalDialog::close();
}

void GOpenDocumentOptions::update(CmObject* sender, int32_t hint)
{
    if (hint != UValue::kHintChanged || !sender || !sender->isA("UValue"))
        return;
    const int32_t tag = static_cast<UValue*>(sender)->getTag();
    // Return in the list reaches the dialog as tag 1: it presses the default button.
    const bool fromButton = std::any_of(buttons_.begin(), buttons_.end(),
                                        [&](const Button& button) { return button.value == sender; });
    // This happens only with an empty list, when New Project is the default. The press comes back
    // here with the button's own value as sender, so it passes this test and is handled below.
    if (!fromButton && tag == kTagOpenSelection && defaultButton_ != kTagOpenSelection) {
        press(defaultButton_);
        return;
    }
    FMessage* message = nullptr;
    switch (tag) {
    case kTagOpenSelection: {
        const int32_t selected = getSelectedRow();
        FNPath* entry = selected >= 0 ? GRecentDocumentPaths::instance().at(selected) : nullptr;
        if (!entry)
            return; // nothing chosen: the dialog stays
        message = new FMessage("StartupAction");
        message->setInt("Type", 1);
        // The message carries a clone, so it does not depend on the list's entry, which may be
        // dropped before the message is handled.
        message->setObject("Path", entry->clone(), 1);
        break;
    }
    // Type 1 as for a selection, but without a "Path": that absence is what sets the two apart.
    case kTagOpenOther:
        message = new FMessage("StartupAction");
        message->setInt("Type", 1);
        break;
    case kTagNewProject:
        message = new FMessage("StartupAction");
        message->setInt("Type", 0);
        break;
    case kTagCancel:
        break;
    default:
        return;
    }
    if (message) {
        FMessenger* messenger = FMessenger::getMessenger();
        UApplication* application = UApplication::getApplication();
        // A posted message is handed over to the messenger; one that cannot be posted is still
        // ours and is released. Posting comes before closing, so the choice goes ahead of the
        // destructor's type 2 message.
        if (messenger && application) {
            messenger->post(application, message);
            messenger->skipNextDispatch();
        } else {
            message->release();
        }
    }
    closeWith(tag);
}

void GOpenDocumentOptions::closeWith(int32_t tag)
{
    closing_ = true;
    closingTag_ = tag;
    // Calls the base directly, since the tag is already set and the override has nothing to add.
    UModalDialog::close();
}

void registerOpenDocumentOptionsClass()
{
    registerClass<GOpenDocumentOptions>(UModalDialog::classRecord(), &createDefaultInstance<GOpenDocumentOptions>);
}

} // namespace lumetra
