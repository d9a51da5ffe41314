/*
 * Shows the stored offline edits of one audio clip as a table in a window of its own.
 * PEditHistoryListDef draws the rows and turns a click into a select action sent to the windows,
 * while PEditHistoryPanel owns the layout, holds the clip and answers its changes. The panel
 * depends on the clip and on its pool's tree, and all notifications, button presses included,
 * arrive in update. openFor is the entry point: it reuses the clip's open panel or makes one,
 * which builds and shows itself. The status pictures are shared by all panels and live from
 * startUp to shutDown.
 */
#include "audio/editing/openers/PEditHistoryPanel.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PAudioEditData.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/trees/GTree.h"
#include "model/PPool.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"

#include <cstdio>
#include <vector>

namespace lumetra {

namespace {

constexpr int32_t kCellInset = 3;
constexpr int32_t kHeaderHeight = 16;
constexpr int32_t kTableStyle = 0x10301b;
constexpr int32_t kLeftAligned = 1;
// The pictures' white is left out, so that a selected row's colour shows through.
constexpr int32_t kTransparentCopy = 3;
constexpr uint32_t kFollowSize = 0xF00;
constexpr uint32_t kKeepToBottom = 0x600;
constexpr uint32_t kPlaceRightBottom = 0xC00;

// Index 0 holds the picture for an entry that cannot be modified, index 1 the one for an entry
// that cannot be removed. Both are null outside the time between startUp and shutDown.
UBitmap* gPictures[2] = {nullptr, nullptr};

// A view may have no scheme; the shared standard one then supplies the metrics, so callers need no
// null check.
UScheme& schemeOf(const UView& view)
{
    static UScheme standard;
    UScheme* scheme = view.getScheme();
    return scheme ? *scheme : standard;
}

const char* kLockedText = "Stored edits of a clip cannot be changed or removed here.";

} // namespace

// --- PEditHistoryListDef ---------------------------------------------------------------------

PEditHistoryListDef::~PEditHistoryListDef() { endDrawing(); }

// Starts a drawing pass with a fresh iterator over the history. A pass still open is ended first,
// otherwise its iterator would leak.
void PEditHistoryListDef::beginDrawing()
{
    endDrawing();
    if (panel_ && panel_->getClip())
        rows_ = panel_->getClip()->getEditHistory().newIterator();
}

void PEditHistoryListDef::endDrawing()
{
    // Clearing the pointer matters beyond the delete: entryAt takes a non-null iterator as the
    // sign that a pass is running.
    delete rows_;
    rows_ = nullptr;
}

CmObject* PEditHistoryListDef::stepRow() { return rows_ ? rows_->next() : nullptr; }

// During a pass the row number is ignored, so stepRow has to be called once for each row in order.
// Outside a pass the entry is looked up by its number.
PAudioEditData* PEditHistoryListDef::entryAt(int32_t row)
{
    // Inside a pass the iterator stands on the row being drawn.
    if (rows_)
        return dynamic_cast<PAudioEditData*>(rows_->current());
    return panel_ ? panel_->getEntry(row) : nullptr;
}

bool PEditHistoryListDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    PAudioEditData* entry = entryAt(row);
    if (!port || !entry || !panel_)
        return true;
    URect r = cell;
    r.left += kCellInset;
    CmStr text;
    switch (column) {
    case 0: {
        char number[16];
        // Rows count from 0 but are shown from 1, so row 0 reads "1".
        std::snprintf(number, sizeof number, "%ld", long(row) + 1);
        text = number;
        break;
    }
    case 1:
        entry->getTitle(0, text);
        break;
    case 2:
        TTimeValue::frameText(entry->getPosition(), true, text);
        break;
    case 3:
        TTimeValue::frameText(entry->getRangeLength(false), false, text);
        break;
    case 4: {
        // An entry can only come from a panel that has a clip, so the clip needs no check here.
        PAudioClip* clip = panel_->getClip();
        // The position moves on only after a picture is drawn. An entry that can be modified but
        // not removed therefore shows its single picture at the left edge, with no gap.
        int32_t x = r.left;
        for (const auto& [shown, number] :
             {std::pair{!clip->canModifyEdit(entry), int32_t(PEditHistoryPanel::kNotModifiablePicture)},
              std::pair{!clip->canRemoveEdit(entry), int32_t(PEditHistoryPanel::kNotRemovablePicture)}}) {
            UBitmap* picture = shown ? PEditHistoryPanel::picture(number) : nullptr;
            if (!picture || picture->getWidth() <= 0)
                continue;
            // Centres the picture in the row: a 10 high picture in a 16 high cell starts 3 below
            // the cell's top.
            const int32_t top = cell.top + (cell.getHeight() - picture->getHeight()) / 2;
            port->drawBitmapAt(picture, UPoint(x, top), kTransparentCopy);
            x += picture->getWidth() + kCellInset;
        }
        return true;
    }
    default:
        return true;
    }
    port->drawTextInRect(text.text(), r, kLeftAligned, 0);
    return true;
}

// Nothing is edited in place; a click selects the entry's audio range elsewhere. Keyboard calls
// and double clicks are refused, so they send no select action.
bool PEditHistoryListDef::editCell(const URect&, int32_t, int32_t row, bool fromKeyboard)
{
    UController* controller = UController::getController();
    if (fromKeyboard || row < 0 || !panel_ || (controller && controller->isDoubleClick()))
        return false;
    PAudioEditData* entry = panel_->getEntry(row);
    if (!entry)
        return false;
    auto* action = new GAction("Edit", "Select");
    action->addIntAttribute("StartFrame", int32_t(entry->getPosition()));
    action->addIntAttribute("NumFrames", int32_t(entry->getRangeLength(true)));
    action->addAttribute("Clip", panel_->getClip(), true);
    FMessage message{PEditHistoryPanel::kActionMessage};
    message.setObject("Action", action, 1);
    // The message goes to all collected windows without looking for the one that shows the clip;
    // the Clip attribute tells a receiver which clip is meant.
    std::vector<UWindow*> windows;
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->collectWindows("UWindow", windows);
    for (UWindow* window : windows)
        window->handleMessage(&message);
    return true;
}

bool PEditHistoryListDef::selectRow(int32_t row)
{
    // The base class changes the selection first, so the panel is told when the new state already
    // holds.
    const bool result = UMatrixDef::selectRow(row);
    if (panel_)
        panel_->selectionChanged();
    return result;
}

bool PEditHistoryListDef::deselectRow(int32_t row)
{
    const bool result = UMatrixDef::deselectRow(row);
    if (panel_)
        panel_->selectionChanged();
    return result;
}

// --- PEditHistoryPanel ----------------------------------------------------------------------

// Told of every object that ends while the panel follows a pool: when the pool or its tree
// goes (its project closed with the panel open), the panel forgets both unread.
class PEditHistoryPanel::PoolWatch : public CmObjectEndWatch {
public:
    explicit PoolWatch(PEditHistoryPanel& panel) : panel_(panel) {}
    void objectEnded(const CmObject* object) override
    {
        // Only addresses are compared, because the object is already ending and must not be used.
        if (object && (object == panel_.pool_ || object == panel_.poolTree_)) {
            // Both pointers go even if just one of the objects ended. dropPool then finds nothing
            // to unsubscribe from and does not call into a tree that is gone.
            panel_.pool_ = nullptr;
            panel_.poolTree_ = nullptr;
        }
    }

private:
    PEditHistoryPanel& panel_;
};

// Can be called repeatedly: after the first call both pointers are null and there is no tree left
// to leave.
void PEditHistoryPanel::dropPool()
{
    if (pool_ && poolTree_)
        poolTree_->removeDependent(this);
    pool_ = nullptr;
    poolTree_ = nullptr;
}

PEditHistoryPanel::PEditHistoryPanel(PAudioClip* clip)
        : UDocWindow(URect(100, 100, 620, 400), kStyle, nullptr), clip_(clip)
{
    // Without a clip the window stays unbuilt and is not shown, which is why getEntry, update and
    // the destructor test for the clip.
    if (!clip_)
        return;
    // The panel keeps its own reference, so the clip outlives a removal from the pool for as long
    // as the window is open. The destructor gives it back.
    clip_->retain();
    clip_->addDependent(this);
    // A clip without a pool, or whose pool has no tree, is shown all the same; the panel then just
    // cannot notice the clip's removal.
    if (PPool* pool = clip_->getOwner(); pool && pool->getTree()) {
        pool_ = pool;
        poolTree_ = pool->getTree();
        poolTree_->addDependent(this);
        poolWatch_ = new PoolWatch(*this);
    }
    retitle();
    build();
    // Has to follow build, since it needs the table and the buttons.
    selectionChanged();
    UScheme& s = schemeOf(*this);
    const int32_t m0 = s.getMetric(SchemeMetric::kMargin), m1 = s.getMetric(SchemeMetric::kButtonHeight);
    // The smallest height leaves room for two button rows, four margins and the table header. With
    // a margin of 8 and a button height of 20 that is 40 + 32 + 16 = 88. The smallest width is
    // half the width at opening.
    setSizeLimits(URect(getWidth() / 2, 2 * m1 + 4 * m0 + kHeaderHeight, 50000, 50000));
    constrainToScreen();
    show();
}

PEditHistoryPanel::~PEditHistoryPanel()
{
    // The tree is left while the watch still exists, because the watch is what keeps the tree
    // pointer from outliving its object.
    dropPool();
    delete poolWatch_;
    if (clip_) {
        clip_->removeDependent(this);
        clip_->release();
    }
    // Makes the list own its entries just before emptying it, so that removeAll also disposes of
    // the commands made by addProcessEntry.
    processes_.setOwnershipMode(CmContainer::kModeOwned);
    processes_.removeAll();
}

void PEditHistoryPanel::retitle()
{
    const CmStr format(tr("Offline Process History for %s"));
    // The two characters of "%s" are replaced by the name, so both lengths plus one for the
    // terminator always suffice. For the untranslated format of 30 characters and the name "Kick"
    // the buffer has 35 bytes and 33 are used. A translation must keep exactly one "%s".
    std::vector<char> title(size_t(format.length()) + size_t(clip_->getName().length()) + 1);
    std::snprintf(title.data(), title.size(), format.text(), clip_->getName().text());
    setName(title.data());
}

void PEditHistoryPanel::build()
{
    UScheme& s = schemeOf(*this);
    const int32_t m0 = s.getMetric(SchemeMetric::kMargin), m1 = s.getMetric(SchemeMetric::kButtonHeight),
                  m2 = s.getMetric(SchemeMetric::kButtonWidth), m3 = s.getMetric(SchemeMetric::kDataFieldHeight);
    (void)m3;
    auto* columns = new UColumnList();
    columns->addColumn(25, "#", 0, 0);
    columns->addColumn(120, tr("Action"), 50, 0);
    columns->addColumn(80, tr("Start Position"), 50, 0);
    columns->addColumn(100, tr("Length"), 50, 0);
    columns->addColumn(50, tr("Status"), 30, 0);

    const int32_t width = getWidth(), height = getHeight();
    // The layout is worked out from the bottom: the Close row, above it the action row, and the
    // table takes the rest. With a height of 300, a margin of 8 and a button height of 20,
    // closeTop is 272, rowTop is 244 and the table ends at 236.
    const int32_t closeTop = height - m0 - m1;
    const int32_t rowTop = closeTop - m0 - m1;
    table_ = new UMatrixView(URect(m0, m0, width - m0, rowTop - m0), kTableStyle, new PEditHistoryListDef(this),
                             columns, kHeaderHeight);
    table_->setRowCount(clip_->getEditHistory().getCount());
    table_->setSizeMode(kFollowSize);
    addChild(table_);

    // Asks the scheme for a button and falls back to a plain UControl if it gives none or another
    // kind of view, which is then released. The owner and tag lead presses to update, where the
    // tag tells the buttons apart.
    auto makeButton = [&](const URect& at, const char* title, int32_t tag, uint32_t sizeMode) {
        UView* view = s.createControl(0, at, 0, nullptr, title);
        auto* control = dynamic_cast<UControl*>(view);
        if (!control) {
            if (view)
                view->release();
            control = new UControl(at, title, nullptr);
        }
        control->setSizeMode(sizeMode);
        control->setOwner(this, tag);
        addChild(control);
        return control;
    };
    int32_t x = m0;
    modify_ = makeButton(URect(x, rowTop, x + m2, rowTop + m1), tr("Modify"), kModifyTag, kKeepToBottom);
    x += m2 + m0;
    replace_ = makeButton(URect(x, rowTop, x + m2, rowTop + m1), tr("Replace by"), kReplaceTag, kKeepToBottom);
    x += m2 + m0;

    auto* menu = new UMenu(tr("Process"));
    const int32_t count = FComponentManager::countComponents("Audio Process");
    for (int32_t i = 0; i < count; ++i) {
        const char* name = FComponentManager::getComponentName("Audio Process", i);
        if (!name)
            continue;
        // The item's tag is its index in processes_, not the component number. If component 1 has
        // no name, component 2 gets tag 1, and tags stay equal to the menu positions. The menu
        // shows the translated name while the entry keeps the untranslated one for the lookup.
        menu->appendItem(tr(name), addProcessEntry("Process", name));
    }
    auto* options = new UOptionMenu(URect(x, rowTop, x + 2 * m2, rowTop + m1), 0, menu, tr("Process"), 0, true);
    menu->release(); // the option menu keeps its own
    options->setSizeMode(kKeepToBottom);
    addChild(options);
    // The chosen process is read from this value when an entry is to be replaced; it starts on the
    // first item.
    processChoice_ = options->getValue();
    if (processChoice_)
        processChoice_->setValue(0);
    x = options->getFrame().right + m0;
    remove_ = makeButton(URect(x, rowTop, x + m2, rowTop + m1), tr("Remove"), kRemoveTag, kKeepToBottom);
    for (UView* button : {modify_, replace_, remove_})
        button->setToolTip(tr(kLockedText));

    makeButton(URect(width - m0 - m2, closeTop, width - m0, closeTop + m1), tr("Close"), kCloseTag, kPlaceRightBottom);
}

int32_t PEditHistoryPanel::addProcessEntry(const char* kind, const char* name)
{
    // The count before adding is the index the new entry will have, so entries must not be removed
    // or reordered while the menu is in use.
    const int32_t tag = processes_.getCount();
    processes_.add(new PProcessingCommand(kind, name));
    return tag;
}

// Gives null for a row outside the history and for an object that is not a PAudioEditData, so
// callers can pass a row unchecked.
PAudioEditData* PEditHistoryPanel::getEntry(int32_t row) const
{
    if (!clip_ || row < 0 || row >= clip_->getEditHistory().getCount())
        return nullptr;
    return dynamic_cast<PAudioEditData*>(clip_->getEditHistory().at(row));
}

void PEditHistoryPanel::selectionChanged()
{
    if (!table_ || !modify_)
        return;
    // The clip keeps its stored edits as they are: modifying, replacing and removing an
    // entry change nothing, so the buttons are not offered (their tip says why).
    for (UView* button : {modify_, replace_, remove_})
        button->setEnabled(false);
}

// The row count is set before the redraw, so that the table does not ask for rows the history no
// longer has.
void PEditHistoryPanel::refreshRows()
{
    table_->setRowCount(clip_->getEditHistory().getCount());
    table_->invalidateAll();
    selectionChanged();
}

// Sorts notifications by sender: the clip, then the pool's tree, then the value of one of the
// controls. Senders it does not know go to the base class.
void PEditHistoryPanel::update(CmObject* sender, int32_t hint)
{
    if (!clip_) {
        UDocWindow::update(sender, hint);
        return;
    }
    if (sender == clip_) {
        const uint32_t flags = clip_->getChangeFlags();
        // The row count is compared as well as the flags, so an edit that was added or dropped
        // without either flag still refreshes the table.
        if ((flags & (PAudioClip::kClearedHistory | PAudioClip::kChangedAudioRange)) ||
            table_->getRowCount() != clip_->getEditHistory().getCount())
            refreshRows();
        if (flags & 0x2)
            retitle();
        return;
    }
    if (pool_ && sender == poolTree_) {
        // A change in the tree matters only if the clip is no longer in the pool. The panel stops
        // following the tree before closing, so later tree changes cannot start a second close.
        if (!pool_->findEntry(clip_)) {
            dropPool();
            close();
        }
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value) {
        UDocWindow::update(sender, hint);
        return;
    }
    const int32_t tag = value->getTag();
    if (tag == kCloseTag) {
        // Closing is posted as a message instead of done here, so the button is not destroyed
        // while its own notification is still being handled.
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(this, new FMessage("closeWindow"));
        return;
    }
    if (tag != kModifyTag && tag != kReplaceTag && tag != kRemoveTag)
        return;
    // The first selected row is the one acted on; without a selection the user gets a note and the
    // clip is not called.
    const int32_t row = table_->getFirstSelectedRow();
    if (row < 0) {
        showNoteAlert(tr("No action selected!"));
        return;
    }
    if (tag == kRemoveTag) {
        clip_->dropEdit(row);
    } else if (tag == kModifyTag) {
        clip_->changeEditTo(row, nullptr, nullptr);
    } else {
        const int32_t index = processChoice_ ? processChoice_->getValue() : 0;
        if (auto* process = dynamic_cast<PProcessingCommand*>(processes_.at(index)))
            clip_->changeEditTo(row, process->getCategory().text(), process->getName().text());
    }
}

PEditHistoryPanel* PEditHistoryPanel::findOpen(PAudioClip* clip)
{
    std::vector<UWindow*> windows;
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->collectWindows("PEditHistoryPanel", windows);
    for (UWindow* window : windows)
        if (auto* panel = dynamic_cast<PEditHistoryPanel*>(window); panel && panel->getClip() == clip)
            return panel;
    return nullptr;
}

// Gives a clip at most one panel, provided panels are opened through here. A new one needs no
// further call, since its constructor builds and shows it.
CmObject* PEditHistoryPanel::openFor(PAudioClip* clip)
{
    if (!clip)
        return nullptr;
    if (PEditHistoryPanel* open = findOpen(clip)) {
        open->bringToFront();
        return open;
    }
    return new PEditHistoryPanel(clip);
}

// A number other than kNotModifiablePicture gives the second picture. The result can be null,
// which drawCell tests for.
UBitmap* PEditHistoryPanel::picture(int32_t number) { return gPictures[number == kNotModifiablePicture ? 0 : 1]; }

bool PEditHistoryPanel::startUp()
{
    // Loads just what is missing, so a repeated start does not replace and leak a picture.
    if (!gPictures[0])
        gPictures[0] = new UBitmapResource(kNotModifiablePicture);
    if (!gPictures[1])
        gPictures[1] = new UBitmapResource(kNotRemovablePicture);
    return true;
}

bool PEditHistoryPanel::shutDown()
{
    for (UBitmap*& picture : gPictures) {
        if (picture)
            picture->release();
        // Reset so that picture() returns null after the release and a later startUp loads again.
        picture = nullptr;
    }
    return true;
}

void registerEditHistoryPanel()
{
    registerClass<PProcessingCommand>(CmObject::classRecord(), &createDefaultInstance<PProcessingCommand>);
    registerClass<PEditHistoryPanel>(UDocWindow::classRecord(), &createDefaultInstance<PEditHistoryPanel>);
    // The static hooks are created once, however often this function runs.
    static FInitializer start(&PEditHistoryPanel::startUp, "PEditHistoryPanel", nullptr, FHookScope::kProgram);
    static FTerminator stop(&PEditHistoryPanel::shutDown, "PEditHistoryPanel", FHookScope::kProgram);
    // Hands openFor to the clip class, so clips can produce their history window through a
    // function pointer without depending on this panel.
    PAudioClip::installHistoryWindowMaker(&PEditHistoryPanel::openFor);
}

} // namespace lumetra
