/*
 * Connects the studio's MIDI sources to one input and sends what arrives there to one output,
 * which merges them. Sources whose names are on the excluded list are passed over; the list is
 * loaded at construction and stored again at each change. activatePorts() connects and starts
 * listening to the studio, update() connects sources that appear later, and deactivatePorts()
 * undoes both. The setup page shows one source per row and toggles its exclusion on a click. That
 * edits the list but not the existing connections; the "Apply" message then calls reset() on the
 * device.
 */
#include "midi/io/PMergedMidiInput.h"

#include <cstring>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UMatrixView.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UColumnList.h"

namespace lumetra {

namespace {
// Owned mode, because the texts put in these lists are allocated with new and nothing here frees
// them one by one.
CmArray* newNameList()
{
    auto* list = new CmArray();
    list->setOwnershipMode(CmContainer::kModeOwned);
    return list;
}

// Null for an entry that is not a text. The pointer belongs to the entry, so it is good only as
// long as that stays in the list.
const char* nameAt(const CmArray& list, int32_t index)
{
    auto* text = dynamic_cast<CmString*>(list.at(index));
    return text ? text->text() : nullptr;
}

// Compares exactly, case included; -1 if nothing matches or the name is null.
int32_t indexOfName(const CmArray& list, const char* name)
{
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (const char* own = nameAt(list, i); own && name && std::strcmp(own, name) == 0)
            return i;
    return -1;
}

// A copy of what the settings hold: only texts are taken, each once.
CmArray* loadNames(const char* section)
{
    // The caller releases the list, which is empty rather than null when nothing is stored.
    CmArray* list = newNameList();
    auto* stored = dynamic_cast<CmContainer*>(FDefaultPool::getObject(section, PMergedMidiInput::kExcludedKey, "CmContainer", 0));
    if (!stored)
        return list;
    // Duplicates are dropped because setExcluded() removes a single entry: a name held twice would
    // stay excluded after being switched on again.
    for (int32_t i = 0; i < stored->getCount(); ++i)
        if (auto* text = dynamic_cast<CmString*>(stored->at(i)); text && indexOfName(*list, text->text()) < 0)
            list->add(new CmString(*text));
    return list;
}
} // namespace

PMergedMidiInput::PMergedMidiInput() : PDevice(kName), excluded_(loadNames(kName))
{
    input_ = new PMidiInput(this, kName, this, 0);
    output_ = new PMidiOutput(this, kName);
    addInput(input_, false);
    addOutput(output_, true);
}

PMergedMidiInput::~PMergedMidiInput()
{
    // The studio must not keep a pointer to a destroyed device. The flag skips this where
    // deactivatePorts() has already done it.
    if (PStudio* studio = PStudio::getStudio(); studio && listening_)
        studio->removePortValue(this);
    input_->disconnectAll();
    excluded_->release();
}

bool PMergedMidiInput::activatePorts()
{
    // Sources already there are connected directly. The flag below keeps a repeated activation
    // from registering twice, and stays false without a studio, so a later activation tries again.
    connectSources();
    // A source that comes later (a MIDI system that made its sockets anew, a client that
    // registered on the server) is merged as it comes.
    if (PStudio* studio = PStudio::getStudio(); studio && !listening_) {
        studio->addPortValue(this);
        listening_ = true;
    }
    return true;
}

bool PMergedMidiInput::deactivatePorts(bool)
{
    // Listening ends before the input is disconnected, so a port change cannot connect the sources
    // again in between.
    if (PStudio* studio = PStudio::getStudio(); studio && listening_)
        studio->removePortValue(this);
    listening_ = false;
    input_->disconnectAll();
    return true;
}

void PMergedMidiInput::connectSources()
{
    // The sources are gathered first: connecting changes nothing in the studio's list,
    // but the list is the studio's, not ours to walk while wiring.
    const int32_t count = countSources();
    // Skipping sources already connected makes this repeatable, as update() needs. Of three
    // sources, one excluded and one connected, only the third is added. Nothing is disconnected
    // here, so a source excluded while connected stays so until the input is cleared.
    std::vector<PPort*> sources;
    for (int32_t i = 0; i < count; ++i)
        if (PPort* source = getSource(i); source && !isExcluded(source) && !input_->isConnectedTo(source))
            sources.push_back(source);
    for (PPort* source : sources)
        input_->connect(source);
}

void PMergedMidiInput::update(CmObject* sender, int32_t hint)
{
    // A port change is handled here and goes no further; other notices go to the base class.
    if (listening_ && sender == PStudio::getStudio() && hint == PStudio::kHintPortsChanged) {
        connectSources();
        return;
    }
    PDevice::update(sender, hint);
}

// The event is passed on as the same object, not copied here.
void PMergedMidiInput::handleMidiEvent(int32_t, PMidiEvent* event)
{
    if (output_)
        output_->sendEvent(event);
}

// Exclusion goes by getName(), not by the getPortName() shown on the setup page, so ports that
// share a name are excluded together. A null port counts as not excluded.
bool PMergedMidiInput::isExcluded(const PPort* port) const
{
    return port && indexOfName(*excluded_, port->getName().text()) >= 0;
}

void PMergedMidiInput::setExcluded(const PPort* port, bool excluded)
{
    // Returning when nothing would change also guards the steps below: a name is never added
    // twice, and the one to be removed is certain to be found.
    if (!port || isExcluded(port) == excluded)
        return;
    if (excluded)
        excluded_->add(new CmString(port->getName().text()));
    else
        excluded_->removeAt(indexOfName(*excluded_, port->getName().text()));
    // The settings get a list of their own, since this device goes on changing excluded_ and
    // releases it in its destructor.
    CmArray* copy = newNameList();
    for (int32_t i = 0; i < excluded_->getCount(); ++i)
        copy->add(new CmString(nameAt(*excluded_, i)));
    FDefaultPool::setObject(FNode::getName().text(), kExcludedKey, copy, 0);
}

int32_t PMergedMidiInput::getExcludedCount() const { return excluded_->getCount(); }

const char* PMergedMidiInput::getExcludedName(int32_t index) const { return nameAt(*excluded_, index); }

int32_t PMergedMidiInput::countSources()
{
    PStudio* studio = PStudio::getStudio();
    return studio ? studio->countPorts(false, "PMidiEvent", kSourceFilter) : 0;
}

// Takes an index from 0 while the studio is asked from 1, so row 0 is port 1. The filter arguments
// must match those in countSources(), or the count and the indices would describe different lists.
PPort* PMergedMidiInput::getSource(int32_t index)
{
    PStudio* studio = PStudio::getStudio();
    return studio ? studio->getPort(index + 1, false, "PMidiEvent", kSourceFilter) : nullptr;
}

UView* PMergedMidiInput::createView(int32_t kind)
{
    return kind == kSetupViewKind ? new PMergedMidiInputSetupView(this) : nullptr;
}

// --- The setup page -------------------------------------------------------------------------

namespace {
UTranslatedString deviceTitle{"Device"};
UTranslatedString activeTitle{"Active"};
} // namespace

// Any column but the active one gets the name column's entry.
const PMergedMidiInputMatrixDef::Column& PMergedMidiInputMatrixDef::getColumn(int32_t column)
{
    static const Column columns[2] = {{&deviceTitle, 170, 100}, {&activeTitle, 50, 50}};
    return columns[column == kActiveColumn ? 1 : 0];
}

// False leaves the text untouched: for a negative row, a row with no source, no device or an
// unknown column.
bool PMergedMidiInputMatrixDef::getCellText(int32_t column, int32_t row, CmStr& text) const
{
    PPort* source = row >= 0 ? PMergedMidiInput::getSource(row) : nullptr;
    if (!source || !device_)
        return false;
    if (column == kNameColumn)
        text = source->getPortName().text() ? source->getPortName().text() : "";
    else if (column == kActiveColumn)
        text = device_->isExcluded(source) ? "No" : "Yes"; // plain on this page, as stored
    else
        return false;
    return true;
}

// True for any row from 0 up, even if the name column was clicked and nothing changed. A row
// showing "Yes" is not excluded, so a click excludes it and it then shows "No".
bool PMergedMidiInputMatrixDef::clickCell(int32_t column, int32_t row, CmObject* holder)
{
    if (row < 0)
        return false;
    if (column == kActiveColumn && device_)
        if (PPort* source = PMergedMidiInput::getSource(row)) {
            device_->setExcluded(source, !device_->isExcluded(source));
            if (holder)
                holder->changed(0);
        }
    return true;
}

bool PMergedMidiInputMatrixDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    CmStr text;
    if (port && getCellText(column, row, text))
        port->drawTextInRect(text.text(), cell, 1, 3);
    return true;
}

// The view's parent, the setup page, is the one told of the change; only the clicked row is drawn
// again.
bool PMergedMidiInputMatrixDef::editCell(const URect&, int32_t column, int32_t row, bool)
{
    if (!clickCell(column, row, view_ ? view_->getParent() : nullptr))
        return false;
    if (view_)
        view_->redrawRow(row);
    return true;
}

const char* PMergedMidiInputMatrixDef::getRowText(int32_t row)
{
    PPort* source = row >= 0 ? PMergedMidiInput::getSource(row) : nullptr;
    return source ? source->getPortName().text() : nullptr;
}

PMergedMidiInputSetupView::PMergedMidiInputSetupView(PMergedMidiInput* device)
    : UView(URect(0, 0, kWidth, kHeight), nullptr), device_(device), matrix_(new PMergedMidiInputMatrixDef(device)),
      rows_(PMergedMidiInput::countSources())
{
    // Sized to the matrix it holds.
    setFrame(URect(0, 0, kMatrixWidth, kMatrixHeight), false);
    auto* columns = new UColumnList;
    for (int32_t c : {PMergedMidiInputMatrixDef::kNameColumn, PMergedMidiInputMatrixDef::kActiveColumn}) {
        const PMergedMidiInputMatrixDef::Column& column = PMergedMidiInputMatrixDef::getColumn(c);
        columns->addColumn(column.width, column.title->getText(), column.minimumWidth, 0);
    }
    matrixView_ =
        new UMatrixView(URect(0, 0, kMatrixWidth, kMatrixHeight), int32_t(kMatrixFlags), matrix_, columns, kMatrixStyle);
    matrixView_->setSizeMode(int16_t(kSizeModeMask));
    addChild(matrixView_);
    // The rows are counted once, when the page is built, whereas each cell looks its source up
    // anew.
    matrixView_->setRowCount(rows_);
}

PMergedMidiInputSetupView::~PMergedMidiInputSetupView() = default;

// Messages other than "Apply" are left unhandled; "Apply" counts as handled even without a device.
bool PMergedMidiInputSetupView::handleMessage(FMessage* message)
{
    if (!message || !message->is("Apply"))
        return false;
    if (device_)
        device_->reset(false);
    return true;
}

void registerMergedMidiInputClasses()
{
    // The device can be created by default. The matrix definition and the page get no creating
    // function; createView() and the page's constructor build them for a given device.
    registerClass<PMergedMidiInput>(PDevice::classRecord(), &createDefaultInstance<PMergedMidiInput>);
    registerClass<PMergedMidiInputMatrixDef>(UMatrixDef::classRecord(), nullptr);
    registerClass<PMergedMidiInputSetupView>(UView::classRecord(), nullptr);
    // The exclusion list is stored as an array of texts.
    FDefaultPool::allowObjectClass("CmArray");
}

} // namespace lumetra
