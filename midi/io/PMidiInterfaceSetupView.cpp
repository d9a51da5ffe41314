/*
 * Presents a MIDI interface's ports as a table and writes each rename or hide straight to the
 * port. The matrix definition turns a row and column into a port and a text, and the page builds a
 * matrix view around it. A click makes the row's port the current one; an edited name then arrives
 * in update from the string value that clickCell created, and the current port is cleared. Hiding
 * first withdraws the port from the merged input or from the stored destination lists, then flips
 * its flag.
 */
#include "midi/io/PMidiInterfaceSetupView.h"

#include <cstring>

#include "devices/core/PStudio.h"
#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/io/PMergedMidiInput.h"
#include "midi/io/PMidiInterface.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UColumnList.h"

namespace lumetra {

namespace {
UTranslatedString dirTitle{"Dir"};
UTranslatedString deviceTitle{"Device"};
UTranslatedString activeTitle{"Active"};
UTranslatedString showTitle{"Show"};
UTranslatedString inText{"In"};
UTranslatedString outText{"Out"};
UTranslatedString yesText{"Yes"};
UTranslatedString noText{"No"};

using Def = PMidiInterfaceMatrixDef;
// Indexed by the column constants of the definition, so the order here must follow theirs. The
// numbers are the width and the minimum width.
const Def::Column kColumns[Def::kColumnCount] = {
    {&dirTitle, 30, 30, Def::kCentred},
    {&deviceTitle, 170, 100, Def::kLeft},
    {&activeTitle, 50, 50, Def::kLeft},
    {&showTitle, 50, 50, Def::kLeft},
};

constexpr const char* kTransportSection = "Transport";

// Keeps the (device, port) pairs of a stored destination list that still name an input
// port of a studio device, other than the port being hidden; the list is rewritten from
// the live names.
void dropDestination(const char* key, const PPort* hidden)
{
    PStudio* studio = PStudio::getStudio();
    if (!studio || !FDefaultPool::getSection(kTransportSection, 0, true))
        return;
    auto* stored = dynamic_cast<CmContainer*>(FDefaultPool::getObject(kTransportSection, key, "CmContainer", 0));
    auto* kept = new CmArray();
    // The array owns the strings added below, so they go when it goes.
    kept->setOwnershipMode(CmContainer::kModeOwned);
    // The list is flat, with a device name at i and its port name at i + 1. Of five entries, the
    // pairs at 0 and 2 are read and the odd last one is ignored. With no stored list the loop does
    // not run and an empty list is stored.
    for (int32_t i = 0; stored && i + 1 < stored->getCount(); i += 2) {
        auto* deviceName = dynamic_cast<CmString*>(stored->at(i));
        auto* portName = dynamic_cast<CmString*>(stored->at(i + 1));
        PDevice* device = deviceName ? studio->findDeviceByName(deviceName->text()) : nullptr;
        PPort* port = device && portName ? device->findInput(portName->text()) : nullptr;
        if (!port || port == hidden || !port->getOwner())
            continue;
        kept->add(new CmString(port->getOwner()->FNode::getName().text()));
        kept->add(new CmString(port->getName().text()));
    }
    FDefaultPool::setObject(kTransportSection, key, kept, 0);
}

void resetDevice(const char* name)
{
    if (PStudio* studio = PStudio::getStudio())
        if (PDevice* device = studio->findDeviceByName(name))
            device->reset(false);
}
} // namespace

// --- PMidiInterfaceMatrixDef ----------------------------------------------------------------

PMidiInterfaceMatrixDef::PMidiInterfaceMatrixDef(PMidiInterface* interface) : interface_(interface) {}

PMidiInterfaceMatrixDef::~PMidiInterfaceMatrixDef()
{
    // Detached before the release: if a cell edit still held the value, it could otherwise report
    // to a definition that is gone.
    if (editor_) {
        editor_->setOwner(nullptr, 0);
        editor_->release();
    }
}

const PMidiInterfaceMatrixDef::Column& PMidiInterfaceMatrixDef::getColumn(int32_t column)
{
    // A column outside the table gets the first column's description, so the reference is valid
    // for any argument.
    return kColumns[column >= 0 && column < kColumnCount ? column : 0];
}

int32_t PMidiInterfaceMatrixDef::countRows() const
{
    return interface_ ? interface_->getNumInputs() + interface_->getNumOutputs() : 0;
}

PPort* PMidiInterfaceMatrixDef::getPortAt(int32_t row) const
{
    if (!interface_ || row < 0)
        return nullptr;
    // With 3 inputs and 2 outputs, row 2 is input 2, row 3 is output 0 and row 4 is output 1.
    const int32_t inputs = interface_->getNumInputs();
    return row < inputs ? interface_->getInput(row) : interface_->getOutput(row - inputs);
}

bool PMidiInterfaceMatrixDef::getCellText(int32_t column, int32_t row, CmStr& text) const
{
    PPort* port = getPortAt(row);
    if (!port)
        return false;
    switch (column) {
    case kDirectionColumn:
        // The direction is the user's view: an input port of the device carries MIDI out to the
        // hardware, so it reads "Out".
        text = port->isInput() ? outText.getText() : inText.getText();
        return true;
    case kNameColumn:
        text = port->getPortName().text() ? port->getPortName().text() : "";
        return true;
    case kActiveColumn:
        text = port->isConnected() > 0 ? yesText.getText() : noText.getText();
        return true;
    case kShowColumn:
        // The column says whether the port is shown, the inverse of the flag.
        text = (port->getFlags() & PPort::kUnlisted) ? noText.getText() : yesText.getText();
        return true;
    default:
        return false;
    }
}

bool PMidiInterfaceMatrixDef::clickCell(int32_t column, int32_t row)
{
    if (row < 0)
        return false;
    // Set for a click in any column. A row without a port clears the current port, and the click
    // still counts as handled.
    current_ = getPortAt(row);
    if (!current_)
        return true;
    if (column == kNameColumn) {
        // Each click on a name starts a new value, so the previous one is detached and released
        // first; its late changes no longer reach update.
        if (editor_) {
            editor_->setOwner(nullptr, 0);
            editor_->release();
        }
        editor_ = new UStringValue(current_->getPortName().text());
        editor_->setOwner(this, kEditorTag);
    } else if (column == kShowColumn) {
        toggleHidden(current_);
    }
    return true;
}

void PMidiInterfaceMatrixDef::update(CmObject* sender, int32_t)
{
    auto* text = dynamic_cast<UStringValue*>(sender);
    // The current port is cleared after a rename, so a second notice from the same value changes
    // nothing until a cell is clicked again.
    if (!text || text->getTag() != kEditorTag || !current_)
        return;
    const CmStr& name = text->getText();
    current_->setPortName(name.isEmpty() ? current_->getName().text() : name.text());
    current_ = nullptr;
}

bool PMidiInterfaceMatrixDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    CmStr text;
    if (!port || column < 0 || column >= kColumnCount || !getCellText(column, row, text))
        return true;
    const bool centred = getColumn(column).alignment == kCentred;
    port->drawTextInRect(text.text(), cell, centred ? 0 : 1, centred ? 0 : 3);
    return true;
}

bool PMidiInterfaceMatrixDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    if (!clickCell(column, row))
        return false;
    // editor_ may be left from an earlier click, so current_ is what tells whether this row has a
    // port to rename.
    if (column == kNameColumn && editor_ && current_ && view_) {
        auto* edit = new UTextEdit(cell, 0, editor_, nullptr, 0);
        view_->setCellEditor(edit);
    } else if (column == kShowColumn && view_) {
        // The toggle changes the text of the show cell, which the table would otherwise go on
        // showing as it was.
        view_->redrawRow(row);
    }
    return true;
}

const char* PMidiInterfaceMatrixDef::getRowText(int32_t row)
{
    PPort* port = getPortAt(row);
    return port ? port->getPortName().text() : nullptr;
}

void PMidiInterfaceMatrixDef::toggleHidden(PPort* port)
{
    if (!port)
        return;
    // Only the step from shown to hidden withdraws the port. Showing it again does not put it back
    // into the merged input or the destination lists.
    if (!(port->getFlags() & PPort::kUnlisted)) {
        if (!port->isInput()) {
            if (PStudio* studio = PStudio::getStudio())
                if (auto* merged = dynamic_cast<PMergedMidiInput*>(studio->findDeviceByName(PMergedMidiInput::kName))) {
                    // An output port of the device is a MIDI source, so it is excluded from the
                    // merged input before that device is reset.
                    merged->setExcluded(port, true);
                    merged->reset(false);
                }
        } else {
            // Each list is rewritten before its generator is reset, so that a reset that reads the
            // list finds the port gone.
            dropDestination("MTCSendPorts", port);
            resetDevice("MTC Generator");
            dropDestination("MCLSendPorts", port);
            resetDevice("MIDI Clock Generator");
        }
    }
    // Flipping the single bit leaves the port's other flags alone.
    port->setFlags(port->getFlags() ^ PPort::kUnlisted);
}

// --- PMidiInterfaceSetupView ----------------------------------------------------------------

PMidiInterfaceSetupView::PMidiInterfaceSetupView(PMidiInterface* interface)
    : UView(URect(0, 0, kWidth, kHeight), nullptr), matrix_(new PMidiInterfaceMatrixDef(interface)),
      matrixRect_(0, 0, kWidth, kMatrixHeight), rows_(matrix_->countRows())
{
    // Sized to the matrix it holds.
    setFrame(matrixRect_, false);
    auto* columns = new UColumnList;
    for (int32_t c = 0; c < PMidiInterfaceMatrixDef::kColumnCount; ++c) {
        const PMidiInterfaceMatrixDef::Column& column = PMidiInterfaceMatrixDef::getColumn(c);
        columns->addColumn(column.width, column.title->getText(), column.minimumWidth, 0);
    }
    matrixView_ = new UMatrixView(matrixRect_, int32_t(kMatrixFlags), matrix_, columns, kMatrixStyle);
    matrixView_->setSizeMode(int16_t(kSizeModeMask));
    addChild(matrixView_);
    // The row count is taken once, in the constructor, so ports added while the page is open do
    // not change it. matrix_ must stay declared before rows_, whose initializer already calls it.
    matrixView_->setRowCount(rows_);
}

PMidiInterfaceSetupView::~PMidiInterfaceSetupView() = default;

bool PMidiInterfaceSetupView::handleMessage(FMessage* message) { return message && message->is("Apply"); }

void registerMidiInterfaceSetupViewClasses()
{
    // With no factory, neither class can be made by name; both need an interface.
    registerClass<PMidiInterfaceMatrixDef>(UMatrixDef::classRecord(), nullptr);
    registerClass<PMidiInterfaceSetupView>(UView::classRecord(), nullptr);
}

} // namespace lumetra
