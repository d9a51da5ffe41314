/*
 * Builds the deck's audio setup page and its modal expert dialog, and hooks both into the host's
 * class registration. Each control edits a UIntValue whose owner is the page or dialog; the
 * value's tag brings a change back to update(), and tag minus the first tag is its index in
 * values_ and controls_. Settings travel through setting(), store() and their text counterparts,
 * all under one studio section. The page builds its controls before it reads settings into them,
 * then writes six settings back on "Apply" and reloads the driver. A driver change takes its own
 * path through chooseDriver(), which refills the page afterwards.
 */
#include "zovhost/deck/ZOVSetupView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "devices/core/PStudio.h"
#include "engine/EngineCalls.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/Registration.h"
#include "ui/controls/ControlsRegistration.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/deck/ZOVPerformanceWindow.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "model/MModelServices.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UAlert.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/ZOVDialogParts.h"
#include "zovhost/deck/ZOVJackPanel.h"
#include "zovhost/deck/ZOVRecordDialog.h"

namespace lumetra {

namespace {
UTranslatedString bufferCountText{"Number of Disk Buffers"};
UTranslatedString bufferSizeText{"Disk Buffer Size"};
UTranslatedString driverText{"BSIO Driver"};
UTranslatedString clockSourceText{"Clock Source"};
UTranslatedString controlPanelText{"Control Panel"};
UTranslatedString releaseText{"Release BSIO Driver in Background"};
UTranslatedString audioBufferText{"Audio Buffer Size"};
UTranslatedString directMonitorText{"Direct Monitoring"};
UTranslatedString expertText{"Expert..."};
UTranslatedString recordFilesText{"Record Files..."};
UTranslatedString switchQuestion{"Do you want to switch the BSIO driver?"};
UTranslatedString switchText{"Switch"};
UTranslatedString keepText{"Keep"};
UTranslatedString kbText{"KB"};
UTranslatedString samplesText{"Samples"};

UTranslatedString expertTitle{"ZOV Engine Expert Settings"};
UTranslatedString priorityText{"Audio Priority"};
UTranslatedString preloadText{"Preload Amount"};
UTranslatedString readText{"None Buffered Read"};
UTranslatedString writeText{"None Buffered Write"};
UTranslatedString lowerLatencyText{"Lower Latency"};
UTranslatedString multiProcessingText{"Multi Processing"};
UTranslatedString defaultText{"Default"};

// The page and the expert dialog share this one section, so a key used by either must not be
// reused by the other with another meaning.
constexpr const char* kSection = ZOVDeck::kDeviceName;
// A frame with its title in the top edge; option menus with their title at the left.
constexpr int32_t kGroupStyle = 3;
constexpr uint32_t kMenuStyle = 0x2001;
constexpr uint32_t kBoxStyle = 0x1001;
// The two page label widths are minimums: build() widens a column when a translated label needs
// more. kExpertLabel is used as it stands, without measuring.
constexpr int32_t kShortLabel = 80;
constexpr int32_t kLongLabel = 150;
constexpr int32_t kButtonWidth = 120;
constexpr int32_t kExpertLabel = 120;

// Reads a number from the deck's section. Without a studio, or when the lookup reports failure,
// the fallback is returned, even if the failed call wrote to `value`.
int32_t setting(const char* key, int32_t fallback)
{
    int32_t value = fallback;
    PStudio* studio = PStudio::getStudio();
    if (!studio || !studio->getDefaultValue(kSection, key, value))
        value = fallback;
    return value;
}

// Without a studio the setting is dropped silently, so callers need no check of their own.
void store(const char* key, int32_t value)
{
    if (PStudio* studio = PStudio::getStudio())
        studio->setDefaultValue(kSection, key, value);
}

void storeText(const char* key, const char* text)
{
    if (PStudio* studio = PStudio::getStudio())
        studio->setDefaultObject(kSection, key, new CmString(text));
}

// Returns a copy, so the caller does not depend on the studio's object. No studio, no entry and an
// entry that is not a CmString all give an empty string.
std::string storedText(const char* key)
{
    PStudio* studio = PStudio::getStudio();
    auto* text = dynamic_cast<CmString*>(studio ? studio->getDefaultObject(kSection, key) : nullptr);
    return text ? std::string(text->text()) : std::string();
}

// The first size of the list at least the value; -1 when none is.
template <size_t N> int32_t firstAtLeast(const int32_t (&sizes)[N], int32_t value)
{
    for (size_t i = 0; i < N; ++i)
        if (sizes[i] >= value)
            return int32_t(i);
    return -1;
}

// Makes one entry per size, such as "32 KB", in the order of the array. The menu's index is
// therefore also the index into the size array, which handleMessage() relies on when it turns the
// choice back into a number. The caller takes over the new value.
template <size_t N> UStringListValue* sizeList(const int32_t (&sizes)[N], const char* unit)
{
    auto* list = new UStringListValue();
    for (int32_t size : sizes) {
        char text[48];
        std::snprintf(text, sizeof text, "%d %s", size, unit);
        list->appendString(text);
    }
    return list;
}

// Selects without announcing: filling the page is no change of the user's.
void select(UIntValue* value, int32_t index)
{
    // An index outside the value's range is ignored and the old choice stays. This is how the -1
    // of firstAtLeast() ends up changing nothing.
    if (value && index >= value->getMin() && index <= value->getMax())
        value->setValue(index);
}

// A control with its label at its left in the row; the label takes `labelWidth`.
UView* labelled(UView* parent, const URect& row, int32_t labelWidth, const char* text, UView* control)
{
    // Only the label is added to the parent here; the caller still has to add the returned
    // control. The frame the control was made with is replaced: a row from 10 to 220 with a label
    // width of 100 gives a label from 10 to 110 and a control from 110 to 220.
    parent->addChild(new ULabel(URect(row.left, row.top, row.left + labelWidth, row.bottom), text, 1, 0));
    control->setFrame(URect(row.left + labelWidth, row.top, row.right, row.bottom), false);
    return control;
}

using deckdialogs::schemeOf;
} // namespace

// ---------------------------------------------------------------- the page

ZOVSetupView::ZOVSetupView() : UView(URect(0, 0, 250, 350), nullptr) {}

// Without a device no value or control is made, so every entry of values_ and controls_ stays
// null. Methods that use those entries directly must first make sure that device_ is set.
ZOVSetupView::ZOVSetupView(ZOVDeck* device) : UView(URect(0, 0, 250, 350), nullptr), device_(device)
{
    if (!device_)
        return;
    // The order matters: readSettings() finds its targets through getValue() and getControl(),
    // which have nothing to give before build() has run.
    build();
    readSettings();
}

// Only the values are released here. The entries of controls_ were handed to their frames with
// addChild() and are not this class's to release.
ZOVSetupView::~ZOVSetupView()
{
    deckdialogs::releaseOwned(values_);
}

UIntValue* ZOVSetupView::getValue(int32_t tag) const
{
    return deckdialogs::byTag(values_, tag, kBufferCountTag);
}

UView* ZOVSetupView::getControl(int32_t tag) const
{
    return deckdialogs::byTag(controls_, tag, kBufferCountTag);
}

// Makes the page the value's owner under the given tag, which is what lets update() tell the
// controls apart, and puts it in values_ for release by the destructor. The index is not checked:
// the tag must lie in 100..109, and each tag may be used once, since a second value would
// overwrite the pointer to the first.
UIntValue* ZOVSetupView::makeValue(int32_t tag, UIntValue* value)
{
    value->setOwner(this, tag);
    values_[tag - kBufferCountTag] = value;
    return value;
}

// Measures the texts first, fixes the page's width, and then stacks two groups from top to bottom,
// with `top` running down inside each group. Every tag gets both a value and a control, so with a
// device all ten entries of each array are filled.
void ZOVSetupView::build()
{
    UScheme standard;
    UScheme* scheme = schemeOf(*this, standard);
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t field = scheme->getMetric(SchemeMetric::kDataFieldHeight);
    const int32_t check = scheme->getMetric(SchemeMetric::kCheckBoxHeight);
    const int32_t button = scheme->getMetric(SchemeMetric::kButtonHeight);

    // The label columns as wide as their widest label needs in the scheme's label font (a
    // gap of half a margin before the control), and the page as much wider as they and
    // the check boxes' texts need; the controls keep the width they have beside the
    // narrowest columns.
    auto* releaseBox = new UCheckBox(URect(), makeValue(kReleaseTag, new UIntValue(0, 1)), releaseText.getText());
    // Both check boxes are made with empty frames ahead of the layout because their box width and
    // name go into the width calculation below; they get their real frames when their rows are
    // reached.
    auto* monitorBox =
        new UCheckBox(URect(), makeValue(kDirectMonitorTag, new UIntValue(0, 1)), directMonitorText.getText());
    const UFont labelFont = scheme->getFont(SchemeFont::kLabelFont);
    // Gives the widest of the texts plus half a margin, but never less than `least`.
    auto column = [&](std::initializer_list<const char*> texts, int32_t least) {
        for (const char* text : texts)
            least = std::max(least, measureTextWidth(labelFont, text) + m / 2);
        return least;
    };
    const int32_t shortLabel =
        column({bufferCountText.getText(), bufferSizeText.getText(), audioBufferText.getText()}, kShortLabel);
    const int32_t longLabel = column({driverText.getText(), clockSourceText.getText()}, kLongLabel);
    const int32_t standardInner = getWidth() - 4 * m;
    // Whatever a label column gains over its minimum is added to the row, so the control beside it
    // keeps its width. With a margin of 10 the standard row is 250 - 40 = 210; a short column of
    // 100 instead of 80 asks for 100 + 210 - 80 = 230, and the control still has 230 - 100 = 130,
    // the same as 210 - 80.
    int32_t needed = std::max({standardInner, shortLabel + standardInner - kShortLabel,
                               longLabel + standardInner - kLongLabel});
    for (UCheckBox* box : {releaseBox, monitorBox})
        needed = std::max(needed, box->getBoxWidth() + UCheckBoxBase::kLabelGap +
                                      measureTextWidth(labelFont, box->getName().text()));
    // Four margins are added back: on each side one between page and group and one between group
    // and row. The widths below are taken from this new frame, so it has to be set before them.
    setFrame(URect(frame_.left, frame_.top, frame_.left + needed + 4 * m, frame_.bottom), false);
    const int32_t width = getWidth() - 2 * m;
    const int32_t inner = width - 2 * m;

    // Records the control under its tag and adds it to its group. For labelled rows the label is
    // already in the group by then, since labelled() runs while the arguments are evaluated.
    auto place = [&](UView* parent, int32_t tag, UView* control) {
        controls_[tag - kBufferCountTag] = control;
        parent->addChild(control);
    };

    // The disk streaming buffers.
    auto* disk = new UFrame(URect(m, m, m + width, m + 1), kGroupStyle, "");
    int32_t top = m + field / 2;
    const URect row(m, 0, m + inner, field);
    // Rows are in the group's own coordinates, so they begin one margin from the group's left edge
    // and `top` starts afresh for the second group.
    auto at = [&](int32_t y) { return URect(row.left, y, row.right, y + field); };
    place(disk, kBufferCountTag,
          labelled(disk, at(top), shortLabel, bufferCountText.getText(),
                   new UValueBox(at(top), kBoxStyle, makeValue(kBufferCountTag, new UIntValue(3, 12)), nullptr, 0)));
    top += field + m;
    place(disk, kBufferSizeTag,
          labelled(disk, at(top), shortLabel, bufferSizeText.getText(),
                   new UOptionMenu(at(top), kMenuStyle, makeValue(kBufferSizeTag, sizeList(kDiskSizes, kbText.getText())),
                                   nullptr, 0)));
    // The frame was made only one unit high. It has to be sized to its rows here, because the
    // second group is placed one margin below its bottom edge.
    disk->sizeToChildren(-1, m);
    addChild(disk);

    // The driver.
    const int32_t driverTop = disk->getFrame().bottom + m;
    auto* driver = new UFrame(URect(m, driverTop, m + width, driverTop + 1), kGroupStyle, "");
    top = m + field / 2;
    place(driver, kDriverTag,
          labelled(driver, at(top), longLabel, driverText.getText(),
                   new UOptionMenu(at(top), kMenuStyle, makeValue(kDriverTag, new UStringListValue()), nullptr, 0)));
    top += field + m;
    place(driver, kClockSourceTag,
          labelled(driver, at(top), longLabel, clockSourceText.getText(),
                   new UOptionMenu(at(top), kMenuStyle, makeValue(kClockSourceTag, new UStringListValue()), nullptr, 0)));
    top += field + m;
    place(driver, kControlPanelTag,
          new UTextButton(URect(m, top, m + kButtonWidth, top + button), 0,
                          makeValue(kControlPanelTag, new UIntValue(0, 1)), controlPanelText.getText()));
    top += button + m;
    releaseBox->setFrame(URect(m, top, m + inner, top + check), false);
    place(driver, kReleaseTag, releaseBox);
    top += check + m;
    place(driver, kAudioBufferTag,
          labelled(driver, at(top), shortLabel, audioBufferText.getText(),
                   new UOptionMenu(at(top), kMenuStyle, makeValue(kAudioBufferTag, sizeList(kAudioSizes, samplesText.getText())),
                                   nullptr, 0)));
    top += field + m;
    monitorBox->setFrame(URect(m, top, m + inner, top + check), false);
    place(driver, kDirectMonitorTag, monitorBox);
    top += check + m;
    place(driver, kExpertTag,
          new UTextButton(URect(m, top, m + kButtonWidth, top + button), 0, makeValue(kExpertTag, new UIntValue(0, 1)),
                          expertText.getText()));
    top += button + m;
    // Nothing else leads to the record file names: the page offers them.
    place(driver, kRecordFilesTag,
          new UTextButton(URect(m, top, m + kButtonWidth, top + button), 0,
                          makeValue(kRecordFilesTag, new UIntValue(0, 1)), recordFilesText.getText()));
    driver->sizeToChildren(-1, m);
    addChild(driver);

    // Both groups as wide as the wider, the page sized to them.
    const int32_t wide = std::max(disk->getFrame().getWidth(), driver->getFrame().getWidth());
    // Only the right edges move, so the rows inside keep their places and widths.
    for (UFrame* frame : {disk, driver}) {
        URect f = frame->getFrame();
        f.right = f.left + wide;
        frame->setFrame(f, false);
    }
    sizeToChildren(m, m);
}

// Overwrites every setting the page shows with the stored or loaded state, so choices not yet
// applied are replaced. It can be called again at any time, because both lists are emptied before
// they are filled.
void ZOVSetupView::readSettings()
{
    if (!device_)
        return;
    // While this is set, update() ignores changes of the page's values. Otherwise filling the
    // driver list could ask the user about switching drivers, and the other values would report a
    // change. It must be cleared on every way out of the filling.
    filling_ = true;
    // The limits are those of the value made in build(); a stored 20 is shown as 12.
    if (UIntValue* count = getValue(kBufferCountTag))
        count->setValue(std::clamp(setting("ChannelMemory", 4), 3, 12));
    // The setting is stored in bytes and the list is in KB: 131072 / 1024 = 128 selects index 4. A
    // size between two entries is rounded up, so 100 KB also shows 128. Anything above 256 KB
    // finds no entry and leaves the selection alone.
    select(getValue(kBufferSizeTag), firstAtLeast(kDiskSizes, setting("DiskBufferSize", 131072) / 1024));

    // The installed drivers; the loaded one chosen (the last of its name), else the first.
    if (auto* drivers = dynamic_cast<UStringListValue*>(getValue(kDriverTag))) {
        drivers->removeAll();
        char names[kMaxDrivers][33] = {};
        const int32_t count = engineGetDriverNames(names, kMaxDrivers);
        char current[33] = {};
        const bool loaded = engineGetCurrentDriverName(current) != 0;
        int32_t chosen = 0;
        for (int32_t i = 0; i < count; ++i) {
            // Ends the name within its 33 characters, so that appendString() and strcmp() cannot
            // run past the row.
            names[i][32] = 0;
            drivers->appendString(names[i]);
            if (loaded && std::strcmp(names[i], current) == 0)
                chosen = i;
        }
        select(drivers, chosen);
    }

    // The loaded driver's clock sources; the stored one chosen, else the first.
    if (auto* sources = dynamic_cast<UStringListValue*>(getValue(kClockSourceTag))) {
        sources->removeAll();
        char names[kMaxClockSources][33] = {};
        // The count is limited to the rows of `names` before it is used as an index; a negative
        // result counts as no sources, which also disables the menu below.
        const int32_t count = std::clamp(engineGetClockSources(names, kMaxClockSources), 0, kMaxClockSources);
        const std::string stored = storedText("ClockSource");
        int32_t chosen = 0;
        for (int32_t i = 0; i < count; ++i) {
            names[i][32] = 0;
            sources->appendString(names[i]);
            if (stored == names[i])
                chosen = i;
        }
        select(sources, chosen);
        if (UView* menu = getControl(kClockSourceTag))
            menu->setEnabled(count > 0);
    }
    // Called with 0, the function's result only decides whether the button is enabled; update()
    // passes 1 when the button is pressed.
    if (UView* panel = getControl(kControlPanelTag))
        panel->setEnabled(engineOpenControlPanel(0) != 0);

    if (UIntValue* release = getValue(kReleaseTag))
        release->setValue(setting("ReleaseHardware", 0) != 0 ? 1 : 0);
    // If the engine reports no direct monitoring, the box is shown unchecked and disabled whatever
    // is stored. Where it does, a missing setting counts as on.
    const bool monitors = engineCanDirectMonitor() != 0;
    if (UIntValue* monitor = getValue(kDirectMonitorTag))
        monitor->setValue(monitors && setting("DirectMonitor", 1) != 0 ? 1 : 0);
    if (UView* box = getControl(kDirectMonitorTag))
        box->setEnabled(monitors);
    // Sizes are in samples here, with no conversion: 256 selects index 3, and 300 is rounded up to
    // 384 at index 4.
    select(getValue(kAudioBufferTag), firstAtLeast(kAudioSizes, setting("BSIOBufferSize", 256)));
    filling_ = false;
}

// Sorts changes by tag. Plain settings are only reported with changed(1) and are stored on
// "Apply"; the driver menu and the buttons act at once. Senders that are not a UValue, and any
// sender on a page without a device, go to the base class.
void ZOVSetupView::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || !device_)
        return UView::update(sender, hint);
    if (filling_)
        return;
    switch (value->getTag()) {
    case kBufferCountTag:
    case kBufferSizeTag:
    case kClockSourceTag:
    case kReleaseTag:
    case kDirectMonitorTag:
    case kAudioBufferTag:
        changed(1);
        break;
    case kDriverTag:
        chooseDriver();
        break;
    case kControlPanelTag:
        // A button's value is nonzero for a press, so the change back to 0 is ignored here and for
        // the other buttons below.
        if (value->getValue() == 0)
            break;
        // The transport is stopped before the panel opens, so the driver's settings are not
        // changed during playback or recording. The hook may be null, in which case there is
        // nothing to stop.
        if (MTransportDeviceHook* transport = MModelServices::instance().transportDevice)
            transport->stop();
        engineOpenControlPanel(1);
        changed(1);
        break;
    case kExpertTag:
        if (value->getValue() != 0) {
            // The dialog gets this page so that its OK can report a change here. It keeps a plain
            // pointer, which holds because runModal() is finished and the dialog released before
            // this method returns.
            auto* dialog = new ZOVExpertOptions(device_, this);
            dialog->runModal();
            dialog->release();
        }
        break;
    case kRecordFilesTag:
        if (value->getValue() != 0) {
            auto* dialog = new ZOVRecordDialog(device_);
            dialog->runModal();
            dialog->release();
        }
        break;
    default:
        break;
    }
}

// Asks before switching, since this choice does not wait for "Apply". The name is stored before
// changeDriver() is called, and nothing is stored or changed unless the first button, "Switch", is
// chosen.
void ZOVSetupView::chooseDriver()
{
    auto* drivers = dynamic_cast<UStringListValue*>(getValue(kDriverTag));
    const char* chosen = drivers ? drivers->getStringAt(drivers->getValue()) : nullptr;
    // The text is copied: filling the page again rebuilds the list.
    const std::string name = chosen ? chosen : "";
    if (!name.empty() && showCautionAlert(switchQuestion.getText(), switchText.getText(), keepText.getText()) == 1) {
        storeText("BsioDriver", name.c_str());
        device_->changeDriver(name.c_str());
    }
    // Runs after either answer. After "Keep" it sets the menu back to the loaded driver; after a
    // switch it fetches the clock sources and abilities of the new one.
    readSettings();
}

// Handles "Apply" only and leaves other messages to the base class. The values are used without
// null checks, which the test of device_ allows: with a device, build() has made all of them.
bool ZOVSetupView::handleMessage(FMessage* message)
{
    if (!message->is("Apply"))
        return UView::handleMessage(message);
    if (!device_)
        return false;
    store("ChannelMemory", getValue(kBufferCountTag)->getValue());
    // The menu's value is an index and is turned back into bytes: index 4 stores 128 * 1024 =
    // 131072. An index outside the array stores nothing, so the earlier setting remains.
    const int32_t size = getValue(kBufferSizeTag)->getValue();
    if (size >= 0 && size < int32_t(std::size(kDiskSizes)))
        store("DiskBufferSize", kDiskSizes[size] * 1024);
    auto* sources = dynamic_cast<UStringListValue*>(getValue(kClockSourceTag));
    const char* source = sources ? sources->getStringAt(sources->getValue()) : nullptr;
    storeText("ClockSource", source ? source : "");
    store("ReleaseHardware", getValue(kReleaseTag)->getValue());
    store("DirectMonitor", getValue(kDirectMonitorTag)->getValue());
    const int32_t buffer = getValue(kAudioBufferTag)->getValue();
    if (buffer >= 0 && buffer < int32_t(std::size(kAudioSizes)))
        store("BSIOBufferSize", kAudioSizes[buffer]);
    // Comes after the last store, so that the reloaded driver finds the new settings.
    device_->reloadDriver();
    return true;
}

// ---------------------------------------------------------------- the expert dialog

ZOVExpertOptions::ZOVExpertOptions() : UModalDialog(URect(200, 200, 500, 350), kStyle, expertTitle.getText()) {}

// (The options are stored in the deck's section, the same whichever deck opened the dialog.)
ZOVExpertOptions::ZOVExpertOptions(ZOVDeck* /*device*/, ZOVSetupView* page)
    : UModalDialog(URect(200, 200, 500, 350), kStyle, expertTitle.getText()), page_(page)
{
    UScheme standard;
    UScheme* scheme = schemeOf(*this, standard);
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t field = scheme->getMetric(SchemeMetric::kDataFieldHeight);
    const int32_t check = scheme->getMetric(SchemeMetric::kCheckBoxHeight);
    const int32_t button = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t inner = getWidth() - 4 * m;

    // Sets the shown state before the dialog becomes the owner, so an initial value does not
    // arrive in update() as if the user had changed it. The value also goes into values_, from
    // which the destructor releases it.
    auto make = [&](int32_t tag, UIntValue* value, int32_t shown) {
        value->setValue(shown);
        value->setOwner(this, tag);
        values_[slot(tag)] = value;
        return value;
    };
    static const char* const kPriorities[] = {"Low", "Normal", "High", "Very High", nullptr};
    static const char* const kPreloads[] = {"2 Seconds", "3 Seconds", "4 Seconds", "5 Seconds", "6 Seconds", nullptr};

    auto* group = new UFrame(URect(m, m, getWidth() - m, m + 1), kGroupStyle, "");
    int32_t top = m + field / 2;
    // Stacks the rows: the arguments of a call are evaluated with the current `top`, and only then
    // does the body move it down by the row's height and a margin. The two menu rows are held in
    // variables because each is needed twice, for the label and for the control.
    auto add = [&](int32_t tag, UView* control, int32_t height) {
        controls_[slot(tag)] = control;
        group->addChild(control);
        top += height + m;
    };
    const URect menuRow(m, top, m + inner, top + field);
    add(kPriorityTag,
        labelled(group, menuRow, kExpertLabel, priorityText.getText(),
                 new UOptionMenu(menuRow, kMenuStyle,
                                 make(kPriorityTag, new UStringListValue(kPriorities),
                                      std::clamp(setting("AudioPriority", 2), 0, 3)),
                                 nullptr, 0)),
        field);
    const URect preloadRow(m, top, m + inner, top + field);
    add(kPreloadTag,
        labelled(group, preloadRow, kExpertLabel, preloadText.getText(),
                 new UOptionMenu(preloadRow, kMenuStyle,
                                 make(kPreloadTag, new UStringListValue(kPreloads),
                                      std::clamp(setting("PreloadAmount", 0), 0, 4)),
                                 nullptr, 0)),
        field);
    const struct {
        int32_t tag;
        const char* key;
        UTranslatedString* text;
    } boxes[] = {{kReadTag, "NoneBufferedRead", &readText},
                 {kWriteTag, "NoneBufferedWrite", &writeText},
                 {kLowerLatencyTag, "LowerLatency", &lowerLatencyText},
                 {kMultiProcessingTag, "MultiProcessing", &multiProcessingText}};
    // The boxes appear in the order of the table, not of their tags. A setting that was never
    // stored counts as on, and any nonzero number is shown as 1.
    for (const auto& box : boxes)
        add(box.tag,
            new UCheckBox(URect(m, top, m + inner, top + check),
                          make(box.tag, new UIntValue(0, 1), setting(box.key, 1) != 0 ? 1 : 0), box.text->getText()),
            check);
    add(kDefaultTag,
        new UTextButton(URect(m, top, m + kButtonWidth, top + button), 0, make(kDefaultTag, new UIntValue(0, 1), 0),
                        defaultText.getText()),
        button);
    group->sizeToChildren(-1, m);
    addChild(group);

    // The argument -1 asks for the state without setting it, while 0 and 1 set it. The answer is
    // kept for Cancel and the destructor, so it has to be read before the user can touch the box.
    engineMultiProcessing_ = engineSetChannelMultiProcessing(-1);
    // A negative answer leaves the box unchecked and disabled. The same test guards the later
    // engine calls, so the engine's state is then never set from this dialog.
    if (engineMultiProcessing_ < 0) {
        values_[slot(kMultiProcessingTag)]->setValue(0);
        controls_[slot(kMultiProcessingTag)]->setEnabled(false);
    }

    // The extra height below the group, one button and two margins, makes room for the buttons
    // added next.
    sizeToChildren(m, button + 2 * m);
    addHelpButton("studio setup/ZOVExpert");
    addOkCancelButtons();
}

ZOVExpertOptions::~ZOVExpertOptions()
{
    // Closed without OK or Cancel (the window's close box): as Cancel, the engine gets back
    // the state it had.
    if (!done_ && engineMultiProcessing_ >= 0)
        engineSetChannelMultiProcessing(engineMultiProcessing_);
    deckdialogs::releaseOwned(values_);
}

// Index of a tag in the nine-entry arrays, for example 1006 - 1000 = 6. Tags 1005 and 1007 are not
// in use, so entries 5 and 7 stay null; code that walks the arrays must expect that.
int32_t ZOVExpertOptions::slot(int32_t tag) { return tag - kReadTag; }

UIntValue* ZOVExpertOptions::getValue(int32_t tag) const
{
    return deckdialogs::byTag(values_, tag, kReadTag);
}

UView* ZOVExpertOptions::getControl(int32_t tag) const
{
    return deckdialogs::byTag(controls_, tag, kReadTag);
}

// OK and Cancel both set done_ before anything else. That makes a second press harmless and tells
// the destructor that the engine's state has been settled.
void ZOVExpertOptions::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return UModalDialog::update(sender, hint);
    const bool pressed = value->getValue() != 0;
    switch (value->getTag()) {
    case kOkTag:
        if (pressed && !done_) {
            done_ = true;
            // The options are stored before the page hears of the change. The engine is not called
            // here: the multiprocessing box has already set it while the dialog was open.
            store();
            if (page_)
                page_->changed(1);
            close();
        }
        break;
    case kCancelTag:
        if (pressed && !done_) {
            done_ = true;
            // The engine gets back what it ran with before the box was touched.
            if (engineMultiProcessing_ >= 0)
                engineSetChannelMultiProcessing(engineMultiProcessing_);
            close();
        }
        break;
    case kDefaultTag:
        if (pressed) {
            // These are the same numbers the constructor falls back to when nothing is stored:
            // priority 2 is "High" and preload 0 is "2 Seconds". The multiprocessing box keeps its
            // state. Nothing is stored until OK.
            values_[slot(kPriorityTag)]->setValue(2);
            values_[slot(kPreloadTag)]->setValue(0);
            values_[slot(kWriteTag)]->setValue(1);
            values_[slot(kReadTag)]->setValue(1);
            values_[slot(kLowerLatencyTag)]->setValue(1);
        }
        break;
    case kMultiProcessingTag:
        // Takes effect in the engine immediately, before OK, which is why closing the dialog any
        // other way has to undo it.
        if (engineMultiProcessing_ >= 0)
            engineSetChannelMultiProcessing(value->getValue() != 0 ? 1 : 0);
        break;
    default:
        break;
    }
}

// The helper needs its namespace in front, because inside the class the plain name `store` finds
// this method instead. Priority and preload are stored as menu indices, not as the texts shown.
void ZOVExpertOptions::store()
{
    lumetra::store("AudioPriority", values_[slot(kPriorityTag)]->getValue());
    lumetra::store("PreloadAmount", values_[slot(kPreloadTag)]->getValue());
    lumetra::store("NoneBufferedWrite", values_[slot(kWriteTag)]->getValue());
    lumetra::store("NoneBufferedRead", values_[slot(kReadTag)]->getValue());
    lumetra::store("LowerLatency", values_[slot(kLowerLatencyTag)]->getValue());
    lumetra::store("MultiProcessing", values_[slot(kMultiProcessingTag)]->getValue());
}

// Only the page is registered with a function that creates it, which uses the constructor without
// a device. The expert dialog and the jack panel are registered with null in that place.
void registerSetupViewClasses()
{
    registerClass<ZOVSetupView>(UView::classRecord(), &createDefaultInstance<ZOVSetupView>);
    registerClass<ZOVExpertOptions>(UModalDialog::classRecord(), nullptr);
    registerClass<ZOVJackPanel>(UModalDialog::classRecord(), nullptr);
    registerRecordDialogClasses();
    registerPerformanceWindowClass();
}

void installSetupView()
{
    // The lambda captures nothing and works on the deck it is given, so one hook serves every
    // deck. Each call makes a new page.
    ZOVDeck::neighbours().createSetupView = [](ZOVDeck& deck) -> UView* { return new ZOVSetupView(&deck); };
}

RegistrationTable& deckSetupViewsRegistrationTable()
{
    // Being local to the function, the table is built on the first call. Other tables can refer to
    // it without depending on the order in which source files initialize their globals.
    static RegistrationTable table("zovhost_deck_views", {&zovHostRegistrationTable(), &controlsRegistrationTable()},
                                   {&registerSetupViewClasses, &installSetupView, &installJackPanel});
    return table;
}

void registerDeckSetupViews() { deckSetupViewsRegistrationTable().run(); }

} // namespace lumetra
