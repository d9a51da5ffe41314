/*
 * Lays out a panel of values and controls, keeps it in step with one quantize, and draws that
 * quantize's grid over a bar. An edit reaches update() as a tagged value; storeSetting() writes it
 * to the grid quantize, whose change notice comes back to update() and there refreshes the
 * controls, redraws, and runs the auto command if that box is on. The non-quantize, random and
 * strength values go to the shared PMidiSetup instead. The settings must be attached before
 * build(), and refresh() needs the values that build() makes.
 */
#include "editors/midieditors/dialogs/PMidiQuantizePanel.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GCommand.h"
#include "framework/presets/UPresetView.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiSetup.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValueBox.h"
#include "ui/controls/UpdateDeferral.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace lumetra {

namespace {

UTranslatedString kTitle{"Quantize Setup"};
UTranslatedString kGridQuantize{"Grid Quantize"};
UTranslatedString kGrid{"Grid"};
UTranslatedString kType{"Type"};
UTranslatedString kSwing{"Swing"};
UTranslatedString kTuplet{"Tuplet"};
UTranslatedString kMagneticArea{"Magnetic Area"};
UTranslatedString kNonQuantize{"Non Quantize"};
UTranslatedString kRandomQuantize{"Random Quantize"};
UTranslatedString kIterativeStrength{"Iterative Strength"};
UTranslatedString kTicks{"Ticks"};
UTranslatedString kApply{"Apply"};
UTranslatedString kAuto{"Auto"};
UTranslatedString kOff{"Off"};
UTranslatedString kStraight{"Straight"};
UTranslatedString kTriplet{"Triplet"};
UTranslatedString kDotted{"Dotted"};

constexpr uint32_t kOptionMenuStyle = 0x2011;
constexpr uint32_t kSliderStyle = 0x208;
constexpr uint32_t kValueBoxStyle = 1;
constexpr uint32_t kPercentBoxStyle = 0x2001;
constexpr int32_t kFrameStyle = 3;
constexpr int32_t kFrameBrush = 13;
constexpr int32_t kLabelFont = 1;
constexpr int32_t kLabelColor = 16;
constexpr int32_t kDisplayBrush = 18;
constexpr int32_t kDisplayFont = 2;
constexpr int32_t kLabelWidth = 80;
constexpr int32_t kValueDisplayWidth = 35;
constexpr int32_t kDisplayHeight = 40;
// Both the slider's upper end and the divisor that turns the percentage into the stored fraction,
// so storeSetting() and refresh() have to use the same constant.
constexpr int32_t kMaxSwing = 100;
constexpr int32_t kMaxMagnetic = 75;
constexpr int32_t kMaxNonQuantize = 240;
constexpr int32_t kMaxRandom = 48;
constexpr int32_t kButtonWidth = 70;
// Named colours of the display.
constexpr int kGridPen = 18;
constexpr int kMagneticBrush = 19;

void runCommand(const char* name)
{
    GCommand command("MIDI", name, static_cast<const char*>(nullptr));
    command.execute(0);
}

// Shared by all panels; setCommandRunner() puts runCommand back when given null, so it can be
// called without a check.
PMidiQuantizePanel::CommandRunner gRunner = &runCommand;

MMidiQuantize* setupQuantize() { return PMidiSetup::get().getQuantize(); }

// Serves both the current value and the text of an arbitrary one, so the two read alike: 1 gives
// "Off", 3 gives "3".
void tupletText(int32_t value, CmStr& text)
{
    if (value < 2)
        text = kOff.getText();
    else
        text.format("%d", int(value));
}

// Has the shape findWindowIf() takes, hence the unused second parameter. The factory uses it too,
// and a null window is simply no match.
bool isPanel(const UWindow* window, const void*) { return window && window->isA("PMidiQuantizePanel"); }

} // namespace

// --- Values -------------------------------------------------------------------------------

MQuantizeTypeValue::MQuantizeTypeValue()
{
    // The position in this list is the number stored as the grid's type, so the order must follow
    // the type numbers of MGridQuantize.
    appendString(kStraight.getText());
    appendString(kTriplet.getText());
    appendString(kDotted.getText());
    setValue(0);
}

MTupletValue::MTupletValue() : UIntValue(kMin, kMax) {}

void MTupletValue::getString(CmStr& text) const { tupletText(getValue(), text); }

void MTupletValue::getStringForValue(int32_t value, CmStr& text) { tupletText(value, text); }

void MTupletValue::setString(const char* text)
{
    // Just the first character decides: "3" goes on to the integer parser, while "Off" in whatever
    // language, an empty text, "-3" or null end up at 1. The cast is needed because isdigit() is
    // undefined for negative char values.
    if (text && std::isdigit(static_cast<unsigned char>(*text)))
        return UIntValue::setString(text);
    changeValue(kMin);
}

MQuantDlgPresetValue::MQuantDlgPresetValue() : MQuantDlgPresetValue(nullptr) {}

MQuantDlgPresetValue::MQuantDlgPresetValue(MMidiQuantize* quantize) : MQuantizePresetValue(quantize, false)
{
    setNamer(this);
}

bool MQuantDlgPresetValue::makeName(FShared* live, CmStr& name)
{
    // A live object of another kind leaves the name untouched and reports that no name was made.
    auto* quantize = dynamic_cast<MMidiQuantize*>(live);
    if (!quantize)
        return false;
    quantize->getName(name);
    return true;
}

// --- The display --------------------------------------------------------------------------

PQuantizeDisplay::PQuantizeDisplay(const URect& frame, MMidiQuantize* quantize) : UView(frame, nullptr)
{
    quantize_.setPreset(quantize);
    // Sets the inset bounds for the first draw. Called from a constructor, this runs the version
    // of this class, even for a derived display.
    updateBounds();
}

PQuantizeDisplay::~PQuantizeDisplay() { quantize_.setPreset(nullptr); }

// Null when nothing is attached or when the attached preset is not a quantize; draw() relies on
// that.
MMidiQuantize* PQuantizeDisplay::getQuantize() const { return dynamic_cast<MMidiQuantize*>(quantize_.getPreset()); }

void PQuantizeDisplay::setQuantize(MMidiQuantize* quantize)
{
    quantize_.setPreset(quantize);
    invalidateAll();
}

// Drawing happens in a local rectangle two pixels inside the frame, which leaves room for the 3D
// edge. The panel's display of height 40 therefore draws in 36.
void PQuantizeDisplay::updateBounds()
{
    bounds_ = URect(0, 0, frame_.getWidth(), frame_.getHeight());
    bounds_.inset(kInset, kInset);
}

std::vector<double> PQuantizeDisplay::barPositions(const MMidiQuantize& quantize)
{
    std::vector<double> positions;
    for (int32_t i = 0; i < kMaxPositions; ++i) {
        // Position 1920, the end of the bar, still counts. Positions 0, 480, 960, 1440, 1920, 2400
        // give five entries. A position that repeats or goes back ends the list as well, so it is
        // strictly ascending.
        const double p = quantize.getGridPosition(i);
        if (p > kBarTicks || (!positions.empty() && p <= positions.back()))
            break;
        positions.push_back(p);
    }
    return positions;
}

bool PQuantizeDisplay::drawBackground(const URect&)
{
    UDrawPort port(this);
    port.focus();
    // Undoes the inset of updateBounds() so that the edge is drawn around the content, not over
    // it.
    URect frame = bounds_;
    frame.inset(-kInset, -kInset);
    draw3DFrame(getScheme(), &port, frame, false);
    return true;
}

void PQuantizeDisplay::draw(const URect&)
{
    // Without a quantize or a scheme the content stays undrawn.
    MMidiQuantize* quantize = getQuantize();
    UScheme* scheme = getScheme();
    if (!quantize || !scheme)
        return;
    UDrawPort port(this);
    port.focus();
    const int32_t left = bounds_.left, top = bounds_.top;
    const int32_t W = bounds_.getWidth(), H = bounds_.getHeight();
    // Both helpers take coordinates relative to the content area. A band reaches from its upper
    // edge down to the bottom.
    const auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        port.moveTo(UPoint(left + x0, top + y0));
        port.lineTo(UPoint(left + x1, top + y1));
    };
    const auto band = [&](int32_t x0, int32_t x1, int32_t y0) {
        port.fillRect(URect(left + x0, top + y0, left + x1, top + H));
    };
    port.setBrush(scheme->getBrush(kDisplayBrush));
    port.fillRect(bounds_);
    UFont font = scheme->getFont(kDisplayFont);
    font.setColor(UColor(UColor::kBlack));
    port.setFont(font);
    port.setPen(UPen(UColor::kBlack));
    line(0, 0, W, 0);

    // Sixteenths, beats with their numbers.
    const float sixteenth = float(W) * 0.0625f;
    for (int32_t i = 0; i < 16; ++i) {
        const int32_t x = int32_t(float(i) * sixteenth);
        port.setPen(UPen(UColor::kGray40));
        line(x, 1, x, H);
        // Index 0, 4, 8 and 12 are the beats, numbered 1 to 4. Their black line covers the upper
        // part of the gray one just drawn, so the order matters; at a height of 36 it ends at 15,
        // and the shorter marks between beats end at 9.
        if (i % 4 == 0) {
            port.setPen(UPen(UColor::kBlack));
            line(x, 1, x, H / 2 - 3);
            CmStr number;
            number.format("%d", int(i / 4 + 1));
            port.drawText(number.text(), UPoint(left + x + 2, top + H / 2 - 3));
        } else {
            port.setPen(UPen(UColor::kGray70));
            line(x, 1, x, H / 4);
        }
    }

    // Set after the sixteenths because those change the pen. It stays current for the grid lines
    // at the end, as the bands use just the brush.
    UPen gridPen(kGridPen);
    gridPen.width = 2;
    port.setPen(gridPen);
    // The bands take the bottom quarter: at a height of 36 they start at 27.
    const int32_t bandTop = int32_t(0.75 * H);
    const std::vector<double> positions = barPositions(*quantize);
    // Ticks to pixels over the bar of 1920: at a width of 320, 120 ticks are 20 pixels. Also used
    // for distances, since it has no offset.
    const auto xOf = [&](double ticks) { return int32_t(double(W) * ticks / kBarTicks); };

    if (auto* grid = dynamic_cast<MGridQuantize*>(quantize); grid && grid->getCaptureRange() > 0.0) {
        port.setBrush(UBrush(kMagneticBrush));
        // Half the band's width: the capture range applies to both sides of a grid position.
        const int32_t d = xOf(grid->getCaptureRange());
        for (double p : positions)
            band(xOf(p) - d, xOf(p) + d, bandTop);
    }
    // Read from the MIDI setup, not from the quantize, so a change of it does not arrive as a
    // notice from the quantize; update() asks for the redraw itself.
    const int32_t n = PMidiSetup::get().getNonQuantize();
    const int32_t e = xOf(n);
    port.setBrush(UBrush(UColor(kNonQuantizeColor)));
    for (double p : positions) {
        // The range is painted over the magnetic area, and the line of the same position over
        // both.
        if (n > 0)
            band(xOf(p) - e, xOf(p) + e, bandTop);
        const int32_t x = int32_t(double(W) * p / kBarTicks + 1);
        line(x, H / 2, x, H - 1);
    }
}

// --- The panel ----------------------------------------------------------------------------

void PMidiQuantizePanel::setCommandRunner(CommandRunner runner) { gRunner = runner ? runner : &runCommand; }

PMidiQuantizePanel::PMidiQuantizePanel(MMidiQuantize* quantize) : UPanel(URect(0, 0, 350, 335), kStyle, kTitle.getText())
{
    MMidiQuantize* setups = setupQuantize();
    // Must come before build(), which hands getQuantize() to the display and the preset view.
    // Passing this makes the panel hear of changes in the quantize.
    settings_.set(quantize ? quantize : setups, this);
    build();
    // The setup's quantize passed explicitly counts like null, so both get the two extra controls.
    if (!quantize || quantize == setups) {
        const int32_t s = controlScheme(*this).getMetric(0);
        const int32_t b = controlScheme(*this).getMetric(1);
        // build() has already fitted the panel to its children, so its height is where the new row
        // begins.
        const int32_t bottom = getHeight();
        const int32_t right = getWidth() - s;
        UView* view = controlScheme(*this).createControl(0, URect(right - kButtonWidth, bottom, right, bottom + b), 0,
                                                         nullptr, kApply.getText());
        // The scheme may give nothing or a view that is no control. Such a view is released, and a
        // plain control with the same place and text stands in.
        auto* button = dynamic_cast<UControl*>(view);
        if (!button) {
            if (view)
                view->release();
            button = new UControl(URect(right - kButtonWidth, bottom, right, bottom + b), kApply.getText(), nullptr);
        }
        button->setOwner(this, kApplyTag);
        addChild(button);
        apply_ = button;
        // Created for the setup's quantize alone; a null pointer here is how editsSetupQuantize()
        // and settingsChanged() tell the other panels apart.
        autoValue_ = own(new UValue, kAutoTag);
        const int32_t autoRight = right - kButtonWidth - s;
        addChild(new UCheckBox(URect(autoRight - kButtonWidth, bottom, autoRight, bottom + b), autoValue_,
                               kAuto.getText()));
        // Fits the panel a second time, now around the added row.
        sizeToChildren(s, s);
    }
    setPosition(UPoint(0, 0));
    // Last, since it writes into the values that build() created.
    refresh();
}

PMidiQuantizePanel::~PMidiQuantizePanel()
{
    // Detaches from the quantize before the values go, because a notice from it would lead to
    // refresh(), which uses them.
    settings_.setPreset(nullptr);
    for (UValue* value : owned_) {
        // A control may still hold the value after this release, so the pointer back to the dying
        // panel is cleared first.
        value->setOwner(nullptr, value->getTag());
        value->release();
    }
}

// Takes over the reference from new, which the destructor gives back, and sets the tag by which
// update() recognises the value.
template <class Value>
Value* PMidiQuantizePanel::own(Value* value, int32_t tag)
{
    value->setOwner(this, tag);
    owned_.push_back(value);
    return value;
}

MMidiQuantize* PMidiQuantizePanel::getQuantize() const { return dynamic_cast<MMidiQuantize*>(settings_.getPreset()); }

void PMidiQuantizePanel::build()
{
    // The metrics serve as measures here: s is the gap between items and h the height of a row.
    UScheme& scheme = controlScheme(*this);
    const int32_t s = scheme.getMetric(0);
    const int32_t h = scheme.getMetric(3);
    const int32_t width = getWidth() - 2 * s;
    PMidiSetup& setup = PMidiSetup::get();

    // The five settings of the grid quantize, a row each.
    auto* frame = new UFrame(URect(s, s, s + width, s + 6 * (h + s) + s), kFrameStyle, kGridQuantize.getText());
    frame->setBrush(scheme.getBrush(kFrameBrush));
    addChild(frame);
    // Rows in the frame's client area, below its title.
    int32_t top = s;
    // Each call moves top on by one row, so the order of the calls is the order on screen. With a
    // gap of 8 and a height of 20 the rows start at 8, 36 and 64.
    const auto row = [&] {
        const URect r(s, top, frame->getWidth() - s, top + h);
        top += h + s;
        return r;
    };
    gridValue_ = own(new MQuantizeGridValue, kGridTag);
    frame->addChild(new UOptionMenu(row(), kOptionMenuStyle, gridValue_, kGrid.getText(), kLabelWidth));
    typeValue_ = own(new MQuantizeTypeValue, kTypeTag);
    frame->addChild(new UOptionMenu(row(), kOptionMenuStyle, typeValue_, kType.getText(), kLabelWidth));
    // Slider and number share one value and so show the same setting. The label takes 80 pixels on
    // the left, the number 35 on the right, and the slider what is left between them.
    const auto sliderRow = [&](UValue* value, const char* label) {
        const URect r = row();
        auto* name = new ULabel(URect(r.left, r.top, r.left + kLabelWidth, r.bottom), label, 0, 0);
        frame->addChild(name);
        frame->addChild(new USlider(URect(r.left + kLabelWidth, r.top, r.right - kValueDisplayWidth - s, r.bottom),
                                    kSliderStyle, value));
        auto* shown = new UTextDisplay(URect(r.right - kValueDisplayWidth, r.top, r.right, r.bottom), 0, value,
                                       nullptr, 0);
        UFont font = scheme.getFont(kLabelFont);
        font.setColor(scheme.getColor(kLabelColor));
        shown->setFont(font);
        shown->setTextBrush(scheme.getBrush(kFrameBrush));
        shown->setAlignment(UTextDisplay::kAlignLeft);
        shown->setUnit("%");
        frame->addChild(shown);
    };
    swingValue_ = own(new UIntValue(0, kMaxSwing), kSwingTag);
    sliderRow(swingValue_, kSwing.getText());
    tupletValue_ = own(new MTupletValue, kTupletTag);
    frame->addChild(new UValueBox(row(), kValueBoxStyle, tupletValue_, kTuplet.getText(), kLabelWidth));
    magneticValue_ = own(new UIntValue(0, kMaxMagnetic), kMagneticTag);
    sliderRow(magneticValue_, kMagneticArea.getText());
    // The height given at creation was provisional; top now stands just below the last row and
    // gives the real one.
    frame->setClientSize(URect(0, 0, frame->getWidth(), top), false);

    // From here top counts in the panel's coordinates. row() shares this variable and works in the
    // frame's, so it must not be called below this point.
    top = frame->getFrame().bottom + s;
    display_ = new PQuantizeDisplay(URect(s, top, s + width, top + kDisplayHeight), getQuantize());
    addChild(display_);
    top += kDisplayHeight + s;

    const UPresetView::Layout layout = UPresetView::layout(s, scheme.getMetric(1), h, true);
    auto* presetValue = new MQuantDlgPresetValue(getQuantize());
    presets_ = new UPresetView(URect(s, top, s + layout.width, top + layout.height), presetValue, true);
    presetValue->release(); // the view holds it
    addChild(presets_);
    top += layout.height + s;

    // Takes a value that is already filled in, makes the panel its owner and stacks its box under
    // the previous one. It returns the value so that the member can be set in the same statement.
    const auto box = [&](UIntValue* value, int32_t tag, uint32_t style, const char* label, const char* unit) {
        own(value, tag);
        auto* control = new UValueBox(URect(s, top, s + width, top + h), style, value, label, kLabelWidth);
        control->setUnit(unit);
        addChild(control);
        top += h + s;
        return value;
    };
    auto* nonQuantize = new UIntValue(0, kMaxNonQuantize);
    // Set before box() makes the panel the owner, so this first value is not taken for an edit in
    // update().
    nonQuantize->setValue(setup.getNonQuantize());
    nonQuantizeValue_ = box(nonQuantize, kNonQuantizeTag, kValueBoxStyle, kNonQuantize.getText(), kTicks.getText());
    auto* random = new UIntValue(0, kMaxRandom);
    random->setValue(setup.getRandomQuantize());
    randomValue_ = box(random, kRandomTag, kValueBoxStyle, kRandomQuantize.getText(), kTicks.getText());
    auto* strength = new UIntValue(0, 100);
    // The setup keeps the strength as a fraction, the box shows percent: 0.6 appears as 60.
    strength->setNormalized(setup.getIterativeStrength());
    strengthValue_ = box(strength, kStrengthTag, kPercentBoxStyle, kIterativeStrength.getText(), "%");

    sizeToChildren(s, s);
}

void PMidiQuantizePanel::refresh()
{
    UValue* settings[] = {gridValue_, typeValue_, swingValue_, magneticValue_, tupletValue_};
    // The five settings exist just for a grid quantize. For another kind, or none, they are
    // disabled and keep their last values.
    auto* grid = dynamic_cast<MGridQuantize*>(getQuantize());
    if (!grid) {
        for (UValue* value : settings)
            value->setEnabled(false);
        return;
    }
    gridValue_->setValue(grid->getGrid());
    typeValue_->setValue(grid->getType());
    // The conversion truncates, so 0.5 is added to round. A stored 0.29 times 100 is
    // 28.999999999999996 in double and would otherwise show as 28.
    swingValue_->setValue(int32_t(grid->getSwing() * kMaxSwing + 0.5));
    magneticValue_->setValue(int32_t(grid->getMaxDiff() * 100.0 + 0.5));
    tupletValue_->setValue(grid->getTuplet());
    for (UValue* value : settings)
        value->setEnabled(true);
    // Has to follow the loop, which enables everything. Swing is open to straight grids without a
    // tuplet, that is with a tuplet value below 2.
    swingValue_->setEnabled(grid->getType() == MGridQuantize::kStraight && grid->getTuplet() < 2);
}

void PMidiQuantizePanel::settingsChanged()
{
    {
        // Gathers the updates of refresh() into one redraw. The inner block ends the deferral
        // before the command below runs.
        UpdateDeferral deferral(*this);
        refresh();
        invalidateAll();
        deferral.endAndRedraw();
    }
    // Panels on a quantize other than the setup's have no such value, hence the null test.
    if (autoValue_ && autoValue_->getValue() != 0)
        gRunner("Auto Quantize");
}

// Writes one edited value into the quantize. It does not touch the controls; that follows from the
// change notice at the end.
void PMidiQuantizePanel::storeSetting(int32_t tag, UValue* value)
{
    auto* grid = dynamic_cast<MGridQuantize*>(getQuantize());
    if (!grid)
        return;
    switch (tag) {
    case kGridTag:
        // The casts lose nothing for the tuplet, whose value is limited to 127.
        grid->setGrid(int16_t(value->getValue()));
        break;
    case kTypeTag:
        grid->setType(int16_t(value->getValue()));
        break;
    case kSwingTag:
        // In double: a float's 0.35 would show back as 34.
        grid->setSwing(value->getValue() / double(kMaxSwing));
        break;
    case kMagneticTag:
        grid->setMaxDiff(value->getValue() / 100.0);
        break;
    // Stands for the tuplet, the one tag update() passes that has no case above. A further setting
    // needs its own case or it would be stored as a tuplet.
    default:
        grid->setTuplet(int16_t(value->getValue()));
        break;
    }
    // Comes back to update() with the quantize as sender, which refreshes the panel and, with Auto
    // on, quantizes.
    grid->changed(1);
}

void PMidiQuantizePanel::update(CmObject* sender, int32_t hint)
{
    // Tested before the values, as the quantize itself is no control value. The null test keeps a
    // null sender from matching an empty preset pointer.
    if (sender && sender == settings_.getPreset()) {
        // The display has its own pointer. If the panel's now leads to another quantize, the
        // display must be moved over before the redraw.
        if (display_ && display_->getQuantize() != sender)
            display_->setQuantize(getQuantize());
        return settingsChanged();
    }
    // Other senders are left to the base class, as are unknown tags below.
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return UPanel::update(sender, hint);
    switch (const int32_t tag = value->getTag()) {
    case 1:
    case -1:
        // The panel's reference to itself lasts until it closes, so nothing is done after this
        // call.
        close();
        return;
    case kApplyTag:
        gRunner("Quantize");
        return;
    case kAutoTag:
        // Switching Auto on quantizes at once; switching it off does nothing more.
        if (value->getValue() != 0)
            gRunner("Auto Quantize");
        return;
    case kNonQuantizeTag:
        PMidiSetup::get().setNonQuantize(value->getValue());
        // The range is part of the drawing, so the panel redraws, and Auto applies here too. The
        // random range and the strength are not drawn and are merely stored.
        return settingsChanged();
    case kRandomTag:
        PMidiSetup::get().setRandomQuantize(value->getValue());
        return;
    case kStrengthTag:
        // Back to the setup's fraction: 60 in the box is stored as 0.6.
        PMidiSetup::get().setIterativeStrength(value->getNormalized());
        return;
    case kGridTag:
    case kTypeTag:
    case kSwingTag:
    case kMagneticTag:
    case kTupletTag:
        return storeSetting(tag, value);
    default:
        return UPanel::update(sender, hint);
    }
}

PMidiQuantizePanel* PMidiQuantizePanel::findOpen()
{
    UDesktop* desktop = UDesktop::getDesktop();
    // The cast is sound because isPanel() has checked the class. Without a desktop there is no
    // open panel.
    return desktop ? static_cast<PMidiQuantizePanel*>(desktop->findWindowIf(&isPanel, nullptr)) : nullptr;
}

PMidiQuantizePanel* PMidiQuantizePanel::open(MMidiQuantize* quantize)
{
    if (!quantize)
        quantize = setupQuantize();
    // Null was replaced above, so it matches a panel that already edits the setup's quantize. The
    // comparison is by identity: an equal but separate quantize gets its own panel.
    if (PMidiQuantizePanel* panel = findOpen(); panel && panel->getQuantize() == quantize) {
        panel->bringToFront();
        return panel;
    }
    auto* panel = new PMidiQuantizePanel(quantize);
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->attachWindow(panel);
    panel->show();
    // The panel holds its own reference until it closes.
    return panel;
}

// --- The factory --------------------------------------------------------------------------

bool PMidiQuantizePanelFactory::isFactoryOf(UWindow* window) const { return isPanel(window, nullptr); }

// The context object plays no part in the decision.
bool PMidiQuantizePanelFactory::acceptsWindow(UWindow* window, CmObject*) const { return isPanel(window, nullptr); }

UWindow* PMidiQuantizePanelFactory::createWindow(CmObject*)
{
    // An open panel is returned whatever quantize it edits, unlike in open(). A new one is
    // attached to the desktop but not shown here.
    if (PMidiQuantizePanel* open = PMidiQuantizePanel::findOpen())
        return open;
    auto* panel = new PMidiQuantizePanel(nullptr);
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->attachWindow(panel);
    return panel;
}

void registerMidiQuantizePanel()
{
    // Each class is registered with the record of its base and a function that makes a default
    // instance.
    registerClass<MQuantizeTypeValue>(UStringListValue::classRecord(), &createDefaultInstance<MQuantizeTypeValue>);
    registerClass<MTupletValue>(UIntValue::classRecord(), &createDefaultInstance<MTupletValue>);
    registerClass<MQuantDlgPresetValue>(MQuantizePresetValue::classRecord(),
                                        &createDefaultInstance<MQuantDlgPresetValue>);
    registerClass<PMidiQuantizePanel>(UPanel::classRecord(), &createDefaultInstance<PMidiQuantizePanel>);
    registerClass<PQuantizeDisplay>(UView::classRecord(), &createDefaultInstance<PQuantizeDisplay>);
    // Serves the window manager that exists now; the hook below repeats the call at program start.
    installQuantizePanel();
    // Each program's start, for the window manager it works with (also one made after the
    // classes were registered).
    static FInitializer hook([] { return installQuantizePanel(), true; }, "PMidiQuantizePanelFactory", nullptr,
                             FHookScope::kProgram);
}

void installQuantizePanel()
{
    UWindowManager* windows = UWindowManager::getInstance();
    // The call may come repeatedly, so the factory is added just when its identifier is not yet
    // known to this manager. The opener below is simply set again.
    if (!windows->findFactoryById(PMidiQuantizePanelFactory::kFactoryId))
        (new PMidiQuantizePanelFactory())->release(); // the window manager keeps it
    PMidiSetup::setQuantizePanelOpener([](MMidiQuantize* quantize) { PMidiQuantizePanel::open(quantize); });
}

} // namespace lumetra
