#include "ui/controls/UWindowManagerPanel.h"

#include <cstdio>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {

UTranslatedString kTitle{"Organize Layouts"};
UTranslatedString kNameColumn{"Layout Name"};
UTranslatedString kKeepOpenText{"Keep window open"};
UTranslatedString kOk{"OK"};
UTranslatedString kRemove{"Remove"};
UTranslatedString kActivate{"Activate"};
UTranslatedString kNew{"New"};

constexpr int32_t kLeftAligned = 1;
constexpr int32_t kRightAligned = 2;
constexpr int32_t kCellInset = 3;
constexpr int32_t kHeaderHeight = 16;
constexpr uint32_t kAttachAll = 0xF00;

UScheme& schemeOf(const UView& view)
{
    static UScheme standard;
    UScheme* scheme = view.getScheme();
    return scheme ? *scheme : standard;
}

UWindowManager* manager() { return UWindowManager::getInstance(); }

} // namespace

// --- ULayoutListDef -----------------------------------------------------------------------

bool ULayoutListDef::keepsOpen() const { return keepOpen_ && keepOpen_->getValue() == 1; }

void ULayoutListDef::closePanel()
{
    if (panel_)
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(panel_, new FMessage("closeWindow"));
}

void ULayoutListDef::update(CmObject* sender, int32_t hint)
{
    if (sender && sender->isA("UStringValue")) {
        auto* value = static_cast<UValue*>(sender);
        if (value->getTag() >= kNameTag)
            manager()->renameLayout(value->getTag() - kNameTag, static_cast<UStringValue*>(value)->getText().text());
        return;
    }
    UMatrixDef::update(sender, hint);
}

bool ULayoutListDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    if (!port)
        return true;
    URect r = cell;
    if (column == 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%ld", long(row) + 1);
        r.right -= kCellInset;
        port->drawTextInRect(number, r, kRightAligned, 0);
    } else {
        r.left += kCellInset;
        port->drawTextInRect(manager()->getLayoutName(row), r, kLeftAligned, 0);
    }
    return true;
}

bool ULayoutListDef::editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard)
{
    if (row < 0)
        return false;
    URect r = cell;
    r.left += kCellInset;
    UController* controller = UController::getController();
    const bool twice = !fromKeyboard && controller && controller->isDoubleClick();
    if (column == 1 && (fromKeyboard || twice))
        editName(r, row);
    else if (column == 0 && twice)
        activateRow(row);
    return true;
}

bool ULayoutListDef::handleKey(const UKeyCode& key)
{
    if (key.virtualKey == UKeyCode::kReturn || key.virtualKey == UKeyCode::kEnter) {
        if (view_) {
            const int32_t row = view_->getFirstSelectedRow();
            if (row >= 0)
                activateRow(row);
        }
        return true;
    }
    if (key.virtualKey == UKeyCode::kEscape) {
        if (keepsOpen()) {
            if (UController* controller = UController::getController())
                if (UDesktop* desktop = controller->getDesktop())
                    controller->focusWindow(desktop->getFrontDocumentWindow());
        } else {
            closePanel();
        }
    }
    return false;
}

const char* ULayoutListDef::getRowText(int32_t row) { return manager()->getLayoutName(row); }

void ULayoutListDef::activateRow(int32_t row)
{
    manager()->activateLayout(row);
    if (!keepsOpen()) {
        closePanel();
        return;
    }
    UDesktop* desktop = UDesktop::getDesktop();
    if (UWindow* front = desktop ? desktop->getFrontDocumentWindow() : nullptr) {
        front->setUpdateDeferred(false);
        front->handleUpdateEvent();
    }
    if (panel_)
        panel_->bringToFront();
}

void ULayoutListDef::editName(const URect& cell, int32_t row)
{
    if (!view_)
        return;
    auto* edit = new UTextEdit(cell, 0, manager()->getLayoutName(row), nullptr, 0);
    UScheme& scheme = schemeOf(*view_);
    edit->setFont(scheme.getFont(9));
    edit->setTextBrush(scheme.getBrush(24));
    edit->setAlignment(UTextDisplay::kAlignLeft);
    edit->setOwner(this, kNameTag + row);
    view_->setCellEditor(edit);
}

// --- UWindowManagerPanel ------------------------------------------------------------------

UWindowManagerPanel::UWindowManagerPanel() : UPanel(URect(100, 100, 400, 400), kStyle, kTitle.getText())
{
    UScheme& s = schemeOf(*this);
    const int32_t m0 = s.getMetric(SchemeMetric::kMargin), m1 = s.getMetric(SchemeMetric::kButtonHeight),
                  m2 = s.getMetric(SchemeMetric::kButtonWidth), m6 = s.getMetric(SchemeMetric::kScrollBarWidth),
                  m9 = s.getMetric(SchemeMetric::kCheckBoxHeight);
    const bool growBox = getStyle() & kStyleGrowBox;

    auto* columns = new UColumnList();
    columns->addColumn(25, "#", 15, 0);
    columns->addColumn(140, kNameColumn.getText(), 50, 0);
    URect listRect(m0, m0, m0 + columns->getTotalWidth() + m6 + 4, getHeight() - 3 * m0 - m9 - m1);
    setSize(UPoint(2 * m0 + listRect.getWidth(), getHeight()));

    definition_ = new ULayoutListDef();
    definition_->setPanel(this);
    list_ = new UMatrixView(listRect, kListStyle, definition_, columns, kHeaderHeight);
    list_->setRowCount(manager()->getLayoutCount());
    if (const int32_t active = manager()->getActiveLayoutIndex(); active >= 0)
        list_->selectRow(active);
    addChild(list_);

    keepOpen_ = new UIntValue(0, 1);
    int32_t stored = 0;
    if (FDefaultPool::lookupInt(kSettingsSection, kKeepOpenKey, stored))
        keepOpen_->setValue(stored ? 1 : 0);
    const int32_t boxTop = listRect.bottom + m0;
    auto* box = new UCheckBox(URect(listRect.left, boxTop, listRect.right, boxTop + m9), keepOpen_,
                              kKeepOpenText.getText());
    box->setSizeMode(kAttachBottom);
    addChild(box);
    definition_->setKeepOpenValue(keepOpen_);

    const int32_t top = boxTop + m9 + m0;
    int32_t right = getWidth() - m0 - (growBox ? m6 : 0);
    int32_t buttons = 0;
    struct Button {
        UTranslatedString* title;
        int32_t tag;
    };
    for (const Button& b : {Button{&kOk, kOkTag}, Button{&kRemove, kRemoveTag}, Button{&kActivate, kActivateTag},
                            Button{&kNew, kNewTag}}) {
        const URect at(right - m2, top, right, top + m1);
        UView* view = s.createControl(0, at, 0, nullptr, b.title->getText());
        auto* control = dynamic_cast<UControl*>(view);
        if (!control) {
            if (view)
                view->release();
            control = new UControl(at, b.title->getText(), nullptr);
        }
        if (auto* button = dynamic_cast<UTextButton*>(control))
            button->sizeToChildren(0, 0);
        control->setSizeMode(kAttachRight | kAttachBottom);
        control->setOwner(this, b.tag);
        addChild(control);
        buttons += m0 + control->getWidth();
        right = control->getFrame().left - m0;
    }
    list_->setSizeMode(kAttachAll);

    const int32_t minWidth = m0 + (growBox ? m6 : 0) + buttons;
    setSizeLimits(URect(minWidth, 4 * m1, 5000, 5000));
    if (getWidth() < minWidth)
        setSize(UPoint(minWidth, getHeight()));
    manager()->addDependent(this);
}

UWindowManagerPanel::~UWindowManagerPanel()
{
    FDefaultPool::setInt(kSettingsSection, kKeepOpenKey, keepOpen_->getValue() ? 1 : 0);
    if (UWindowManager* m = UWindowManager::findInstance())
        m->removeDependent(this);
    keepOpen_->release();
}

// The button that asked is still tracking the click: the panel closes from the idle loop.
void UWindowManagerPanel::closeLater()
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->post(this, new FMessage("closeWindow"));
}

void UWindowManagerPanel::update(CmObject* sender, int32_t hint)
{
    if (sender && sender->isA("UWindowManager")) {
        // A manager that goes has dropped its dependents already.
        if (hint == UWindowManager::kDestroyedHint)
            return;
        auto* m = static_cast<UWindowManager*>(sender);
        if (list_->getRowCount() == m->getLayoutCount()) {
            list_->invalidateAll();
        } else {
            list_->setRowCount(m->getLayoutCount());
            list_->deselectAll();
        }
        handleUpdateEvent();
        return;
    }
    if (!sender || !sender->isA("UValue")) {
        UPanel::update(sender, hint);
        return;
    }
    UWindowManager* m = manager();
    switch (static_cast<UValue*>(sender)->getTag()) {
    case kActivateTag: {
        const int32_t row = list_->getFirstSelectedRow();
        if (row >= 0)
            m->activateLayout(row);
        if (keepOpen_->getValue() == 0)
            closeLater();
        break;
    }
    case kOkTag:
        m->updateLayoutMenus();
        closeLater();
        break;
    case kRemoveTag: {
        // Taken first: each removal tells this panel, which empties the selection.
        std::vector<int32_t> rows;
        for (int32_t row = list_->getRowCount() - 1; row >= 0; --row)
            if (list_->isRowSelected(row))
                rows.push_back(row);
        for (int32_t row : rows)
            m->removeLayout(row);
        list_->setRowCount(m->getLayoutCount());
        list_->deselectAll();
        break;
    }
    case kNewTag: {
        const int32_t index = m->newLayout(false);
        if (index < 0)
            break;
        list_->scrollToCell(1, index);
        list_->deselectAll();
        list_->selectRow(index);
        URect cell;
        if (list_->getCellRect(1, index, cell))
            definition_->editName(cell, index);
        break;
    }
    default:
        break;
    }
}

void registerWindowManagerPanel()
{
    registerClass<ULayoutListDef>(UMatrixDef::classRecord(), &createDefaultInstance<ULayoutListDef>);
    registerClass<UWindowManagerPanel>(UPanel::classRecord(), &createDefaultInstance<UWindowManagerPanel>);
    UWindowManager::Hooks hooks = UWindowManager::getHooks();
    hooks.createOrganizer = []() -> UWindow* { return new UWindowManagerPanel(); };
    UWindowManager::setHooks(hooks);
}

} // namespace lumetra
