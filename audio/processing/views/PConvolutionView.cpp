/*
 * Shows a convolution setup in bound controls and draws its impulse under an envelope. The setup
 * holds the values: a control's change reaches update(), goes to the setup by control name, and
 * showSetup() then reads the setup back into the controls, labels and display. The showing_ flag
 * breaks the loop this could make when showSetup() itself changes a value. The display gets its
 * clip and Shape from showSetup(), and applies zoom and envelope to a copy of the cached peaks as
 * it draws. The setup must be non-null and outlive the view built over it.
 */
#include "audio/processing/views/PConvolutionView.h"

#include "audio/clips/PAudioClip.h"
#include "audio/images/AudioImage.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/signal/PConvolutionSetup.h"
#include "audio/processing/views/SetupBindings.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "model/PPreviewer.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/FileDialogs.h"
#include "project/pool/PAudioPreviewController.h"
#include "project/pool/PFilePreview.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/controls/ControlScheme.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

// The kind picks both the value and the control in bind(): kFloatBox gets a UFloatValue, kMenu a
// string list, and the other three a UIntValue. showSetup() asks for kMenu again, to leave the
// menu's range alone.
enum Kind : int32_t { kFloatBox, kIntBox, kSlider, kVerticalSlider, kMenu };

constexpr int32_t kBoxStyle = 1;
constexpr uint32_t kSliderStyle = 0x200;
constexpr int32_t kRow = 20;
constexpr int32_t kGap = 4;

} // namespace

// --- The impulse display ---------------------------------------------------------------------

PClipInterpView::PClipInterpView(const URect& frame) : PAudioClipViewer(frame, nullptr) {}

void PClipInterpView::setShape(const Shape& shape)
{
    // The shape is handed over after each control change, so the fields are compared to avoid a
    // redraw when none differs. A field added to Shape must join this test, or changing it alone
    // would not redraw the view.
    const bool same = shape.zoom == shape_.zoom && shape.firstReflection == shape_.firstReflection &&
                      shape.split == shape_.split && shape.length == shape_.length &&
                      shape.afterHall == shape_.afterHall && shape.channelMode == shape_.channelMode;
    shape_ = shape;
    if (!same && isShown())
        invalidate(getBounds());
}

// Percentages become columns and levels here. With a width of 400, first reflection 50, split 5,
// length 100 and after-hall 0, the split is at 20 and the end at 400: column 10 gives 0.5 + 0.5 *
// 10 / 20 = 0.75, column 210 gives 1 - 190 / 380 = 0.5.
double PClipInterpView::envelopeAt(int32_t x) const
{
    const double width = double(std::max(1, getWidth()));
    const double split = shape_.split / 100.0 * width, end = shape_.length / 100.0 * width;
    const double first = shape_.firstReflection / 100.0, after = shape_.afterHall / 100.0;
    // A split of 0 never divides by zero, because no column from 0 up is below it. If the length
    // lies before the split, the rise still runs to the split and the level then drops straight to
    // 0.
    if (x < split)
        return first + (1.0 - first) * double(x) / split;
    if (x < end)
        return end > split ? 1.0 + (after - 1.0) * (double(x) - split) / (end - split) : after;
    return 0.0;
}

void PClipInterpView::draw(const URect& area)
{
    if (!isShown())
        return;
    UDrawPort port(this);
    drawWaveform(port, area, 0);
}

// Draws in layers: outline and middle line for each half shown, then the scaled peaks on top. It
// returns true on each path, also when only the text or the outline could be drawn.
bool PClipInterpView::drawWaveform(UDrawDevice& device, const URect& area, int32_t offset)
{
    const int32_t width = getWidth(), height = getHeight();
    PAudioClip* clip = getClip();
    if (!clip) {
        UFont font = controlScheme(*this).getFont(SchemeFont::kLabelFont);
        font.setColor(UColor(UColor::kBlack));
        device.setFont(font);
        device.drawTextInRect(tr("No Impulse loaded"), URect(0, 0, width, height), 0x11, 0);
        return true;
    }
    const int32_t channels = clip->getNumChannels();
    // The channel mode counts only for a two-channel clip: 0 is the first channel, 1 the second, 2
    // both. A clip with another channel count gets one outline over the full height, whatever the
    // mode.
    const bool both = channels == 2 && shape_.channelMode == 2;
    // The halves of a two-channel clip: the first channel above, the second below.
    struct Half {
        int32_t top, bottom;
    };
    std::vector<Half> halves;
    if (channels != 2)
        halves.push_back({0, height});
    else if (both)
        halves = {{0, height / 2}, {height / 2, height}};
    else
        halves.push_back(shape_.channelMode == 1 ? Half{height / 2, height} : Half{0, height / 2});

    for (const Half& half : halves) {
        const int32_t span = half.bottom - half.top;
        device.setPen(UPen(UColor(kEnvelopeColour)));
        // Maps level 1.0 to the half's top row and 0.0 to its last row. For the upper half of a
        // 100 high view (0 to 50), level 1.0 gives 49 - 49 = 0 and level 0.0 gives 49.
        auto yOf = [&](double level) { return half.bottom - 1 - int32_t(std::lround(level * double(span - 1))); };
        const int32_t splitX = int32_t(shape_.split / 100.0 * width), endX = int32_t(shape_.length / 100.0 * width);
        device.moveTo(UPoint(0, yOf(shape_.firstReflection / 100.0)));
        device.lineTo(UPoint(splitX, yOf(1.0)));
        device.lineTo(UPoint(endX, yOf(shape_.afterHall / 100.0)));
        device.setPen(UPen(UColor(kLineColour)));
        const int32_t middle = (half.top + half.bottom) / 2;
        device.moveTo(UPoint(0, middle));
        device.lineTo(UPoint(width - 1, middle));
    }

    PAudioImage* image = clip->getImage(true);
    if (!image || width <= 0)
        return true;
    std::vector<uint8_t>& cache = peakCache();
    const int32_t bytes = image->getColumnBytes();
    // The peaks are fetched for the full width, not just the area, since the loop below indexes
    // them by view column. They stay unscaled in the cache, so a new zoom or envelope needs no new
    // fetch.
    if (cache.empty() && bytes > 0) {
        cache.assign(size_t(width) * size_t(bytes), 0);
        if (!image->getColumnValuesForFrames(cache.data(), getStartFrame(), getFrameCount(), width))
            dropPeaks();
    }
    if (cache.empty())
        return true;
    // The area's right edge is inclusive, hence the + 1. In a view 380 wide with offset 0, an area
    // from 360 to 399 starts at column 360 and its 40 columns are cut to the 20 that exist.
    const int32_t first = std::max(0, area.left - offset);
    const int32_t count = std::min(area.right - area.left + 1, width - first);
    if (count <= 0)
        return true;
    // Starting from zeros matters: the bytes of a channel that is not shown are skipped below and
    // must not keep peaks from an earlier draw.
    scaled_.assign(size_t(count) * size_t(bytes), 0);
    const double zoom = shape_.zoom / 100.0;
    for (int32_t i = 0; i < count; ++i) {
        const double g = zoom * envelopeAt(first + i);
        for (int32_t b = 0; b < bytes; ++b) {
            // A channel that is not shown stays flat.
            if (channels == 2 && !both && (b / 2) != (shape_.channelMode == 1 ? 1 : 0))
                continue;
            const size_t at = size_t(first + i) * size_t(bytes) + size_t(b);
            // The product can exceed a byte and would wrap without the clamp. At zoom 200 and
            // envelope 0.75 a peak of 100 becomes 150; at envelope 1.0 a peak of 200 would be 400
            // and is held at 255.
            scaled_[size_t(i) * size_t(bytes) + size_t(b)] = uint8_t(std::clamp(std::trunc(cache[at] * g), 0.0, 255.0));
        }
    }
    device.setPen(UPen(UColor(9)));
    image->renderWithPen(device, URect(area.left, 0, area.left + count - 1, height), scaled_.data(), 0, 1.0, 0);
    return true;
}

// --- The setup view --------------------------------------------------------------------------

PConvolutionView::PConvolutionView(PConvolutionSetup* setup)
    : UView(URect(0, 0, kWidth, kHeight), tr("Acoustic Stamp")), setup_(setup)
{
    display_ = new PClipInterpView(URect(0, 0, 380, 100));
    addChild(display_);
    const char* sideTexts[] = {"", "", "", ""};
    const URect sides[] = {URect(0, 104, 250, 124), URect(384, 10, kWidth, 28), URect(384, 60, kWidth, 78),
                           URect(384, 40, kWidth, 58)};
    // Labels 0 to 3 are made here and 4 and 5 in the row loop below. showSetup() writes to all six
    // without a null check, so each must exist before it runs.
    for (int32_t i = 0; i < 4; ++i) {
        labels_[i] = new ULabel(sides[i], sideTexts[i], 0, 0);
        addChild(labels_[i]);
    }
    // The order of the button() calls is fixed: getButton() finds Load, Play and Reset by their
    // positions 0, 1 and 2 in buttons_.
    button(kTagLoad, URect(254, 104, 340, 124), tr("Load Impulse"));
    button(kTagPlay, URect(344, 104, kWidth, 124), tr("Play Impulse"));

    int32_t top = 128;
    bind(this, "Impulse Channel", kMenu, URect(0, top, 215, top + kRow), tr("Impulse Channel"), nullptr, 0);
    bind(this, "Zoom", kIntBox, URect(220, top, 330, top + kRow), tr("Zoom"), tr("%"), 0);
    top += kRow + kGap;
    struct Row {
        const char* control;
        const char* title;
        int32_t decimals;
        int32_t readOut; // label index, or 0
    };
    // A readOut of 0 can mean "no read-out" because label 0 is already taken by the impulse's
    // text.
    const Row rows[] = {{"First Reflections", "First Reflections", 1, 0},
                        {"First Ref. Length", "First Ref. Length", 2, 5},
                        {"After Hall", "After Hall", 1, 0},
                        {"Reverb. Length", "Reverb. Length", 2, 4}};
    for (const Row& row : rows) {
        bind(this, row.control, kFloatBox, URect(0, top, 200, top + kRow), tr(row.title), tr("%"), row.decimals);
        // Box and slider are bound to the same control name, so they edit one setup value. The
        // slider's value is whole percent, while the box keeps the row's decimals.
        bind(this, row.control, kSlider, URect(204, top + 2, 270, top + kRow - 2), nullptr, nullptr, 0);
        if (row.readOut) {
            labels_[row.readOut] = new ULabel(URect(274, top, 322, top + kRow), "", 0, 0);
            addChild(labels_[row.readOut]);
        }
        top += kRow + kGap;
    }
    // The bands: vertical sliders with their marks and names.
    const char* bands[] = {"LPF", "BPF", "HPF"};
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t x = 332 + i * 22;
        bind(this, bands[i], kVerticalSlider, URect(x, 152, x + 16, 228), nullptr, nullptr, 0);
        addChild(new ULabel(URect(x - 2, 230, x + 20, 246), tr(bands[i]), 0, 0));
    }
    addChild(new ULabel(URect(400, 152, kWidth, 168), tr("100%"), 0, 0));
    addChild(new ULabel(URect(400, 212, kWidth, 228), tr("0%"), 0, 0));
    top = 248;
    bind(this, "Gain", kFloatBox, URect(0, top, 200, top + kRow), tr("Gain"), tr("dB"), 1);
    // The gain slider has a control name of its own, as its range is ten times the box's: -600 to
    // 100 against -60 to 10. The setup answers for both names.
    bind(this, "Gain Slider", kSlider, URect(204, top + 2, 322, top + kRow - 2), nullptr, nullptr, 0);
    button(kTagReset, URect(360, top, kWidth, top + kRow), tr("Reset"));
    player_ = new PFilePreview("PConvolutionView");
    // This comes last because it touches the labels, the bound controls, the buttons and the
    // display made above.
    showSetup();
}

PConvolutionView::~PConvolutionView()
{
    // The controls hold the values; the view drops its own references.
    for (Bound& bound : bound_) {
        // The owner is cleared before the release: a control may still hold the value, which must
        // not report to a view that is gone.
        bound.value->setOwner(nullptr, 0);
        bound.value->release();
    }
    for (auto& [value, control] : buttons_) {
        value->setOwner(nullptr, 0);
        value->release();
    }
    // The player stops what it plays as it goes.
    if (player_)
        player_->release();
}

bool PConvolutionView::playImpulse()
{
    PAudioClip* clip = setup_ ? setup_->getImpulseClip() : nullptr;
    // The result is that of togglePlay(), so a second call while the impulse plays stops it.
    // Without a player or a clip nothing is toggled and the answer is false.
    return player_ && clip && player_->togglePlay(clip);
}

bool PConvolutionView::isPlayingImpulse() const
{
    PAudioPreviewController* controller = player_ ? player_->getController() : nullptr;
    PPreviewer* previewer = controller ? controller->getPreviewer() : nullptr;
    return previewer && previewer->isPlaying();
}

void PConvolutionView::stopImpulse()
{
    // A true answer here proves that player, controller and previewer exist, so the chain below
    // needs no checks of its own.
    if (isPlayingImpulse())
        player_->getController()->getPreviewer()->stop();
}

// Makes the value for the kind, wraps it in a control, and records both under the control name.
// The name is kept as a pointer, not copied, so it must outlive the view; the callers pass
// literals.
void PConvolutionView::bind(UView* parent, const char* control, int32_t kind, const URect& frame, const char* title,
                            const char* unit, int32_t decimals)
{
    Bound bound;
    bound.control = control;
    bound.kind = kind;
    if (kind == kFloatBox) {
        // The 0 to 1 range is a placeholder; showSetup() puts in the control's real limits.
        auto* value = new UFloatValue(0.0f, 1.0f);
        value->setPrecision(decimals);
        bound.value = value;
    } else if (kind == kMenu) {
        // The position in this list is the channel mode that setup and display use: 0 Left, 1
        // Right, 2 Stereo. The null ends the list.
        static const char* const modes[] = {"Left", "Right", "Stereo", nullptr};
        bound.value = new UStringListValue(modes);
    } else {
        bound.value = new UIntValue(0, 1);
    }
    // The title gets at most 70 pixels and never more than half the frame: a frame 215 wide gives
    // 70, one 110 wide gives 55. An untitled control needs no inset.
    const int32_t inset = title && *title ? std::min(70, frame.getWidth() / 2) : 0;
    switch (kind) {
    case kSlider:
        bound.view = new USlider(frame, kSliderStyle, bound.value);
        break;
    case kVerticalSlider:
        bound.view = new USlider(frame, USlider::kVertical, bound.value);
        break;
    case kMenu:
        bound.view = new UOptionMenu(frame, kBoxStyle, bound.value, title, inset);
        break;
    default: {
        auto* box = new UValueBox(frame, kBoxStyle, bound.value, title, inset);
        if (unit)
            box->setUnit(unit);
        bound.view = box;
        break;
    }
    }
    // The tag is the index the entry is about to get in bound_, so this must run before the
    // push_back. The fifteen controls take 0 to 14, clear of the button tags from 100 up.
    bound.value->setOwner(this, int32_t(bound_.size()));
    parent->addChild(bound.view);
    bound_.push_back(bound);
}

UControl* PConvolutionView::button(int32_t tag, const URect& frame, const char* title)
{
    auto* value = new UValue;
    value->setOwner(this, tag);
    auto* control = new UTextButton(frame, 0, value, title);
    addChild(control);
    buttons_.emplace_back(value, control);
    return control;
}

void PConvolutionView::showSetup()
{
    // While this is set, update() ignores the bound values and buttons. Otherwise rounding would
    // leak back into the setup: a length of 12.34 shows as 12 on its slider, and that 12 would be
    // stored.
    showing_ = true;
    struct Range {
        const char* control;
        double low, high;
    };
    static const Range ranges[] = {
        {"Zoom", 1, 1000},
        {"First Reflections", 0, 100},
        {"First Ref. Length", 0, 25},
        {"After Hall", 0, 100},
        {"Reverb. Length", 5, 100},
        {"Gain", -60, 10},
        {"Gain Slider", -600, 100},
        {"LPF", 0, 100},
        {"BPF", 0, 100},
        {"HPF", 0, 100},
        {"Impulse Channel", 0, 2},
    };
    for (Bound& bound : bound_) {
        double low = 0.0, high = 1.0;
        // Names are compared by text, not by pointer. A control missing from the table would be
        // left with 0 to 1.
        for (const Range& range : ranges)
            if (std::string_view(range.control) == bound.control)
                low = range.low, high = range.high;
        const double value = setup_->getValue(bound.control);
        if (auto* number = dynamic_cast<UFloatValue*>(bound.value)) {
            // The limits go in before the number, which may well lie outside the 0 to 1 that
            // bind() gave.
            number->setFloatMin(float(low));
            number->setFloatMax(float(high));
            number->setFloatValue(float(value));
        } else {
            // The menu's range follows from its list of strings, so it is not set here.
            if (bound.kind != kMenu) {
                bound.value->setMin(int32_t(low));
                bound.value->setMax(int32_t(high));
            }
            bound.value->setValue(int32_t(std::lround(value)));
        }
    }
    labels_[0]->setName(setup_->getImpulseLabel().c_str());
    labels_[1]->setName(tr(setup_->getUpperChannelLabel().c_str()));
    labels_[2]->setName(tr(setup_->getLowerChannelLabel().c_str()));
    labels_[3]->setName(tr(setup_->getMiddleLabel().c_str()));
    labels_[4]->setName(setup_->getReverbLengthText().c_str());
    labels_[5]->setName(setup_->getFirstReflectionLengthText().c_str());
    if (UControl* menu = getControlOf("Impulse Channel")) {
        if (setup_->hasChannelMenu())
            menu->show();
        else
            menu->hide();
    }
    if (UControl* play = getButton(kTagPlay))
        play->setEnabled(setup_->getImpulseClip() != nullptr);
    // The clip is replaced only when the setup holds a different one. This function runs after
    // each edit, and completing the image each time would be wasted work.
    if (display_->getClip() != setup_->getImpulseClip()) {
        display_->setClip(setup_->getImpulseClip());
        display_->setStartFrame(0);
        PAudioClip* clip = setup_->getImpulseClip();
        // The impulse is short (12 s at most): its image is made at once, for the first drawing.
        if (PAudioImage* image = clip ? clip->getImage(true) : nullptr)
            if (AudioImage* data = image->getData())
                data->ensureComplete(true);
        // The whole clip is spread over the display's width. The length is 64-bit and is capped to
        // fit the 32-bit frame count; no clip means 0 frames.
        display_->setFrameCount(clip ? int32_t(std::min<int64_t>(clip->getLength(), INT32_MAX)) : 0);
    }
    // The values are matched to Shape's fields by position. The first five are all doubles, so two
    // swapped by mistake would still compile.
    display_->setShape({setup_->getValue("Zoom"), setup_->getValue("First Reflections"),
                        setup_->getValue("First Ref. Length"), setup_->getValue("Reverb. Length"),
                        setup_->getValue("After Hall"), int32_t(setup_->getValue("Impulse Channel"))});
    showing_ = false;
}

void PConvolutionView::chooseImpulse()
{
    PAudioRunState& state = PAudioRunState::instance();
    // Both flags are set before the file dialog opens, so this happens even if the user then picks
    // nothing.
    state.cancel = true;
    state.restart = true;
    dialogs::DialogRequest request;
    request.mode = dialogs::DialogMode::openFile;
    request.title = tr("Load Impulse File");
    request.filters = {{tr("Audio Files"), {"wav", "wave", "aif", "aiff", "aifc", "sd2", "ogg", "mp3"}}};
    FNPath folder(kPathFolder);
    if (folder.loadDefault("Impulse Dir"))
        request.startFolder = folder.fullPath().text();
    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    if (answer.paths.empty())
        return;
    stopImpulse(); // the old impulse goes
    auto* path = new FNPath(answer.paths.front().c_str(), kPathFile);
    setup_->loadImpulse(*path);
    path->release();
    showSetup();
}

void PConvolutionView::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!setup_ || !value) {
        UView::update(sender, hint);
        return;
    }
    // The setup is the source of this change, so there is nothing to write back.
    if (showing_)
        return;
    // Buttons are matched by their value object. The tag is then found by comparing controls, with
    // Play as the remaining case.
    for (auto& [buttonValue, control] : buttons_) {
        if (buttonValue != value)
            continue;
        const int32_t tag = control == getButton(kTagLoad)    ? kTagLoad
                            : control == getButton(kTagReset) ? kTagReset
                                                              : kTagPlay;
        if (tag == kTagLoad)
            chooseImpulse();
        else if (tag == kTagReset)
            setup_->reset();
        else
            playImpulse();
        // After a file was chosen this is the second refresh. It finds the clip already in the
        // display and does not load it again.
        showSetup();
        return;
    }
    const auto found = std::find_if(bound_.begin(), bound_.end(), [value](const Bound& b) { return b.value == value; });
    if (found == bound_.end()) {
        UView::update(sender, hint);
        return;
    }
    double typed = 0.0;
    if (auto* number = dynamic_cast<UFloatValue*>(value))
        typed = double(number->getFloatValue());
    else
        typed = double(value->getValue());
    // The setup may keep something other than what was typed, and other controls can depend on it,
    // so everything is read back. Moving the "After Hall" slider to 40 stores 40.0, and its box
    // then shows what the setup returns.
    setup_->setValue(found->control, typed);
    showSetup();
}

bool PConvolutionView::handleMessage(FMessage* message)
{
    // The base class sees the message only if the helper did not answer it.
    return setupbindings::answerValueTest(message, setup_) || UView::handleMessage(message);
}

UValue* PConvolutionView::getValueOf(const char* control) const
{
    const Bound* found = setupbindings::findByControl(bound_, control);
    return found ? found->value : nullptr;
}

UControl* PConvolutionView::getControlOf(const char* control) const
{
    const Bound* found = setupbindings::findByControl(bound_, control);
    return found ? found->view : nullptr;
}

UControl* PConvolutionView::getButton(int32_t tag) const
{
    // Positions follow the constructor's button() calls. A tag other than Load or Play leads to
    // Reset, and a view made without a setup has no buttons and gives null.
    const size_t index = tag == kTagLoad ? 0 : tag == kTagPlay ? 1 : 2;
    return index < buttons_.size() ? buttons_[index].second : nullptr;
}

std::string PConvolutionView::getLabelText(int32_t which) const
{
    // Out-of-range numbers and the null labels of a default-made view both give an empty string.
    if (which < 0 || which > 5 || !labels_[which])
        return {};
    return labels_[which]->getName().text();
}

void registerConvolutionViewClasses()
{
    registerClass<PClipInterpView>(PAudioClipViewer::classRecord(), &createDefaultInstance<PClipInterpView>, 0);
    registerClass<PConvolutionView>(UView::classRecord(), &createDefaultInstance<PConvolutionView>, 0);
}

} // namespace lumetra
