/*
 * Builds the link device's setup page and keeps its controls and the device in step. The switches,
 * menus and number boxes work on tagged values owned by the page, so a user's change arrives in
 * update(), which picks the device call by tag. Changes on the device come the other way: the idle
 * pass asks for them and refills the values. filling_ is raised during such refills so that
 * update() does not send them back to the device. The station list reads the device directly when
 * it draws, and a page without a device stays empty.
 */
#include "transport/link/ZovSkarnSetupView.h"

#include "devices/transport/DevicesTransportRegistration.h"
#include "devices/transport/TransportDevice.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/Registration.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "model/MModelServices.h"
#include "transport/link/ZOVSkarnMidiDevice.h"
#include "transport/link/ZovSkarn.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UColumnList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {

UTranslatedString activeText{"Active"};
UTranslatedString selfTestText{"Self Test"};
UTranslatedString dataOnlyText{"Active BSIO Ports for Data only"};
UTranslatedString inputText{"BSIO Input"};
UTranslatedString outputText{"BSIO Output"};
UTranslatedString onlineText{"Online"};
UTranslatedString offsetText{"Offset"};
UTranslatedString midiInsText{"Ins    MIDI"};
UTranslatedString midiOutsText{"Outs"};
UTranslatedString numberColumn{"N"};
UTranslatedString deviceColumn{"Device"};
UTranslatedString onlineColumn{"Online"};
UTranslatedString selfTestRow{"SELF TEST"};
UTranslatedString transmitRow{"Transmit: "};
UTranslatedString receiveRow{"Receive: "};
UTranslatedString errorsRow{"Errors: "};

constexpr uint32_t kMenuStyle = 0x2001;
constexpr uint32_t kBoxStyle = 0x1001;
constexpr int32_t kListFlags = 0x20C1A;
constexpr int32_t kHeaderHeight = 16;
constexpr int32_t kLabelWidth = 80;
constexpr int32_t kWidth = 320;
constexpr int32_t kLamp = 14;
constexpr int32_t kListRows = 6;
constexpr int32_t kTextInset = 3;
constexpr int32_t kSelfTestRows = 4;
constexpr const char* kTransportSection = "Transport";

// Shown once a run of the program.
bool gWideWarningShown = false;
bool gSelfTestHintShown = false;

std::string timecodeSource()
{
    auto* text = dynamic_cast<CmString*>(FDefaultPool::getObject(kTransportSection, "TimecodeSource", "CmString", 0));
    return text ? text->text() : std::string();
}

// The transport device follows the link as its timecode source, or not.
void setTransportSync(bool on)
{
    // The setting is written before the transport is looked up, so the choice is stored even when
    // there is no transport device to tell. The new CmString is handed to the pool and not
    // released here.
    FDefaultPool::setObject(kTransportSection, "TimecodeSource", new CmString(on ? ZovSkarn::kDeviceName : "None"), 0);
    TransportDevice* transport = TransportDevice::getTransportDevice();
    if (!transport)
        return;
    if (UValue* sync = transport->getParameterTag("syncActive"))
        sync->setValue(on ? 1 : 0);
    FMessage change("SyncSetupChange");
    transport->handleMessage(&change);
}

UView* makeSetupView(ZovSkarn* device) { return new ZovSkarnSetupView(device); }

} // namespace

// ---------------------------------------------------------------- the lamp

UBlink::UBlink(const URect& frame, const char* letters, uint32_t rgb) : UControl(frame, letters, 0, 0, 1), rgb_(rgb) {}

// Repaints the whole lamp whatever part is asked for; the area only goes on to UControl. The
// letters go on after the fill, which would otherwise cover them.
void UBlink::draw(const URect& area)
{
    UDrawPort port(this);
    port.focus();
    URect all;
    getLocalRect(all);
    UScheme standard;
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    port.setPen(scheme->getPen(SchemeElement::kFrame));
    port.frameRect(all);
    URect inside = all;
    inside.inset(2);
    if (getIntValue() != 0)
        port.setBrush(UBrush(UColor(rgb_)));
    else
        port.setBrushColor(4);
    port.fillRect(inside);
    if (!getName().isEmpty()) {
        port.setFont(scheme->getFont(SchemeFont::kLabelFont));
        port.drawTextInRect(getName().text(), all, 0, 0);
    }
    UControl::draw(area);
}

// ---------------------------------------------------------------- the station list

void ZovSkarnStationList::cellText(const ZovSkarn& device, int32_t column, int32_t row, char* text, size_t size)
{
    // Cleared first, because several paths below return without writing and must leave an empty
    // cell. The buffer therefore needs room for at least one character; longer texts are cut to
    // fit.
    text[0] = 0;
    // The self test takes over the whole list and uses only the second column: row 0 is the title
    // and rows 1 to 3 pair a label with its count, so row 3 shows labels[2] with counts[2], the
    // errors.
    if (device.isSelfTestOn()) {
        if (column != 1)
            return;
        uint32_t counts[3] = {};
        device.getSelfTestCounts(&counts[0], &counts[1], &counts[2]);
        const char* labels[3] = {transmitRow.getText(), receiveRow.getText(), errorsRow.getText()};
        if (row == 0)
            std::snprintf(text, size, "%s", selfTestRow.getText());
        else if (row >= 1 && row <= 3)
            std::snprintf(text, size, "%s %d", labels[row - 1], int(counts[row - 1]));
        return;
    }
    const SkarnStation* station = device.getStation(row);
    if (!station)
        return;
    // Rows count from 0 but are shown from 1. Bit 0 of the flags chooses between star and dash in
    // the Online column, and the fourth column gets no text.
    if (column == 0)
        std::snprintf(text, size, "%d", int(row + 1));
    else if (column == 1)
        std::snprintf(text, size, "%s", station->name);
    else if (column == 2)
        std::snprintf(text, size, "%s", (station->flags & 1) ? " * " : " - ");
}

bool ZovSkarnStationList::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    ZovSkarn* device = page_ ? page_->getDevice() : nullptr;
    if (!port || !device)
        return true;
    char text[64];
    cellText(*device, column, row, text, sizeof text);
    // This station's own row stands out in bold. The rows of the self test are not stations, so
    // the index means nothing there; an index outside the list matches no row.
    if (!device->isSelfTestOn() && row == device->getMyIndex()) {
        UFont bold = port->getFont();
        bold.setStyle(UFont::kBold);
        port->setFont(bold);
    }
    port->drawTextInRect(text, cell, 1, kTextInset);
    return true;
}

// Only this station's own name can be edited, so other rows and columns are turned down, as is the
// whole list during a self test. A device found here also proves that page_ is set, which the last
// line relies on.
bool ZovSkarnStationList::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    ZovSkarn* device = page_ ? page_->getDevice() : nullptr;
    if (!device || device->isSelfTestOn() || column != 1 || row != device->getMyIndex())
        return false;
    return page_->editName(cell);
}

// ---------------------------------------------------------------- the page

ZovSkarnSetupView::ZovSkarnSetupView() : UView(URect(0, 0, kWidth, 300), nullptr) {}

// Order matters: build() makes the values and the list that the two refills write to, and the idle
// pass is joined only when they are complete. When no device can be had, the page stops here with
// no controls, and idle(), update(), editName() and onMouseDown() test device_ for that case.
ZovSkarnSetupView::ZovSkarnSetupView(ZovSkarn* device) : UView(URect(0, 0, kWidth, 300), nullptr), device_(device)
{
    if (!device_) {
        ZovSkarn::startup();
        device_ = ZovSkarn::get();
    }
    if (!device_)
        return;
    device_->configureEngine();
    build();
    refreshSwitches();
    rebuildMenus();
    if (MIdleHook* hook = MModelServices::instance().idle) {
        hook->addIdleReceiver(this);
        idleReceiver_ = true;
    }
}

ZovSkarnSetupView::~ZovSkarnSetupView()
{
    if (idleReceiver_)
        if (MIdleHook* hook = MModelServices::instance().idle)
            hook->removeIdleReceiver(this);
    // Each value loses its owner before it is released. If something still holds a reference, such
    // as a control that the base class has yet to destroy, a late change cannot call into a page
    // that is being taken down.
    for (UIntValue*& value : values_)
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
            value = nullptr;
        }
    if (nameValue_) {
        nameValue_->setOwner(nullptr, 0);
        nameValue_->release();
    }
}

void ZovSkarnSetupView::resetHintsForTesting() { gWideWarningShown = gSelfTestHintShown = false; }

// Tags map to slots by subtracting kFirstTag: 1010 gives slot 10, the last of 11, and 1011 gives
// null. Tag 1006 is unused and the name's tag 1008 has its value in nameValue_, so both give null
// as well.
UIntValue* ZovSkarnSetupView::getValue(int32_t tag) const
{
    const int32_t i = tag - kFirstTag;
    return i >= 0 && i < kTagCount ? values_[i] : nullptr;
}

UView* ZovSkarnSetupView::getControl(int32_t tag) const
{
    const int32_t i = tag - kFirstTag;
    return i >= 0 && i < kTagCount ? controls_[i] : nullptr;
}

// Makes the page the owner, which is what brings the value's changes to update(), and stores the
// pointer that the destructor releases. The slot is not range checked, so the tag must lie within
// kTagCount of kFirstTag.
UIntValue* ZovSkarnSetupView::makeValue(int32_t tag, UIntValue* value)
{
    value->setOwner(this, tag);
    values_[tag - kFirstTag] = value;
    return value;
}

void ZovSkarnSetupView::build()
{
    UScheme standard;
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t field = scheme->getMetric(SchemeMetric::kDataFieldHeight);
    const int32_t check = scheme->getMetric(SchemeMetric::kCheckBoxHeight);
    const int32_t inner = kWidth - 2 * m;
    auto place = [&](int32_t tag, UView* control) {
        controls_[tag - kFirstTag] = control;
        addChild(control);
    };
    auto labelled = [&](int32_t top, const char* text, int32_t width, UView* control) {
        addChild(new ULabel(URect(m, top, m + kLabelWidth, top + field), text, 1, 0));
        control->setFrame(URect(m + kLabelWidth, top, m + kLabelWidth + width, top + field), false);
        return control;
    };

    int32_t top = m;
    const int32_t half = inner / 2;
    place(kActiveTag, new UCheckBox(URect(m, top, m + half - 2 * kLamp - m, top + check),
                                    makeValue(kActiveTag, new UIntValue(0, 1)), activeText.getText()));
    // Both lamps sit at the right end of the left half. With a margin of 8, inner is 304 and half
    // is 152: the Active box ends at 124, the lamps cover 128 to 142 and 146 to 160, and Self Test
    // starts at 168.
    receiveLamp_ = new UBlink(URect(m + half - 2 * kLamp - m / 2, top, m + half - kLamp - m / 2, top + kLamp), "R", 0x00C000);
    transmitLamp_ = new UBlink(URect(m + half - kLamp, top, m + half, top + kLamp), "T", 0xE00000);
    addChild(receiveLamp_);
    addChild(transmitLamp_);
    place(kSelfTestTag, new UCheckBox(URect(m + half + m, top, m + inner, top + check),
                                      makeValue(kSelfTestTag, new UIntValue(0, 1)), selfTestText.getText()));
    top += check + m;
    place(kDataOnlyTag, new UCheckBox(URect(m, top, m + inner, top + check), makeValue(kDataOnlyTag, new UIntValue(0, 1)),
                                      dataOnlyText.getText()));
    top += check + m;
    place(kInputTag, labelled(top, inputText.getText(), inner - kLabelWidth,
                              new UOptionMenu(URect(), kMenuStyle, makeValue(kInputTag, new UStringListValue()), nullptr, 0)));
    top += field + m;
    place(kOutputTag, labelled(top, outputText.getText(), inner - kLabelWidth,
                               new UOptionMenu(URect(), kMenuStyle, makeValue(kOutputTag, new UStringListValue()), nullptr, 0)));
    top += field + m;
    place(kOnlineTag, new UCheckBox(URect(m, top, m + half, top + check), makeValue(kOnlineTag, new UIntValue(0, 1)),
                                    onlineText.getText()));
    addChild(new ULabel(URect(m + half, top, m + half + kLabelWidth / 2, top + field), offsetText.getText(), 1, 0));
    auto* offset = new UValueBox(URect(m + half + kLabelWidth / 2, top, m + inner, top + field), kBoxStyle,
                                 makeValue(kOffsetTag, new UIntValue(-100000, 100000)), nullptr, 0);
    place(kOffsetTag, offset);
    top += field + m;
    // The link's MIDI ports: those MIDI comes in through, and those it goes out through.
    addChild(new ULabel(URect(m, top, m + kLabelWidth, top + field), midiInsText.getText(), 1, 0));
    place(kMidiInsTag, new UValueBox(URect(m + kLabelWidth, top, m + half, top + field), kBoxStyle,
                                     makeValue(kMidiInsTag, new UIntValue(0, ZOVSkarnMidiDevice::kMaxPorts)), nullptr, 0));
    addChild(new ULabel(URect(m + half, top, m + half + kLabelWidth / 2, top + field), midiOutsText.getText(), 1, 0));
    place(kMidiOutsTag, new UValueBox(URect(m + half + kLabelWidth / 2, top, m + inner, top + field), kBoxStyle,
                                      makeValue(kMidiOutsTag, new UIntValue(0, ZOVSkarnMidiDevice::kMaxPorts)), nullptr, 0));
    top += field + m;

    auto* columns = new UColumnList;
    columns->addColumn(30, numberColumn.getText(), 30, 0);
    columns->addColumn(180, deviceColumn.getText(), 180, 0);
    columns->addColumn(40, onlineColumn.getText(), 40, 0);
    columns->addColumn(30, "", 30, 0);
    const int32_t rowHeight = scheme->getMetric(SchemeMetric::kListRowHeight);
    list_ = new UMatrixView(URect(m, top, m + inner, top + kHeaderHeight + kListRows * rowHeight + 2), kListFlags,
                            new ZovSkarnStationList(this), columns, kHeaderHeight);
    list_->setRowHeight(rowHeight);
    addChild(list_);
    sizeToChildren(m, m);
}

// Skips a tag that has no value. It raises no guard itself: refreshSwitches() holds filling_
// around its calls, and that is what stops update() there.
void ZovSkarnSetupView::setQuietly(int32_t tag, int32_t value)
{
    if (UIntValue* v = getValue(tag))
        v->setValue(value);
}

void ZovSkarnSetupView::refreshSwitches()
{
    // Without this flag update() would carry out each refill on the device as if the user had
    // clicked.
    filling_ = true;
    setQuietly(kActiveTag, device_->isLinkActive() ? 1 : 0);
    setQuietly(kOnlineTag, device_->isOnline() ? 1 : 0);
    setQuietly(kDataOnlyTag, device_->getBandwidthBits() > 1 ? 1 : 0);
    setQuietly(kSelfTestTag, device_->isSelfTestOn() ? 1 : 0);
    setQuietly(kOffsetTag, device_->getTransmitTimeOffset());
    if (const ZOVSkarnMidiDevice* midi = ZOVSkarnMidiDevice::get()) {
        setQuietly(kMidiInsTag, midi->getVisibleOutputs());
        setQuietly(kMidiOutsTag, midi->getVisibleInputs());
    }
    // A device already in the wide mode counts as warned about, so the alert does not come up for
    // it later in the run.
    if (device_->getBandwidthBits() > 1)
        gWideWarningShown = true;
    if (list_) {
        list_->setRowCount(device_->isSelfTestOn() ? kSelfTestRows : device_->getStationCount());
        list_->invalidateAll();
    }
    filling_ = false;
}

// An entry's place in the menu is its channel number, so a channel whose name cannot be read still
// gets an entry: channel 2 appears as 3. Skipping it would shift the ones after it.
void ZovSkarnSetupView::rebuildMenus()
{
    filling_ = true;
    for (int32_t tag : {int32_t(kInputTag), int32_t(kOutputTag)}) {
        auto* list = dynamic_cast<UStringListValue*>(getValue(tag));
        if (!list)
            continue;
        list->removeAll();
        const bool input = tag == kInputTag;
        const int32_t count = input ? device_->getInputCount() : device_->getOutputCount();
        for (int32_t i = 0; i < count; ++i) {
            char name[64] = {};
            if (!(input ? device_->getInputName(i, name) : device_->getOutputName(i, name)))
                std::snprintf(name, sizeof name, "%d", int(i + 1));
            list->appendString(name);
        }
        const int32_t port = input ? device_->getInputPort() : device_->getOutputPort();
        // A port outside the list is shown as the first entry but not changed on the device,
        // because filling_ is still set: port 5 with two channels shows entry 0, and the device
        // keeps 5.
        list->setValue(port >= 0 && port < count ? port : 0);
    }
    filling_ = false;
}

// Turns a running count into a visible flash. A changed count lights the lamp and sets the
// countdown to 3; passes without change take it to 2, 1 and 0, and the third puts the lamp out.
// Steady traffic restarts the countdown, so the lamp stays lit. Testing for a difference, not for
// a greater count, also works when the count wraps round.
void ZovSkarnSetupView::blink(UBlink* lamp, uint32_t count, uint32_t& seen, int32_t& countdown)
{
    if (!lamp)
        return;
    if (count != seen) {
        seen = count;
        countdown = kLampPasses;
        lamp->setIntValue(1);
    } else if (countdown > 0 && --countdown == 0) {
        lamp->setIntValue(0);
    }
}

void ZovSkarnSetupView::idle()
{
    if (!device_)
        return;
    if (device_->takeChanged())
        refreshSwitches();
    blink(receiveLamp_, device_->getReceiveCount(), seenReceive_, receiveCountdown_);
    blink(transmitLamp_, device_->getTransmitCount(), seenTransmit_, transmitCountdown_);
}

bool ZovSkarnSetupView::handleMessage(FMessage* message)
{
    if (message && message->isID(ZovSkarn::kIdleMessage)) {
        idle();
        return false;
    }
    return UView::handleMessage(message);
}

bool ZovSkarnSetupView::onMouseDown(const UPoint& where)
{
    // The menus list the driver's channels as they are now.
    if (device_)
        rebuildMenus();
    return UView::onMouseDown(where);
}

bool ZovSkarnSetupView::editName(const URect& cell)
{
    if (!list_ || !device_)
        return false;
    // The value of an earlier edit is kept until now. It is cut from the page before the release,
    // so an old editor can no longer rename the station.
    if (nameValue_) {
        nameValue_->setOwner(nullptr, 0);
        nameValue_->release();
    }
    nameValue_ = new UStringValue(device_->getStationName());
    nameValue_->setOwner(this, kNameTag);
    auto* edit = new UTextEdit(cell, 0, nameValue_, nullptr, 0);
    if (UScheme* scheme = list_->getScheme()) {
        edit->setFont(scheme->getFont(SchemeFont::kListFont));
        edit->setTextBrush(scheme->getBrush(SchemeElement::kListFore));
    }
    list_->setCellEditor(edit);
    return true;
}

void ZovSkarnSetupView::activeClicked(bool on)
{
    if (on && device_->getBandwidthBits() > 1 && !gWideWarningShown) {
        showNoteAlert(kWideWarning);
        gWideWarningShown = true;
    }
    // Read before setActive(), so the test below does not depend on what that call does to the
    // online state. The timecode source is then reset only if it names this link; another source
    // stays chosen.
    const bool wasOnline = device_->isOnline();
    device_->setActive(on);
    if (!on && wasOnline) {
        if (timecodeSource() == ZovSkarn::kDeviceName)
            setTransportSync(false);
        device_->setOnline(false);
        setQuietly(kOnlineTag, 0);
    }
}

void ZovSkarnSetupView::onlineClicked(bool on)
{
    // Ticking Online brings an inactive link up first and shows that in the Active box.
    if (on && !device_->isLinkActive()) {
        device_->setActive(true);
        setQuietly(kActiveTag, 1);
    }
    device_->setOnline(on);
    if (FDefaultPool::getSection(kTransportSection, 0, false))
        setTransportSync(on);
    device_->setOnline(on);
}

void ZovSkarnSetupView::dataOnlyClicked(bool on)
{
    // With the link off, no alert is shown here; activeClicked() checks for the wide mode when the
    // link is turned on. Both use one flag, so the warning comes once at most.
    if (on && device_->isLinkActive() && !gWideWarningShown) {
        showNoteAlert(kWideWarning);
        gWideWarningShown = true;
    }
    device_->setBandwidthBits(on ? kWideBits : 1);
    // Shows the width the device reports, so the box falls back if the request was not taken.
    setQuietly(kDataOnlyTag, device_->getBandwidthBits() > 1 ? 1 : 0);
}

void ZovSkarnSetupView::selfTestClicked(bool on)
{
    // The hint comes with the first click in either direction, and before the test is started,
    // since the test needs the cable it asks for.
    if (!gSelfTestHintShown) {
        gSelfTestHintShown = true;
        showNoteAlert(kSelfTestHint);
    }
    if (on)
        device_->startSelfTest();
    else
        device_->stopSelfTest();
}

void ZovSkarnSetupView::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || !device_ || (value->getOwner() != this))
        return UView::update(sender, hint);
    if (filling_)
        return;
    const int32_t v = value->getValue();
    switch (value->getTag()) {
    case kInputTag: device_->setInputPort(v); break;
    case kOutputTag: device_->setOutputPort(v); break;
    case kActiveTag: activeClicked(v != 0); break;
    case kOnlineTag: onlineClicked(v != 0); break;
    case kDataOnlyTag: dataOnlyClicked(v != 0); break;
    case kSelfTestTag: selfTestClicked(v != 0); break;
    case kOffsetTag: device_->setTransmitTimeOffset(v); break;
    case kMidiInsTag:
    case kMidiOutsTag:
        if (ZOVSkarnMidiDevice* midi = ZOVSkarnMidiDevice::get()) {
            const bool ins = value->getTag() == kMidiInsTag;
            if (ins)
                midi->setVisibleOutputs(v);
            else
                midi->setVisibleInputs(v);
            // The device may settle on another count than the one asked for, so the box is set to
            // what it reports. The guard keeps this correction from being handled as a new
            // request.
            filling_ = true;
            value->setValue(ins ? midi->getVisibleOutputs() : midi->getVisibleInputs());
            filling_ = false;
        }
        break;
    case kNameTag:
        // Only the latest edit counts. The name is set first, so that it is in place when the
        // engine is configured.
        if (value == nameValue_) {
            device_->setStationName(nameValue_->getText().text());
            device_->configureEngine();
        }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- registration

namespace {

// Besides the classes, this hands the device its way to make the page. Instances made through the
// class records use the default constructors, so such a page has no device and no controls.
void registerLinkViewClasses()
{
    registerClass<ZovSkarnSetupView>(UView::classRecord(), &createDefaultInstance<ZovSkarnSetupView>);
    registerClass<UBlink>(UControl::classRecord(), &createDefaultInstance<UBlink>);
    ZovSkarn::setViewMaker(&makeSetupView);
}

} // namespace

RegistrationTable& transportLinkViewsRegistrationTable()
{
    // Built on the first call and kept, so it does not depend on the order in which source files
    // set up their statics.
    static RegistrationTable table("transport_link_views",
                                   {&transportLinkRegistrationTable(), &controlsRegistrationTable(),
                                    &devicesTransportRegistrationTable()},
                                   {&registerLinkViewClasses});
    return table;
}

void registerTransportLinkViews() { transportLinkViewsRegistrationTable().run(); }

} // namespace lumetra
