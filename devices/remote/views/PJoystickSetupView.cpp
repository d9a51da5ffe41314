/*
 * Shows a table with one row for each of two joystick axes and turns menu picks in its cells into
 * the value that axis drives. editCell builds a menu with makeMenu, pops it up and hands the
 * picked position to choose, which updates that row's Choice and gives the joystick both targets
 * again. A menu entry is known only by its position, so makeMenu and choose must walk devices,
 * channels and parameters in the same order. The page is handed out by makePage, which sits in
 * front of the page maker installed before it.
 */
#include "devices/remote/views/PJoystickSetupView.h"

#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "devices/midi/views/PCommandListView.h"
#include "devices/remote/PJoystickDevice.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

UTranslatedString kAxisTitle{"Axis"};
UTranslatedString kDeviceTitle{"Device"};
UTranslatedString kChannelTitle{"Channel"};
UTranslatedString kValueTitle{"Value"};
UTranslatedString kNotAssigned{"Not Assigned"};
UTranslatedString kDeviceItselfText{"Device"};
const char* const kAxes[2] = {"X", "Y"};

constexpr int32_t kHeaderHeight = 16;
constexpr int32_t kTableStyle =
    UMatrixView::kRowSelection | UMatrixView::kSingleSelection | UMatrixView::kClickSelects | UScrollView::kHeader;

// The page maker that was in place before makePage; null when there was none.
PRemote::PageMaker gOthers = nullptr;

// The remote's dynamic type decides: a joystick gets this page, anything else goes to the earlier
// maker.
UView* makePage(PRemote* remote)
{
    if (auto* joystick = dynamic_cast<PJoystickDevice*>(remote))
        return new PJoystickSetupView(joystick);
    return gOthers ? gOthers(remote) : nullptr;
}

// With three devices, indexes 0 to 2 resolve; -1, 3 or a missing studio give null, so callers need
// only test the result.
PDevice* studioDevice(int32_t index)
{
    PStudio* studio = PStudio::getStudio();
    return studio && index >= 0 && index < studio->getDeviceCount() ? studio->getDevice(index) : nullptr;
}

// makeMenu and choose both filter with this. Were they to differ, a picked position would land on
// another device.
bool offered(PDevice* device) { return device && (device->getChannelCount() > 0 || device->getParameterCount() > 0); }

} // namespace

PDeviceNode* PJoystickTargetsDef::nodeOf(const Choice& choice) const
{
    PDevice* device = studioDevice(choice.device);
    if (!device)
        return nullptr;
    // This must come before the range test, since kDeviceItself is -1 and would be turned down
    // there as a bad channel.
    if (choice.channel == kDeviceItself)
        return device;
    return choice.channel >= 0 && choice.channel < device->getChannelCount() ? device->getChannel(choice.channel) : nullptr;
}

CmStr PJoystickTargetsDef::getCellText(int32_t column, int32_t row) const
{
    if (row < 0 || row > 1)
        return CmStr();
    const Choice& choice = choices_[row];
    PDevice* device = studioDevice(choice.device);
    switch (column) {
    case kAxis: return CmStr(kAxes[row]);
    case kDevice: return device ? device->getName() : CmStr(kNotAssigned.getText());
    case kChannel:
        // A fresh Choice already has its channel at kDeviceItself, so without this test a row with
        // no device would read "Device".
        if (!device)
            return CmStr();
        if (choice.channel == kDeviceItself)
            return CmStr(kDeviceItselfText.getText());
        if (PDeviceNode* channel = nodeOf(choice))
            return channel->getName();
        return CmStr();
    case kValue: {
        CmStr name;
        if (PDeviceNode* node = nodeOf(choice); node && choice.tag != 0)
            node->getParameterName(choice.tag, name);
        return name;
    }
    default: return CmStr();
    }
}

bool PJoystickTargetsDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    drawTableCellText(port, getCellText(column, row), cell);
    return true;
}

// Entries get tags 1, 2, 3 and so on, while choose counts positions from 0.
UMenu* PJoystickTargetsDef::makeMenu(int32_t column, int32_t row) const
{
    if (row < 0 || row > 1)
        return nullptr;
    const Choice& choice = choices_[row];
    auto* menu = new UMenu("Popup");
    int32_t tag = 0;
    auto add = [&](const char* title) { return menu->appendItem(title, ++tag); };
    PStudio* studio = PStudio::getStudio();
    switch (column) {
    case kDevice:
        add(kNotAssigned.getText());
        for (int32_t i = 0; studio && i < studio->getDeviceCount(); ++i)
            if (offered(studio->getDevice(i)))
                add(studio->getDevice(i)->getName().text());
        return menu;
    case kChannel:
        if (PDevice* device = studioDevice(choice.device)) {
            add(kDeviceItselfText.getText());
            // A null channel still gets an entry, an empty one, so that position i + 1 keeps
            // meaning channel i.
            for (int32_t i = 0; i < device->getChannelCount(); ++i)
                add(device->getChannel(i) ? device->getChannel(i)->getName().text() : "");
            return menu;
        }
        break;
    case kValue:
        if (PDeviceNode* node = nodeOf(choice)) {
            for (int32_t i = 0; i < node->getParameterCount(); ++i) {
                CmStr name;
                node->getParameterName(node->getParameterValue(i), name);
                add(name.text());
            }
            return menu;
        }
        break;
    default: break;
    }
    // The menu was created before the column was looked at, so a cell that has nothing to list
    // must release it here.
    menu->release();
    return nullptr;
}

// Picking a device or a channel resets the finer choices. The tag goes back to 0, and the axis
// drives nothing until a parameter is picked.
void PJoystickTargetsDef::choose(int32_t column, int32_t row, int32_t index)
{
    if (index < 0 || row < 0 || row > 1)
        return;
    Choice& choice = choices_[row];
    switch (column) {
    case kDevice: {
        // The menu's entries after "Not Assigned" are the offered devices in studio order.
        choice = Choice();
        PStudio* studio = PStudio::getStudio();
        int32_t seen = 0;
        // Counts only offered devices until the count reaches index. If devices 0 and 2 are
        // offered and 1 is not, index 2 gives device 2. Index 0 skips the loop and leaves device
        // at -1.
        for (int32_t i = 0; studio && i < studio->getDeviceCount() && index > 0; ++i)
            if (offered(studio->getDevice(i)) && ++seen == index)
                choice.device = i;
        break;
    }
    case kChannel:
        // Position 0 is the device itself and position 3 is channel 2.
        choice.channel = index == 0 ? kDeviceItself : index - 1;
        choice.tag = 0;
        break;
    case kValue:
        if (PDeviceNode* node = nodeOf(choice); node && index < node->getParameterCount())
            choice.tag = node->getParameterValue(index);
        break;
    default: return;
    }
    if (!joystick_)
        return;
    // The axis drives the chosen value, or nothing until one is chosen; the other keeps its own.
    PDeviceNode* node = nodeOf(choice);
    UValue* target = node && choice.tag != 0 ? node->queryParameterKind5(choice.tag) : nullptr;
    // assignTargets takes both axes at once, so the other axis's present value is read from its
    // fader and passed back unchanged.
    if (row == 0)
        joystick_->assignTargets(target, joystick_->getYFader().getValue());
    else
        joystick_->assignTargets(joystick_->getXFader().getValue(), target);
}

bool PJoystickTargetsDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    UMenu* menu = column == kAxis ? nullptr : makeMenu(column, row);
    if (!menu)
        return false;
    // A dismissed menu gives -1, which choose ignores; the cell still counts as handled.
    const int32_t chosen = popUpAtTableCell(view_, menu, cell);
    menu->release();
    choose(column, row, chosen);
    // One pick can change several cells, as a new device also clears the channel and value texts.
    if (view_)
        view_->invalidateAll();
    return true;
}

PJoystickSetupView::PJoystickSetupView(PJoystickDevice* joystick) : UView(URect(), nullptr)
{
    // The column widths add up to 60 + 120 + 120 + 100 = 400, and the height is 16 + 54 = 70. The
    // table fills that frame exactly.
    int32_t width = 0;
    auto* columns = new UColumnList();
    const char* titles[PJoystickTargetsDef::kColumnCount] = {kAxisTitle.getText(), kDeviceTitle.getText(),
                                                              kChannelTitle.getText(), kValueTitle.getText()};
    for (int32_t c = 0; c < PJoystickTargetsDef::kColumnCount; ++c) {
        columns->addColumn(PJoystickTargetsDef::kColumnWidths[c], titles[c], PJoystickTargetsDef::kColumnWidths[c], 0);
        width += PJoystickTargetsDef::kColumnWidths[c];
    }
    const int32_t height = kHeaderHeight + 3 * 18;
    setFrame(URect(0, 0, width, height), false);
    table_ = new UMatrixView(URect(0, 0, width, height), kTableStyle, new PJoystickTargetsDef(joystick), columns,
                             kHeaderHeight);
    table_->setRowCount(2);
    addChild(table_);
}

// "Apply" is answered: every choice takes effect as it is made.
bool PJoystickSetupView::handleMessage(FMessage* message)
{
    if (message && message->is("Apply"))
        return true;
    return UView::handleMessage(message);
}

void installJoystickPageMaker()
{
    // Without this test a second call would store makePage in gOthers, and makePage would then
    // call itself endlessly for a remote that is no joystick.
    if (PRemote::getPageMaker() != &makePage) {
        gOthers = PRemote::getPageMaker();
        PRemote::setPageMaker(&makePage);
    }
}

void registerJoystickSetupClasses()
{
    // Instances made this way use the default constructor and have no joystick; choose then
    // records the choice but assigns nothing.
    registerClass<PJoystickTargetsDef>(UMatrixDef::classRecord(), &createDefaultInstance<PJoystickTargetsDef>);
    registerClass<PJoystickSetupView>(UView::classRecord(), &createDefaultInstance<PJoystickSetupView>);
}

} // namespace lumetra
