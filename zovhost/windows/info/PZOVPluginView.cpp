/*
 * Lists the plug-ins the manager knows in a sorted table and lets the user switch them on or off,
 * see where they are loaded and refresh their information. The view owns one row list for its
 * whole life and refills it in place, because the table's definition keeps a bare pointer to it.
 * Rows are snapshots taken by rebuildList, while the check box and the uses menu ask the manager
 * afresh. The column layout comes from the settings, so the start-up hook has to run before the
 * first view is built.
 */
#include "zovhost/windows/info/PZOVPluginView.h"

#include <cstdio>
#include <cstring>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "platform/dialogs/Progress.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// Indexed by category number, 0 to 11; categoryText checks the range against the size of this
// array.
UTranslatedString tCategories[] = {{"-"},           {"Effect"},          {"Synth"},  {"Analysis"},
                                   {"Mastering"},   {"Spacializer"},     {"RoomFx"}, {"SurroundFx"},
                                   {"Restoration"}, {"Offline Process"}, {"?"},      {"Generator"}};
UTranslatedString tUnknown = {"?"};
UTranslatedString tInstrumentUse = {"ZOV Instrument, Slot %d"};
UTranslatedString tSendUse = {"ZOV Send Effect, Slot %d"};
UTranslatedString tMasterUse = {"ZOV Master Effect, Slot %d"};
UTranslatedString tInsertUse = {"Insert Effect Channel \"%s\" - Slot %d"};
UTranslatedString tUpdate = {"Update"};
UTranslatedString tUpdateTitle = {"Update all ZOV Plug-in Information"};
UTranslatedString tUpdateText = {"Check all ZOV Plug-ins..."};

// The fill of categories 1 to 7.
constexpr int32_t kCategoryColours[] = {-1, 1, 19, 25, 13, 16, 4, 7};

struct ColumnSpec {
    const char* title;
    int32_t width;
    int32_t minWidth;
    int32_t options;
};
// The position here is the column number that drawCell, cellText and editCell receive, so the
// order has to match PZOVPluginListDef::Column. The table is read only while the stored section is
// empty; a change here does not reach a layout already stored.
constexpr ColumnSpec kColumns[] = {
    {"", 17, 17, 1},
    {"", 20, 20, 1},
    {"Name", 120, 40, 0},
    {"Nb I/O", 40, 35, 0},
    {"Category", 70, 40, 0},
    {"Vendor", 70, 40, 0},
    {"ZOV Version", 45, 40, 0},
    {"Delay (sample)", 45, 40, 0},
    {"Nb Params", 60, 40, 0},
    {"Nb Programs", 60, 40, 0},
    {"Modified", 90, 40, 0},
    {"Folder", 250, 40, 0},
};

// The fallback lets the view be laid out when no scheme is current.
int32_t metric(int32_t n, int32_t fallback)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    return scheme ? scheme->getMetric(n) : fallback;
}

// Null gives false, so collectUses can pass an empty slot straight in.
bool isListedModule(const ANEffect* effect)
{
    return effect && (uint32_t(effect->pluginKind) == kFxKindFolder || uint32_t(effect->pluginKind) == kFxKindShell);
}

// With a text, the format must take a string and then a number; without one, just a number.
// Channel "Piano" and number 2 give: Insert Effect Channel "Piano" - Slot 2. A null list means the
// caller wants only the count. The new string is left to the list, which therefore has to own its
// items.
void describe(CmContainer* descriptions, const char* format, int32_t number, const char* text = nullptr)
{
    if (!descriptions)
        return;
    char line[512];
    if (text)
        std::snprintf(line, sizeof line, format, text, number);
    else
        std::snprintf(line, sizeof line, format, number);
    descriptions->add(new CmString(line));
}

// The manager's rescan reports into the view's own display, which has no abort
// button.
class ForwardedProgress : public dialogs::ProgressBackend {
public:
    explicit ForwardedProgress(dialogs::ProgressBackend& outer) : outer_(outer) {}
    // Begin and end are swallowed because PZOVPluginView::update opens the outer display before
    // the rescan and closes it only after the rows are rebuilt.
    void begin(const dialogs::ProgressRequest&) override {}
    void setText(std::string_view text) override { outer_.setText(text); }
    void setFraction(double fraction) override { outer_.setFraction(fraction); }
    void setStepText(std::string_view) override {}
    void setStepFraction(double) override {}
    bool aborted() const override { return false; }
    void end() override {}

private:
    dialogs::ProgressBackend& outer_;
};

} // namespace

// --- PInfoPlug ----------------------------------------------------------------------------------

PInfoPlug::PInfoPlug(const char* name, const AFxPlugInDetails& info, int32_t moduleId, int32_t useCount)
    : name_(name ? name : ""), categoryText_(categoryText(info.category)), info_(info), moduleId_(moduleId),
      useCount_(useCount)
{
}

const char* PInfoPlug::categoryText(int32_t category)
{
    if (category < 0 || category >= int32_t(std::size(tCategories)))
        return tUnknown.getText();
    return tCategories[category].getText();
}

// A positive result puts this row behind the other: category 2 against category 5 gives 1. An
// object that is not a PInfoPlug compares as equal.
int32_t PInfoPlug::compare(const CmObject* other) const
{
    const auto* row = dynamic_cast<const PInfoPlug*>(other);
    if (!row)
        return 0;
    if (row->info_.category != info_.category)
        return row->info_.category > info_.category ? 1 : -1;
    return name_.compare(row->name_);
}

// --- PZOVPluginListDef --------------------------------------------------------------------------

PZOVPluginListDef::PZOVPluginListDef(CmLinkedList* rows, PZOVPluginView* owner) : rows_(rows), owner_(owner) {}

// Frees the iterator of a walk that was begun but not ended.
PZOVPluginListDef::~PZOVPluginListDef() { endDrawing(); }

// During a redraw the wanted row is normally the one the iterator stands on, which saves a lookup
// by index. Clicks, and rows out of step with the walk, take the indexed path, where a number out
// of range gives null.
PInfoPlug* PZOVPluginListDef::rowAt(int32_t row) const
{
    if (iterator_ && row == iteratorRow_)
        if (auto* current = dynamic_cast<PInfoPlug*>(iterator_->current()))
            return current;
    return rows_ && row >= 0 && row < rows_->getCount() ? dynamic_cast<PInfoPlug*>(rows_->at(row)) : nullptr;
}

// Ends an unfinished walk first, or its iterator would leak. The iterator and iteratorRow_ must
// move together, since rowAt trusts the number to name the iterator's current item.
void PZOVPluginListDef::beginDrawing()
{
    endDrawing();
    if (!rows_)
        return;
    iterator_ = rows_->newIterator();
    iterator_->first();
    iteratorRow_ = 0;
}

void PZOVPluginListDef::nextRow()
{
    if (!iterator_)
        return;
    iterator_->next();
    ++iteratorRow_;
}

void PZOVPluginListDef::endDrawing()
{
    delete iterator_;
    iterator_ = nullptr;
    iteratorRow_ = -1;
}

int32_t PZOVPluginListDef::fillColour(const PInfoPlug& row)
{
    if (!row.hasInformation())
        return kNoInformationColour;
    const int32_t category = row.getInfo().category;
    // Category 5 gives colour 16; category 0 and those from 8 up get no fill.
    return category >= 1 && category < int32_t(std::size(kCategoryColours)) ? kCategoryColours[category] : -1;
}

CmStr PZOVPluginListDef::cellText(const PInfoPlug& row, int32_t column)
{
    const AFxPlugInDetails& info = row.getInfo();
    char text[64];
    // These columns make sense even for a plug-in without information, so they are answered before
    // the check below. Names and paths of any length bypass the small buffer, which holds only
    // formatted numbers.
    switch (column) {
    case kUses:
        if (row.getUseCount() < 1)
            return CmStr("-");
        std::snprintf(text, sizeof text, "%d", row.getUseCount());
        return CmStr(text);
    case kName: return row.getName();
    case kVendor: return CmStr(info.vendor.c_str());
    case kFolder: return CmStr(info.folder.c_str());
    default: break;
    }
    if (!row.hasInformation())
        return CmStr();
    switch (column) {
    case kInputsOutputs: std::snprintf(text, sizeof text, "%d / %d", info.inputs, info.outputs); break;
    case kCategory: return row.getCategoryText();
    // The version is counted in thousandths and shown with one decimal: 2400 becomes "2.4".
    case kVersion: std::snprintf(text, sizeof text, "%.1f", double(float(info.version) / 1000.0f)); break;
    case kDelay: std::snprintf(text, sizeof text, "%d", info.delay); break;
    case kParameters: std::snprintf(text, sizeof text, "%d", info.parameters); break;
    case kPrograms: std::snprintf(text, sizeof text, "%d", info.programs); break;
    case kModified: return CmStr(info.date.c_str());
    default: return CmStr();
    }
    return CmStr(text);
}

int32_t PZOVPluginListDef::cellAlignment(int32_t column)
{
    switch (column) {
    case kName:
    case kVendor:
    case kModified:
    case kFolder: return 1;
    case kDelay:
    case kParameters:
    case kPrograms: return 2;
    default: return 0;
    }
}

bool PZOVPluginListDef::drawCell(UDrawPort* port, const URect& area, int32_t column, int32_t index)
{
    PInfoPlug* row = rowAt(index);
    if (!row || !port)
        return false;
    URect cell = area;
    cell.left += 2;
    if (const int32_t colour = fillColour(*row); colour >= 0) {
        port->setBrushColor(colour);
        port->fillRect(cell);
    }
    // The check box is drawn completely here and returns; cellText has no text for this column.
    if (column == kOn) {
        URect inner = cell;
        inner.inset(1);
        AFxManager* manager = AFxManager::get();
        const bool used = manager && manager->isAvailable(row->getModuleId());
        draw3DFrame(UScheme::getCurrentScheme(), port, cell, used);
        // Clears the row's fill colour from inside the frame, so the tick stands on the plain
        // background.
        port->eraseRect(inner);
        if (used) {
            port->setPen(UPen(UColor(kCheckColour)));
            // Three strokes, each one pixel lower, make a thick tick. With inner.left 10 and
            // inner.top 20 the first runs from (12,25) through (14,27) to (19,22).
            for (int32_t k = 0; k < 3; ++k) {
                port->moveTo(UPoint(inner.left + 2, inner.top + 5 + k));
                port->lineTo(UPoint(inner.left + 4, inner.top + 7 + k));
                port->lineTo(UPoint(inner.left + 9, inner.top + 2 + k));
            }
        }
        return true;
    }
    const CmStr text = cellText(*row, column);
    if (!text.isEmpty())
        port->drawTextInRect(text.text(), cell, cellAlignment(column), 0);
    return true;
}

bool PZOVPluginListDef::editCell(const URect& cell, int32_t column, int32_t index, bool fromKeyboard)
{
    PInfoPlug* row = rowAt(index);
    // An exact comparison: a further button held at the same time does not count as a secondary
    // click, and a keyboard edit never does.
    const bool secondary = !fromKeyboard && view_ && view_->getMouseButtons() == kSecondaryButtons;
    if (column == kUses || secondary) {
        if (!row || !owner_)
            return true;
        // The list owns the descriptions and frees them on leaving this block, so popUpUses copies
        // the texts it keeps.
        CmLinkedList uses;
        uses.setOwnershipMode(CmContainer::kModeOwned);
        PZOVPluginView::collectUses(row->getName(), &uses);
        // From the check box the menu opens at the cell's right edge, from other columns at the
        // left, in both cases at its bottom.
        popUpUses(uses, UPoint(column == kOn ? cell.right : cell.left, cell.bottom));
        return true;
    }
    if (column == kOn && row && row->getInfo().category != PInfoPlug::kSpacializer) {
        if (AFxManager* manager = AFxManager::get()) {
            // The row stores no on/off state. drawCell asks the manager again, so redrawing this
            // one row is enough to show the change.
            manager->setAvailable(row->getModuleId(), !manager->isAvailable(row->getModuleId()));
            if (view_)
                view_->redrawRow(index);
        }
    }
    return true;
}

void PZOVPluginListDef::popUpUses(CmContainer& texts, const UPoint& where)
{
    lastUses_.clear();
    auto* menu = new UMenu(nullptr, 128);
    CmIterator* it = texts.newIterator();
    it->first();
    while (CmObject* object = it->next())
        if (auto* text = dynamic_cast<CmString*>(object)) {
            lastUses_.emplace_back(text->text());
            menu->appendItem(text->text(), 0);
        }
    delete it;
    // A copy, because localToGlobal converts the point in place; without a view the point is used
    // as given.
    UPoint at = where;
    if (view_ && view_->getMatrixClient())
        view_->getMatrixClient()->localToGlobal(at);
    menu->popUp(at, -1, nullptr);
    menu->release();
}

// --- PZOVPluginView -----------------------------------------------------------------------------

bool PZOVPluginView::initColumns()
{
    // Defaults go only into an empty section, so a layout stored earlier survives. The hook
    // reports success even when there is no section.
    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true);
    if (section && section->isEmpty()) {
        auto* columns = new UColumnList(kListOptions);
        for (const ColumnSpec& spec : kColumns)
            columns->addColumn(spec.width, spec.title, spec.minWidth, spec.options);
        FDefaultPool::setObject(kSection, kColumnsKey, columns, kSectionVersion);
    }
    return true;
}

PZOVPluginView::PZOVPluginView(const URect& frame, const char* name) : UView(frame, name)
{
    const int32_t m0 = metric(0, 8), m1 = metric(1, 24), m2 = metric(2, 80), m3 = metric(3, 20);
    const int32_t bar = metric(6, 16), rowHeight = metric(7, 14);
    updateValue_ = new UIntValue(0, 1);
    // Makes this view the receiver of the button's changes; update() recognises them by the tag.
    updateValue_->setOwner(this, kUpdateTag);
    auto* button = new UTextButton(URect(m0, m0, m0 + m2, m0 + m1), 0, updateValue_, tUpdate.getText());
    button->setSizeMode(int16_t(kAttachLeft | kAttachTop));
    addChild(button);
    updateValue_->release(); // the button's now

    // With the fallback metrics and a 400 by 400 frame, the area starts as 392 by 348, is inset to
    // (8,8,384,340) and moved down 28 to (8,36,384,368). That puts its top just below the button,
    // which ends at 32.
    URect area(0, 0, frame.getWidth() - m0, frame.getHeight() - (m0 + m3) - bar - m0);
    area.inset(m0);
    area.offset(0, m0 + m3);
    auto* stored =
        dynamic_cast<UColumnList*>(FDefaultPool::getObject(kSection, kColumnsKey, "UColumnList", kSectionVersion));
    // Without a stored layout the view has its button but neither table nor rows, hence the null
    // check on table_ in update().
    if (!stored)
        return;
    // A copy of its own, so changes to this table's columns leave the stored object alone.
    auto* columns = new UColumnList(*stored);
    // Has to come before the table is made: it creates rows_, which the definition and the row
    // count below use.
    rebuildList();
    table_ = new UMatrixZOVView(area, kTableStyle, new PZOVPluginListDef(rows_, this), columns, kHeaderHeight);
    table_->setRowHeight(rowHeight);
    table_->setScrollUnits(1, rowHeight);
    table_->setRowCount(rows_->getCount());
    table_->setSizeMode(int16_t(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom));
    addChild(table_);
}

PZOVPluginView::~PZOVPluginView()
{
    if (rows_) {
        rows_->removeAll();
        rows_->release();
    }
}

// Without a manager the list is returned empty, not null. An existing list is emptied and reused,
// because the table's definition still points to it.
CmLinkedList* PZOVPluginView::rebuildList()
{
    if (rows_) {
        rows_->removeAll();
    } else {
        rows_ = new CmLinkedList();
        rows_->setOwnershipMode(CmContainer::kModeShared);
    }
    AFxManager* manager = AFxManager::get();
    if (!manager)
        return rows_;
    // The case switch is global. It is off while rows are sorted and names matched, and has to be
    // restored below, so no return may be added in between.
    const bool caseSensitive = CmStr::isCaseSensitive();
    CmStr::setCaseSensitive(false);
    // The "Preload Waves Plugins on Startup" preference does not exist here (it
    // reads off): a shell module is left out when its contents are listed.
    bool shellListed = false;
    // One listed shell item is enough to settle the question, so the search stops at the first.
    for (int32_t n = 0; !shellListed && n < manager->getListedCount(); ++n)
        shellListed = manager->getPlugInOfKind(n, kFxKindShell, nullptr, nullptr, nullptr, nullptr, false);
    for (const uint32_t kind : {kFxKindFolder, kFxKindShell}) {
        for (int32_t n = 0; n < manager->getListedCount(); ++n) {
            int32_t id = -1;
            std::string name;
            // The number counts within one kind, so the first failure ends that kind and the outer
            // loop goes on to the next.
            if (!manager->getPlugInOfKind(n, kind, &id, &name, nullptr, nullptr, false))
                break;
            // The 9 is the length of kShellPrefix and must change with it. This is a std::string
            // comparison, so it stays case sensitive despite the switch above.
            if (kind == kFxKindFolder && shellListed && name.compare(0, 9, kShellPrefix) == 0)
                continue;
            AFxPlugInDetails info;
            if (!manager->getPlugInDetails(n, kind, info, false))
                continue;
            const CmStr text(name.c_str());
            // The use count is fixed at this moment. The uses menu counts again when opened, so it
            // can differ from the column until the next rebuild.
            auto* row = new PInfoPlug(name.c_str(), info, id, collectUses(text, nullptr));
            rows_->addSorted(row);
            // The list shares its items and keeps its own reference; this gives up the one from
            // creation.
            row->release();
        }
    }
    CmStr::setCaseSensitive(caseSensitive);
    return rows_;
}

// Uses are matched by name, so two modules with the same name both show the combined count. The
// comparison follows the present case switch, which rebuildList turns off beforehand.
int32_t PZOVPluginView::collectUses(const CmStr& name, CmContainer* descriptions)
{
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    AFxManager* manager = AFxManager::get();
    if (!mixer || !manager || manager->getListedCount() == 0)
        return 0;
    const auto matches = [&](const ANEffect* effect) {
        return effect && name.compare(effect->getInstanceName().c_str()) == 0;
    };
    int32_t count = 0;
    // Instruments count by name alone; the effect slots below must also hold a folder or shell
    // module.
    for (int32_t slot = 0; slot < AFxManager::kInstrumentSlots; ++slot)
        if (matches(manager->getInstrument(slot))) {
            ++count;
            describe(descriptions, tInstrumentUse.getText(), slot + 1);
        }
    // One loop covers both groups: the send slots first, then the master slots, shifted back to
    // start at 0.
    for (int32_t slot = 0; slot < AFxManager::kSendSlots + AFxManager::kMasterSlots; ++slot) {
        ANEffect* effect = slot < AFxManager::kSendSlots ? manager->getSendEffect(slot)
                                                         : manager->getMasterEffect(slot - AFxManager::kSendSlots);
        if (!isListedModule(effect) || !matches(effect))
            continue;
        ++count;
        if (slot < AFxManager::kSendSlots)
            describe(descriptions, tSendUse.getText(), slot + 1);
        else
            describe(descriptions, tMasterUse.getText(), slot - 3);
    }
    for (int32_t i = 0; i < mixer->getChannelCount(); ++i) {
        // Mixer channels of other types are skipped. Inserts are looked up by the channel's own
        // index, not by its position in this loop.
        auto* channel = dynamic_cast<ZOVChannel*>(mixer->getChannel(i));
        if (!channel)
            continue;
        for (int32_t slot = 0; slot < 2; ++slot) {
            ANEffect* effect = manager->getInsertEffect(channel->getChannelIndex(), slot);
            if (!isListedModule(effect) || !matches(effect))
                continue;
            ++count;
            describe(descriptions, tInsertUse.getText(), slot + 1, channel->getName().text());
        }
    }
    return count;
}

void PZOVPluginView::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    AFxManager* manager = AFxManager::get();
    // Changes from other senders go to the base class, as does the button's own when there is no
    // manager.
    if (!value || value->getTag() != kUpdateTag || !manager)
        return UView::update(sender, hint);
    dialogs::ProgressBackend& progress = dialogs::progressBackend();
    progress.begin({tUpdateTitle.getText(), false, false, false});
    progress.setFraction(0.0);
    progress.setText(tUpdateText.getText());
    ForwardedProgress forwarded(progress);
    manager->updatePlugInInfo(true, &forwarded);
    // Runs while the progress display is still open, and before the row count is read, since the
    // rescan can change the number of plug-ins.
    rebuildList();
    progress.end();
    if (table_) {
        table_->setRowCount(rows_->getCount());
        table_->invalidateAll();
        if (UWindow* window = getWindow())
            window->handleUpdateEvent();
    }
}

// The hook is a function-local static, so a second call adds no other. It has to run before a
// PZOVPluginView is constructed, or the constructor may find no column layout.
void registerPluginInfoListClasses()
{
    registerClass<PInfoPlug>(FShared::classRecord(), &createDefaultInstance<PInfoPlug>);
    registerClass<UMatrixZOVView>(UMatrixView::classRecord(), &createDefaultInstance<UMatrixZOVView>);
    registerClass<PZOVPluginView>(UView::classRecord(), &createDefaultInstance<PZOVPluginView>);
    // The layout is stored in the program's settings, which each program starts afresh.
    static FInitializer columns(&PZOVPluginView::initColumns, "PZOVPluginView", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
