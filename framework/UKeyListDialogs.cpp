#include "framework/UKeyListDialogs.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"

#include <cstring>
#include <string>

namespace lumetra {

namespace {

constexpr int32_t kLeftAligned = 1;
constexpr int32_t kTextInset = 3;
constexpr int16_t kFollowAllEdges = 0xF00;
constexpr int32_t kHeaderHeight = 16;

int32_t metric(UScheme* scheme, int32_t n)
{
    if (scheme)
        return scheme->getMetric(n);
    UScheme standard;
    return standard.getMetric(n);
}

// A copy of the stored column layout; null when the settings hold none.
UColumnList* storedColumns()
{
    auto* stored = dynamic_cast<UColumnList*>(
        FDefaultPool::getObject(kKeyListSection, kKeyListColumns, "UColumnList", 0));
    return stored ? static_cast<UColumnList*>(stored->clone()) : nullptr;
}

void placeTable(UMatrixView* view, UScheme* scheme)
{
    view->setRowHeight(metric(scheme, SchemeMetric::kListRowHeight));
    view->setScrollUnits(1, view->getRowHeight());
    view->setSizeMode(kFollowAllEdges);
}

UTranslatedString kSearchTitle{"Search Key Command"};

} // namespace

// --- UKeyListDef -------------------------------------------------------------------------------

UKeyListDef::~UKeyListDef() { endRows(); }

GKeyCommand* UKeyListDef::recordAt(int32_t row) const
{
    if (!records_ || row < 0 || row >= records_->getCount())
        return nullptr;
    accesses_ += row + 1;
    return dynamic_cast<GKeyCommand*>(records_->at(row));
}

void UKeyListDef::beginRows()
{
    endRows();
    if (!records_)
        return;
    rows_ = records_->newIterator();
    rows_->first();
    rowsAt_ = 0;
    ++accesses_;
}

void UKeyListDef::nextRow()
{
    if (!rows_)
        return;
    rows_->next();
    ++rowsAt_;
    ++accesses_;
}

void UKeyListDef::endRows()
{
    delete rows_;
    rows_ = nullptr;
    rowsAt_ = -1;
}

GKeyCommand* UKeyListDef::currentRecord(int32_t row)
{
    // The iterator answers for the row it stands on; any other row is looked up.
    if (rows_ && rowsAt_ == row)
        return rows_->isDone() ? nullptr : dynamic_cast<GKeyCommand*>(rows_->current());
    return recordAt(row);
}

bool UKeyListDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    GKeyCommand* record = currentRecord(row);
    if (!record)
        return false;
    if (!port)
        return true;
    URect r = cell;
    r.left += kTextInset;
    switch (column) {
    case 0: {
        const std::string text = record->getKey().getText(true);
        port->drawTextInRect(text.c_str(), r, kLeftAligned, 0);
        break;
    }
    case 1:
        port->drawTextInRect(record->getCategory().text(), r, kLeftAligned, 0);
        break;
    case 2:
        port->drawTextInRect(record->getCommand().text(), r, kLeftAligned, 0);
        break;
    default:
        break;
    }
    return true;
}

const char* UKeyListDef::getRowText(int32_t row)
{
    GKeyCommand* record = recordAt(row);
    return record ? record->getCommand().text() : nullptr;
}

// --- UMatrixKeyView ----------------------------------------------------------------------------

UMatrixKeyView::UMatrixKeyView(const URect& frame, int32_t style, UKeyListDef* definition, UColumnList* columns,
                               CmLinkedList* records)
    : UMatrixView(frame, style, definition, columns, kHeaderHeight), records_(records)
{
}

bool UMatrixKeyView::onKeyDown(const UKeyCode& key)
{
    if (records_) {
        const int32_t pressed = lowerCaseKey(key).toInt();
        int32_t row = 0;
        CmIterator* it = records_->newIterator();
        for (it->first(); !it->isDone(); it->next(), ++row) {
            auto* record = dynamic_cast<GKeyCommand*>(it->current());
            if (record && lowerCaseKey(record->getKey()).toInt() == pressed) {
                delete it;
                deselectAll();
                scrollToCell(0, row);
                selectRow(row);
                return true;
            }
        }
        delete it;
    }
    return UMatrixView::onKeyDown(key);
}

// --- UListKeyDialog ----------------------------------------------------------------------------

UListKeyDialog::UListKeyDialog(const URect& frame, uint32_t style, const char* title, CmLinkedList* records)
    : UModalDialog(frame, style | kStyleAdded, title)
{
    UScheme* scheme = getScheme();
    const int32_t m0 = metric(scheme, SchemeMetric::kMargin);
    const int32_t m1 = metric(scheme, SchemeMetric::kButtonHeight);
    const int32_t m2 = metric(scheme, SchemeMetric::kButtonWidth);
    URect content(0, 0, getWidth(), getHeight() - m1 - m0);
    content.inset(m0, m0);
    if (UColumnList* columns = storedColumns()) {
        view_ = new UMatrixKeyView(content, kMatrixStyle, new UKeyListDef(records), columns, records);
        placeTable(view_, scheme);
        view_->setRowCount(records ? records->getCount() : 0);
        addChild(view_);
        setFocusView(view_);
    }
    addHelpButton("keycommands");
    addOkCancelButtons(0, kCancelTag);
    setSizeLimits(URect(2 * m2 + 3 * m0, 80, 5000, 5000));
}

UListKeyDialog::~UListKeyDialog()
{
    if (view_ && view_->getColumnList())
        FDefaultPool::setObject(kKeyListSection, kKeyListColumns, view_->getColumnList()->clone(), 0);
}

void UListKeyDialog::update(CmObject* sender, int32_t hint)
{
    const auto* value = dynamic_cast<const UValue*>(sender);
    if (value && (value->getTag() == 0 || value->getTag() == kCancelTag)) {
        close();
        return;
    }
    UModalDialog::update(sender, hint);
}

// --- UCommandSearchDialog ----------------------------------------------------------------------

UCommandSearchDialog::UCommandSearchDialog()
    : UModalDialog(URect(0, 0, 300, 400), kStyle, kSearchTitle.getText()), text_(new UStringValue())
{
    results_.setOwnershipMode(CmContainer::kModeOwned);
    UScheme* scheme = getScheme();
    const int32_t m0 = metric(scheme, SchemeMetric::kMargin);
    const int32_t m1 = metric(scheme, SchemeMetric::kButtonHeight);
    auto* edit = new UTextEdit(URect(m0, m0, m0 + 200, m0 + 20), UTextDisplay::kFramed, text_, "Search", 2);
    addChild(edit);
    setFocusView(edit);
    if (UColumnList* columns = storedColumns()) {
        URect below(m0, m0 + 20 + m0, getWidth() - m0, getHeight() - m1 - 2 * m0);
        view_ = new UMatrixView(below, UListKeyDialog::kMatrixStyle, new UKeyListDef(&results_), columns,
                                kHeaderHeight);
        placeTable(view_, scheme);
        addChild(view_);
        addOkCancelButtons(kOkTag, kCancelTag);
        addHelpButton("Search Key Commands");
        setSizeLimits(URect(300, 100, 5000, 5000));
        text_->setOwner(this, 0);
    }
}

UCommandSearchDialog::~UCommandSearchDialog()
{
    text_->setOwner(nullptr, 0);
    text_->release();
}

void UCommandSearchDialog::update(CmObject* sender, int32_t hint)
{
    if (sender == text_) {
        search(text_);
        return;
    }
    const auto* value = dynamic_cast<const UValue*>(sender);
    if (value && (value->getTag() == kOkTag || value->getTag() == kCancelTag)) {
        close();
        return;
    }
    UModalDialog::update(sender, hint);
}

void UCommandSearchDialog::collect(GCommandManager& manager, const char* text, CmLinkedList& results)
{
    const int32_t length = text ? int32_t(std::strlen(text)) : 0;
    if (length == 0)
        return;
    for (int32_t c = 0; c < manager.countCategories(); ++c) {
        GCommandCategory* category = manager.getCategoryAt(c);
        for (GCommand* command : category->getCommands()) {
            const char* shown = command->getDisplayName().text();
            if (compareIgnoreCaseN(shown, text, length) != 0)
                continue;
            std::vector<GKeyCommand*> list;
            manager.collectAssignments(category->getName().text(), command->getName().text(), list);
            auto* record =
                new GKeyCommand(tr(category->getName().text()), shown, list.empty() ? UKeyCode() : list.front()->getKey());
            results.add(record);
            if (results.getOwnershipMode() == CmContainer::kModeShared)
                record->release();
        }
    }
}

void UCommandSearchDialog::search(UStringValue* text)
{
    results_.removeAll();
    collect(GCommandManager::instance(), text ? text->getText().text() : nullptr, results_);
    if (view_) {
        view_->setRowCount(results_.getCount());
        view_->redraw();
    }
}

bool UCommandSearchDialog::getSelection(CmString* category, CmString* command) const
{
    if (!view_)
        return false;
    const int32_t row = view_->getFirstSelectedRow();
    if (row < 0 || row >= results_.getCount())
        return false;
    auto* record = dynamic_cast<GKeyCommand*>(results_.at(row));
    if (!record)
        return false;
    if (category)
        category->getStr() = record->getCategory();
    if (command)
        command->getStr() = record->getCommand();
    return true;
}

// --- Start-up ----------------------------------------------------------------------------------

void fillDefaultKeyListColumns()
{
    FDefaults* section = FDefaultPool::getSection(kKeyListSection, 0, true);
    if (!section || !section->isEmpty())
        return;
    auto* columns = new UColumnList(7);
    columns->addColumn(100, "Keys", 50, 0);
    columns->addColumn(100, "Categories", 50, 0);
    columns->addColumn(150, "Commands", 50, 0);
    section->setObject(kKeyListColumns, columns);
}

namespace {
bool startKeyListDialog()
{
    fillDefaultKeyListColumns();
    return true;
}
} // namespace

void registerKeyListDialogs()
{
    static FInitializer hook(&startKeyListDialog, "UListKeyDialog");
    (void)hook;
    registerClass<UMatrixKeyView>(UMatrixView::classRecord(), &createDefaultInstance<UMatrixKeyView>);
    registerClass<UListKeyDialog>(UModalDialog::classRecord(), &createDefaultInstance<UListKeyDialog>);
    registerClass<UCommandSearchDialog>(UModalDialog::classRecord(), &createDefaultInstance<UCommandSearchDialog>);
}

} // namespace lumetra
