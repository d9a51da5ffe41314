/*
 * Builds a two-column table of the unresolved MIDI outputs among the studio's connection records
 * and writes the user's choices back into those records. When a matrix view attaches, the
 * definition scans the records and makes one row for each distinct target. A row's port value
 * works on a fake output, so picking a port leaves the records alone until OK. Then apply carries
 * the choice to the listed records with that target and asks the studio to resolve its
 * connections. The target map holds plain pointers to rows that the list owns, so both are filled
 * and emptied together.
 */
#include "devices/ui/PPendingConnections.h"


#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PPortValue.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UColumnList.h"

namespace lumetra {

namespace {

constexpr const char* kEventClass = "PMidiEvent";
// Filter bits name device kinds to leave out: the output of a parameter device is offered neither
// parameter devices nor drum maps, other outputs lose only the drum maps.
constexpr int32_t kParamDeviceFilter = PStudio::kKindParameterDevices | PStudio::kKindDrumMaps;
constexpr int32_t kDefaultFilter = PStudio::kKindDrumMaps;
constexpr int32_t kCellMenuStyle = 0x41;

UTranslatedString kTitle{"Pending Connections"};
UTranslatedString kAssignedPort{"Assigned Port"};

// At most `limit` bytes of a name.
void appendBounded(CmStr& out, const CmStr& name, int32_t limit)
{
    const int32_t length = name.length() < limit ? name.length() : limit;
    out.append(name.text(), length);
}

// The stored widths, or the two standard columns.
UColumnList* makeColumns()
{
    // The cast also turns a stored object of another type into null, which leads to the standard
    // columns.
    auto* stored = dynamic_cast<UColumnList*>(FDefaultPool::getObject(
        PPendingConnectionsDef::kSection, PPendingConnectionsDef::kColumnsKey, "UColumnList", 0));
    if (stored) {
        stored->setFlags(uint16_t(stored->getFlags() | UColumnList::kTracksMouse));
        // The caller gets a copy, so the pool's own list is not shared with the view.
        return static_cast<UColumnList*>(stored->clone());
    }
    auto* columns = new UColumnList(UColumnList::kTracksMouse);
    columns->addColumn(220, kTitle.getText(), 220, 0);
    columns->addColumn(180, kAssignedPort.getText(), 180, 0);
    return columns;
}

} // namespace

// --- PPendingConnData ----------------------------------------------------------------------------

PPendingConnData::PPendingConnData(PStudio& studio, const PConnection& record)
{
    // With both names cut to 255 bytes and a separator of three, the key is at most 513 bytes
    // long.
    appendBounded(key_, record.target.deviceName, kMaxKeyPart);
    key_.append(" / ");
    appendBounded(key_, record.target.portName, kMaxKeyPart);
    fake_ = new PMidiOutput(nullptr, "Fake");
    const bool paramDevice = record.ownPort->isA("PParamDeviceOutput");
    value_ = studio.createPortValue(fake_, kEventClass, paramDevice ? kParamDeviceFilter : kDefaultFilter);
    if (value_)
        value_->addDependent(this);
}

// Stops listening before the value is released, then cuts the fake output's link to the chosen
// port before giving up the reference to the output.
PPendingConnData::~PPendingConnData()
{
    if (value_) {
        value_->removeDependent(this);
        value_->release();
    }
    if (fake_) {
        fake_->disconnectAll();
        fake_->release();
    }
}

// The zero byte cannot occur inside either C string, so it keeps the parts apart: "AB" with "C"
// and "A" with "BC" would otherwise both give "ABC". The shown key cannot serve here, since it is
// shortened and a name may itself contain " / ".
std::string PPendingConnData::identity(const PConnection& record)
{
    std::string id(record.target.deviceName.text());
    id.push_back('\0');
    id.append(record.target.portName.text());
    return id;
}

void PPendingConnData::update(CmObject* sender, int32_t hint)
{
    // The second test matters when both pointers are null: they compare equal, yet there is no
    // value to ask.
    if (sender != value_ || !value_) {
        CmObject::update(sender, hint);
        return;
    }
    // Asked first: the value follows the fake output's connection, which is about to go.
    PPort* chosen = value_->getSelectedPort();
    value_->setNotifying(false);
    fake_->disconnectAll();
    // Row 0 and separator rows give no port; the fake output then stays unconnected and apply
    // passes over the row.
    if (chosen)
        fake_->connect(chosen);
    value_->setNotifying(true);
}

// --- PPendingConnectionsDef ----------------------------------------------------------------------

PPendingConnectionsDef::PPendingConnectionsDef() { rows_.setOwnershipMode(CmContainer::kModeOwned); }

PPendingConnectionsDef::PPendingConnectionsDef(PStudio* studio) : studio_(studio)
{
    rows_.setOwnershipMode(CmContainer::kModeOwned);
}

PPendingConnectionsDef::~PPendingConnectionsDef()
{
    byTarget_.clear();
    rows_.removeAll();
}

// The own port is tested first because the later tests call it. The row constructor also relies on
// this, as it uses the own port unchecked.
bool PPendingConnectionsDef::isListed(const PConnection& record)
{
    return record.ownPort && !record.peerPort && !record.ownPort->isInput() &&
           record.ownPort->acceptsEventClass(kEventClass) && !record.target.deviceName.isEmpty() &&
           !record.target.portName.isEmpty();
}

PPendingConnData* PPendingConnectionsDef::getRow(int32_t row) const
{
    if (row < 0 || row >= rows_.getCount())
        return nullptr;
    return static_cast<PPendingConnData*>(rows_.at(row));
}

void PPendingConnectionsDef::buildRows()
{
    if (!studio_)
        return;
    for (int32_t i = 0; i < studio_->getConnectionCount(); ++i) {
        const PConnection* record = studio_->getConnection(i);
        if (!record || !isListed(*record))
            continue;
        // The map entry is claimed before a row is made, so a repeated target costs no row. Three
        // records aimed at one target give one row, and the first of them decides its filter.
        auto [at, added] = byTarget_.try_emplace(PPendingConnData::identity(*record), nullptr);
        if (!added)
            continue;
        at->second = new PPendingConnData(*studio_, *record);
        rows_.add(at->second);
    }
}

void PPendingConnectionsDef::setView(UMatrixView* view)
{
    // Attaching starts from an empty list, so attaching again drops choices not yet applied. The
    // row count is passed on only after the rows exist.
    if (view) {
        byTarget_.clear();
        rows_.removeAll();
        buildRows();
        UMatrixDef::setView(view);
        view->setRowCount(rows_.getCount());
        return;
    }
    // Runs before the base class is given the null view, while view_ still leads to the columns. A
    // clone is stored, so the pool's object does not depend on the view's list.
    if (view_ && view_->getColumnList()) {
        FDefaultPool::getSection(kSection, 0, true);
        FDefaultPool::setObject(kSection, kColumnsKey, view_->getColumnList()->clone(), 0);
    }
    UMatrixDef::setView(view);
}

bool PPendingConnectionsDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    PPendingConnData* data = getRow(row);
    // Without a draw port the answer still tells whether the row exists.
    if (!data || !port)
        return data != nullptr;
    CmStr text;
    if (column == 0)
        text = data->getKey();
    else if (column == 1 && data->getPortValue())
        data->getPortValue()->getString(text);
    port->drawTextInRect(text.text(), cell, 1, 3);
    return true;
}

bool PPendingConnectionsDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    PPendingConnData* data = getRow(row);
    if (row < 0 || column != 1 || !view_ || !data || !data->getPortValue())
        return false;
    // The menu edits the row's own port value, so a choice reaches PPendingConnData::update
    // through the dependency set up in the row's constructor.
    auto* menu = new UOptionMenu(cell, kCellMenuStyle, data->getPortValue(), "", 0);
    view_->setCellEditor(menu);
    // The cell is in the matrix client's coordinates, while the popup gets its corner in global
    // ones.
    UPoint corner(cell.left, cell.top);
    if (UView* client = view_->getMatrixClient())
        client->localToGlobal(corner);
    UOptionMenu::popUpValueMenu(corner, data->getPortValue());
    return true;
}

// Works in two steps: first the chosen device and port names are gathered for each row, then the
// records are walked and renamed. If a row stands for two records and "In 1" of "Piano" is chosen,
// both records end with the target Piano, In 1.
void PPendingConnectionsDef::apply()
{
    if (!studio_)
        return;
    struct Choice {
        CmString* deviceName;
        CmString* portName;
    };
    std::unordered_map<const PPendingConnData*, Choice> chosen;
    for (int32_t r = 0; r < rows_.getCount(); ++r) {
        PPendingConnData* row = getRow(r);
        PPort* port = row && row->getPortValue() ? row->getPortValue()->getSelectedPort() : nullptr;
        PDevice* owner = port ? port->getOwner() : nullptr;
        if (owner && owner->isA("PDevice"))
            chosen[row] = {new CmString(owner->getName()), new CmString(port->getName())};
    }
    // One pass over the records, each finding its row by its target.
    for (int32_t i = 0; !chosen.empty() && i < studio_->getConnectionCount(); ++i) {
        PConnection* record = studio_->getConnection(i);
        if (!record || !isListed(*record))
            continue;
        // The map keeps the old names as keys while the targets are rewritten, so later records
        // with the same old target still find their row.
        auto row = byTarget_.find(PPendingConnData::identity(*record));
        auto choice = row == byTarget_.end() ? chosen.end() : chosen.find(row->second);
        if (choice == chosen.end())
            continue;
        // The own port keeps the new names in its stored connection, so the choice lasts.
        FMessage device("DeviceWasRenamed");
        device.setObject("DeviceName", choice->second.deviceName, 0);
        record->ownPort->handleMessage(&device);
        record->target.deviceName = choice->second.deviceName->getStr();
        FMessage renamed("PortWasRenamed");
        renamed.setObject("PortName", choice->second.portName, 0);
        record->ownPort->handleMessage(&renamed);
        record->target.portName = choice->second.portName->getStr();
    }
    // Gives back the references from the two new CmString objects of each choice, after the last
    // message that carries them.
    for (auto& [row, choice] : chosen) {
        choice.deviceName->release();
        choice.portName->release();
    }
    // Runs once, after the records have their new names, and also when nothing was chosen.
    studio_->resolveConnections();
}

// --- PPendingConnectionsDialog -------------------------------------------------------------------

PPendingConnectionsDialog::PPendingConnectionsDialog(PStudio* studio)
    : UModalDialog(URect(200, 200, 610, 610), kStyle, kTitle.getText())
{
    addOkCancelButtons(kOkTag, kCancelTag);
    definition_ = new PPendingConnectionsDef(studio);
    const URect bounds(0, 0, getWidth(), getHeight());
    // The factor is 6/7: with a height of 410 the table ends at 351, which leaves about the lowest
    // seventh of the dialog free.
    const URect rect(bounds.left + 5, bounds.top + 10, bounds.right - 5,
                     int32_t(0.8571428571428571 * bounds.bottom));
    table_ = new UMatrixView(rect, kMatrixFlags, definition_, makeColumns(), PPendingConnectionsDialog::kHeaderHeight);
    addChild(table_);
}

void PPendingConnectionsDialog::update(CmObject* sender, int32_t hint)
{
    const auto* value = dynamic_cast<const UValue*>(sender);
    if (value && hint == UValue::kHintChanged) {
        // The choices are applied before closing. A dialog made by class name has no definition,
        // hence the null test.
        if (value->getTag() == kOkTag) {
            if (definition_)
                definition_->apply();
            close();
        } else if (value->getTag() == kCancelTag) {
            close();
        }
    }
    UModalDialog::update(sender, hint);
}

// --- PStudio -------------------------------------------------------------------------------------

bool PStudio::showPendingConnections()
{
    // The dialog is built first because its definition does the counting. With no rows it is
    // released without being run, and the false answer tells the caller that nothing was shown.
    auto* dialog = new PPendingConnectionsDialog(this);
    const bool shown = dialog->getDefinition()->getRowCount() > 0;
    if (shown)
        dialog->runModal();
    dialog->release();
    return shown;
}

void registerPendingConnectionsClasses()
{
    // Rows are registered without a factory, unlike the two classes below.
    registerClass<PPendingConnData>(CmObject::classRecord(), nullptr);
    registerClass<PPendingConnectionsDef>(UMatrixDef::classRecord(), &createDefaultInstance<PPendingConnectionsDef>);
    registerClass<PPendingConnectionsDialog>(UModalDialog::classRecord(),
                                             &createDefaultInstance<PPendingConnectionsDialog>);
}

} // namespace lumetra
