/*
 * Builds and runs the window that shows one map node. Layout works in the map's coordinates: each
 * control's frame gains rects for its name and end labels, and their union over the node and its
 * map nodes below gives the map frame, whose top-left is taken off each view's position. The
 * window constructor creates the views and records which holder and filter each control view came
 * from, so that a later change of binding can swap values without rebuilding the views. Images and
 * the label font are shared statics, made by the start-up hooks or on first use. Map nodes reach
 * the window through a service object installed at registration.
 */
#include "project/oldimport/mixmap/views/MixmapPanel.h"

#include <algorithm>
#include <string>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "midi/io/PSubMidiParameter.h"
#include "ui/controls/UKnob.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextSwitch.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

namespace lumetra {

URect toRect(const MixmapFrame& frame) { return URect(frame.left, frame.top, frame.right, frame.bottom); }

namespace {

// In the content's coordinates, whose top-left is the map's origin.
URect moved(URect rect, const UPoint& origin)
{
    // With the map's origin at (100, 50), a control at left 130, top 50 lands at (30, 0) in the
    // content.
    rect.offset(-origin.x, -origin.y);
    return rect;
}

URect unite(const URect& a, const URect& b)
{
    // An empty rect means "nothing here", so it is left out before join sees it. An absent label
    // or a freshly started union therefore adds no area.
    if (b.isEmpty())
        return a;
    if (a.isEmpty())
        return b;
    URect out = a;
    out.join(b);
    return out;
}

} // namespace

MixmapFrame toMixmapFrame(const URect& rect) { return MixmapFrame(rect.left, rect.top, rect.right, rect.bottom); }

// ---- the images

namespace {

constexpr const char* kSizeNames[MixmapImages::kSizes] = {"Small", "Medium", "Big"};

// The second index is 1 for the four-frame strip and 0 for the two-frame one. A filled slot owns
// one reference.
UBitmap* gStrips[MixmapImages::kSizes][2] = {};
UBitmap* gBackgrounds[MixmapImages::kBackgrounds] = {};
UFont* gLabelFont = nullptr;

// Takes the slot by reference and leaves it null, which is what the accessors test to decide
// whether an image must be made again.
void releaseInto(UBitmap*& slot)
{
    if (slot)
        slot->release();
    slot = nullptr;
}

// The skin's image when it is there at the size, else a plain one of the colour (a new
// reference either way).
UBitmap* skinImage(const std::string& name, int32_t side, int32_t colour, bool checkSize)
{
    UIDescription* skin = UIDescription::getCurrent();
    UBitmap* found = skin ? skin->findBitmap(name.c_str(), false) : nullptr;
    // Switch images must match the side exactly, because stack copies squares of that size.
    // Backgrounds skip the check, since the text field draws from the image's own bounds into its
    // frame.
    if (found && (!checkSize || (found->getWidth() == side && found->getHeight() == side))) {
        // The lookup's bitmap gets a reference of its own here, so callers can release the result
        // the same way whether it was found or newly made.
        found->retain();
        return found;
    }
    auto* plain = new UBitmap(UPoint(side, side));
    plain->fillColor(UColor(colour));
    return plain;
}

// The images one below the other.
UBitmap* stack(UBitmap* const* images, int32_t count, int32_t side)
{
    // For side 24 and four images the strip is 24 by 96, with frame i starting at row i * 24.
    auto* strip = new UBitmap(UPoint(side, side * count));
    for (int32_t i = 0; i < count; ++i)
        strip->copyFrom(images[i], URect(0, 0, side, side), URect(0, i * side, side, (i + 1) * side), 0);
    return strip;
}

void makeStrips(int32_t size)
{
    const int32_t side = MixmapImages::kSide[size];
    UBitmap* on = skinImage(std::string("bmMixmapSwitchOn") + kSizeNames[size], side, MixmapImages::kOnColour, true);
    UBitmap* off = skinImage(std::string("bmMixmapSwitchOff") + kSizeNames[size], side, MixmapImages::kOffColour, true);
    UBitmap* four[] = {off, on, on, off};
    UBitmap* two[] = {off, on};
    // Strips made earlier on demand are let go first, so running the start-up hook after a first
    // use does not leak them.
    releaseInto(gStrips[size][1]);
    releaseInto(gStrips[size][0]);
    gStrips[size][1] = stack(four, 4, side);
    gStrips[size][0] = stack(two, 2, side);
    // The strips hold copied pixels, so the single images are no longer needed. Each was obtained
    // once, however often the arrays above list it.
    on->release();
    off->release();
}

} // namespace

bool MixmapImages::makeSwitchStrips()
{
    for (int32_t size = 0; size < kSizes; ++size)
        makeStrips(size);
    return true;
}

bool MixmapImages::makeBackgrounds()
{
    for (int32_t i = 0; i < kBackgrounds; ++i) {
        releaseInto(gBackgrounds[i]);
        gBackgrounds[i] = skinImage("bmMixmapBackground" + std::to_string(i + 1), kBackgroundSide,
                                    kBackgroundColour, false);
    }
    // Unlike the images, an existing font is kept on a repeat call, because labelFont hands out a
    // reference to this very object.
    if (!gLabelFont)
        gLabelFont = new UFont(4, 10);
    return true;
}

bool MixmapImages::freeSwitchStrips()
{
    for (auto& size : gStrips)
        for (UBitmap*& strip : size)
            releaseInto(strip);
    return true;
}

bool MixmapImages::freeBackgrounds()
{
    for (UBitmap*& image : gBackgrounds)
        releaseInto(image);
    if (gLabelFont)
        gLabelFont->release();
    gLabelFont = nullptr;
    return true;
}

MixmapImages::Size MixmapImages::sizeForWidth(int32_t width)
{
    // Widths up to 16 are small, 17 to 24 medium, and 25 or more big.
    if (width <= kSide[kSmall])
        return kSmall;
    return width <= kSide[kMedium] ? kMedium : kBig;
}

UBitmap* MixmapImages::switchStrip(Size size, bool fourFrames)
{
    // The size is used as an array index below, so a value outside the enum is turned away first.
    if (size < kSmall || size > kBig)
        return nullptr;
    if (!gStrips[size][fourFrames ? 1 : 0])
        makeStrips(size);
    return gStrips[size][fourFrames ? 1 : 0];
}

UBitmap* MixmapImages::background(int32_t index)
{
    if (index < 0 || index >= kBackgrounds)
        return nullptr;
    // One missing image loads the whole set, so the other indices are filled as well.
    if (!gBackgrounds[index])
        makeBackgrounds();
    return gBackgrounds[index];
}

const UFont& MixmapImages::labelFont()
{
    // Either this or makeBackgrounds may come first; both test the pointer, so the second one
    // reuses the font. freeBackgrounds releases it.
    if (!gLabelFont)
        gLabelFont = new UFont(4, 10);
    return *gLabelFont;
}

// ---- layout

URect MixmapControlLayout::all() const
{
    // Starts from the control and widens only for labels that are present. A knob at (100, 100,
    // 200, 140) with both end labels gives (52, 100, 248, 140).
    URect out = control;
    for (const URect* label : {&name, &low, &high})
        out = unite(out, *label);
    return out;
}

MixmapControlLayout MixmapControlLayout::of(const MixmapMessageFilter& filter)
{
    MixmapControlLayout out;
    const URect c = toRect(filter.getFrame());
    out.control = c;
    if (filter.getControlFlags() & MixmapMessageFilter::kShowName) {
        // A control narrower than 64 gets a name rect that overhangs both sides evenly. For one
        // from 200 to 220 the offset is (20 - 64) / 2 = -22, so the name runs from 178 to 242.
        const int32_t width = std::max(c.getWidth(), kMinNameWidth);
        const int32_t left = c.left + (c.getWidth() - width) / 2;
        out.name = URect(left, c.top - kLabelHeight, left + width, c.top);
    }
    // The first character is read directly, so both texts must be non-null strings. An empty text
    // leaves its rect empty, which later code takes as "no label".
    const bool low = *filter.getLowText() != 0, high = *filter.getHighText() != 0;
    const int32_t w = kEndLabelWidth, h = kLabelHeight;
    switch (filter.getKind()) {
    case MixmapMessageFilter::kHorizontalSlider:
        // Just below: the low text from the left edge, the high text to the right edge.
        if (low)
            out.low = URect(c.left, c.bottom, c.left + w, c.bottom + h);
        if (high)
            out.high = URect(c.right - w, c.bottom, c.right, c.bottom + h);
        break;
    case MixmapMessageFilter::kKnob:
        // Along the bottom edge, either side of the knob.
        if (low)
            out.low = URect(c.left - w, c.bottom - h, c.left, c.bottom);
        if (high)
            out.high = URect(c.right, c.bottom - h, c.right + w, c.bottom);
        break;
    case MixmapMessageFilter::kVerticalSlider:
        // Just right of it: the low text ending at its bottom, the high starting at its top.
        if (low)
            out.low = URect(c.right, c.bottom - h, c.right + w, c.bottom);
        if (high)
            out.high = URect(c.right, c.top, c.right + w, c.top + h);
        break;
    // The remaining kinds get no end-label rects. A switch receives its two texts in its own view
    // instead, in addControl.
    default: break;
    }
    return out;
}

namespace {

// The node's map nodes below it, depth first, the node first.
void collectMaps(const PLumetraMixmap& node, std::vector<const PLumetraMixmap*>& out)
{
    // A child that is not a map is passed over together with whatever lies below it. addNode walks
    // the tree by the same rule, so the computed frame covers the nodes that get views.
    out.push_back(&node);
    for (int32_t i = 0; i < node.getChildCount(); ++i)
        if (auto* child = dynamic_cast<const PLumetraMixmap*>(node.getChild(i)))
            collectMaps(*child, out);
}

} // namespace

URect computeMapFrame(const PLumetraMixmap& node)
{
    std::vector<const PLumetraMixmap*> maps;
    collectMaps(node, maps);
    // Starts empty, so the first non-empty frame becomes the union as it is. A map without labels
    // or controls yields an empty rect.
    URect out;
    for (const PLumetraMixmap* map : maps) {
        for (int32_t i = 0; i < map->getObjectCount(); ++i)
            out = unite(out, toRect(map->getObject(i)->getFrame()));
        for (int32_t i = 0; i < map->getControlCount(); ++i)
            out = unite(out, MixmapControlLayout::of(*map->getControl(i)).all());
    }
    return out;
}

// ---- MixmapTextfield

MixmapTextfield::MixmapTextfield(const MixmapLabel& label, const UPoint& origin)
    : UDecor(moved(toRect(label.getFrame()), origin), label.getText()),
      background_(label.getBackground()), flags_(label.getFlags()), alignment_(label.getAlignment()),
      text_(label.getText())
{
}

bool MixmapTextfield::drawBackground(const URect&)
{
    UDrawPort port(this);
    port.focus();
    // Drawing uses the field's own coordinates, so the rect starts at 0, 0 wherever the field sits
    // in the content.
    const URect r(0, 0, frame_.getWidth(), frame_.getHeight());
    if (UBitmap* image = hasContent() ? MixmapImages::background(background_) : nullptr) {
        URect source;
        image->getBounds(source);
        port.drawBitmap(image, source, r, 0);
        if (showsText()) {
            port.setFont(UFont(1, kTextFontSize));
            // A field of 100 by 20 leaves the text the area from (2, 2) to (98, 18).
            const URect inside(kTextInset, kTextInset, r.right - kTextInset, r.bottom - kTextInset);
            port.drawTextInRect(text_.text(), inside, alignment_ & kAlignmentBits, 0);
        }
    }
    // Drawn last so the image cannot cover it, and outside the condition so that a field without a
    // valid background still shows its outline.
    port.setPenColor(UColor::kBlack);
    port.frameRect(r);
    return true;
}

// ---- the window

UValue* findControlValue(const PLumetraMixmap& holder, const MixmapMessageFilter& control)
{
    // Filters are matched by address, not by content, so two controls listening for the same
    // message each find their own parameter. Null entries are skipped.
    for (int32_t i = 0; i < holder.getSubParameterCount(); ++i)
        if (PSubMidiParameter* parameter = holder.getSubParameter(i);
            parameter && parameter->getFilter() == static_cast<const MidiMessageFilter*>(&control))
            return parameter->getOwnValue();
    return nullptr;
}

namespace {

// A label in the shared label font.
ULabel* labelView(const URect& rect, const char* text, int32_t alignment)
{
    auto* label = new ULabel(rect, text, alignment, 0);
    label->setFont(MixmapImages::labelFont());
    return label;
}

constexpr int32_t kAlignLeft = 0x01;
constexpr int32_t kAlignRight = 0x02;
constexpr int16_t kFollowAllEdges = 0xF00;

// The screen the panels open on.
URect screenRect()
{
    UDesktop* desktop = UDesktop::getDesktop();
    URect screen;
    // Without a desktop, or when the query fails, a fixed size stands in so that the panel frame
    // can still be worked out.
    if (!desktop || !desktop->getScreenRect(desktop->getMainScreenIndex(), screen))
        screen = URect(0, 0, 1024, 768);
    return screen;
}

URect panelFrameFor(const URect& content)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t bar = scheme ? scheme->getMetric(SchemeMetric::kScrollBarWidth) : 16;
    const URect screen = screenRect();
    const int32_t inset = MixmapPanelWindow::kScreenInset;
    // Content 200 wide with a 16-pixel bar gives 200 + 16 + 5 = 221. On a screen 1024 wide the
    // result is capped at 984, and the rest of the map is reached by scrolling.
    const int32_t width = std::min(content.getWidth() + bar + MixmapPanelWindow::kExtra, screen.getWidth() - 2 * inset);
    const int32_t height =
        std::min(content.getHeight() + bar + MixmapPanelWindow::kExtra, screen.getHeight() - 2 * inset);
    const int32_t left = screen.left + MixmapPanelWindow::kLeft, top = screen.top + MixmapPanelWindow::kTop;
    return URect(left, top, left + width, top + height);
}

URect frameOfMap(PLumetraMixmap& node)
{
    // The computed frame is stored in the node, so it is worked out once and a frame already set
    // is used unchanged. The constructor relies on this when it asks twice.
    if (node.getMapFrame().isEmpty())
        node.setMapFrame(toMixmapFrame(computeMapFrame(node)));
    return toRect(node.getMapFrame());
}

} // namespace

MixmapPanelWindow::MixmapPanelWindow(PLumetraMixmap& node, const URect* at)
    : UDocWindow(at ? *at : panelFrameFor(frameOfMap(node)), kStyle, node.getName().text()), node_(&node)
{
    // Needed here as well as in the initialiser list, which does not ask for the map frame when a
    // window frame is given.
    const URect map = frameOfMap(node);
    content_ = new UView(URect(0, 0, map.getWidth(), map.getHeight()), node.getName().text());
    addNode(node, UPoint(map.left, map.top));
    const URect inside(0, 0, getWidth(), getHeight());
    scroll_ = new UScrollView(inside, UScrollView::kHorizontalBar | UScrollView::kVerticalBar |
                                          UScrollView::kBackgroundAround, content_, 0);
    if (UScheme* scheme = UScheme::getCurrentScheme())
        scroll_->setBackgroundBrush(scheme->getBrush(kScrollBrush));
    scroll_->setSizeMode(kFollowAllEdges);
    addChild(scroll_); // the window takes over the reference
    // Comes last, when the node can be given a panel whose content, controls and scroll view are
    // all in place.
    node.setPanel(this);
}

// What is reported depends on how the window ends. On quit the node gets the frame to keep, and on
// an ordinary close the dependents get the hint. After forgetNode neither happens, so a node
// closing its own panel is not called back.
MixmapPanelWindow::~MixmapPanelWindow()
{
    // The program's quit closes every window before the device file is written: a panel
    // still open then is one the user left open.
    if (node_ && UController::isInQuit())
        node_->panelLeftOpen(toMixmapFrame(getFrame()));
    else if (node_)
        changed(PLumetraMixmap::kPanelGoneHint);
}

// The origin goes down the recursion unchanged, because nodes below use the same map coordinates
// as the top one. Within a node, text fields are added before controls.
void MixmapPanelWindow::addNode(PLumetraMixmap& node, const UPoint& origin)
{
    for (int32_t i = 0; i < node.getObjectCount(); ++i)
        content_->addChild(new MixmapTextfield(*node.getObject(i), origin));
    for (int32_t i = 0; i < node.getControlCount(); ++i)
        addControl(node, *node.getControl(i), origin);
    for (int32_t i = 0; i < node.getChildCount(); ++i)
        if (auto* child = dynamic_cast<PLumetraMixmap*>(node.getChild(i)))
            addNode(*child, origin);
}

void MixmapPanelWindow::addControl(PLumetraMixmap& holder, MixmapMessageFilter& control, const UPoint& origin)
{
    const MixmapControlLayout layout = MixmapControlLayout::of(control);
    const URect frame = moved(layout.control, origin);
    // Looked up in the node that holds the control, which may be one below the window's node.
    UValue* value = findControlValue(holder, control);
    // Without a parameter the control keeps a value of its own.
    UValue* own = value ? nullptr : new UIntValue(0, 127);
    UValue* bound = value ? value : own;
    UView* view = nullptr;
    switch (control.getKind()) {
    case MixmapMessageFilter::kNumberBox: view = new UValueBox(frame, 0, bound, nullptr, 0); break;
    case MixmapMessageFilter::kVerticalSlider: view = new USlider(frame, USlider::kVertical, bound); break;
    case MixmapMessageFilter::kHorizontalSlider: view = new USlider(frame, USlider::kHorizontal, bound); break;
    case MixmapMessageFilter::kKnob: view = new UKnob(frame, 0, bound); break;
    case MixmapMessageFilter::kSwitch: {
        // The strip is chosen by width alone; the frame's height plays no part.
        UBitmap* strip = MixmapImages::switchStrip(MixmapImages::sizeForWidth(frame.getWidth()), true);
        auto* toggle = new UStateTextSwitch(frame, strip, control.getLowText(), control.getHighText(), bound,
                                            USwitchBase::kToggle);
        view = toggle;
        break;
    }
    default:
        // Frame style 3 is titled.
        view = new UFrame(frame, 3, control.getName().text());
        break;
    }
    // Gives up the creating reference once the view has been made with the value. A titled frame
    // was not given the value, so nothing else holds it there.
    if (own)
        own->release();
    content_->addChild(view);
    // The holder is kept beside the filter because rebind has to repeat the parameter lookup in
    // the same node. None of the three pointers is counted.
    controls_.push_back({&holder, &control, view});
    if (!layout.name.isEmpty())
        content_->addChild(labelView(moved(layout.name, origin), control.getName().text(), 0));
    // The ends: each label's text towards the control's edge it names.
    const bool vertical = control.getKind() == MixmapMessageFilter::kVerticalSlider;
    // A knob's labels lie on either side, so the low text is right-aligned and the high text
    // left-aligned, both towards the knob. A vertical slider has both on its right, so both are
    // left-aligned.
    const bool knob = control.getKind() == MixmapMessageFilter::kKnob;
    if (!layout.low.isEmpty())
        content_->addChild(labelView(moved(layout.low, origin), control.getLowText(),
                                     knob ? kAlignRight : kAlignLeft));
    if (!layout.high.isEmpty())
        content_->addChild(labelView(moved(layout.high, origin), control.getHighText(),
                                     knob || vertical ? kAlignLeft : kAlignRight));
}

UView* MixmapPanelWindow::viewFor(const MixmapMessageFilter* control) const
{
    for (const Control& made : controls_)
        if (made.filter == control)
            return made.view;
    return nullptr;
}

void MixmapPanelWindow::rebind()
{
    for (const Control& made : controls_) {
        // Views that are not controls, such as those without a value to edit, are left alone.
        auto* view = dynamic_cast<UControl*>(made.view);
        if (!view)
            continue;
        UValue* value = findControlValue(*made.holder, *made.filter);
        // Already on the right value, so the view is not touched.
        if (value == view->getValue())
            continue;
        if (value) {
            view->setValue(value);
            continue;
        }
        // Unbound from the hardware: the control keeps what it showed in a value of its own.
        UValue* before = view->getValue();
        auto* own = new UIntValue(0, 127);
        // The old number is copied before setValue replaces the old value, which the view may be
        // the last to hold. A fader showing 1 when its hardware goes still shows 1 afterwards.
        if (before)
            own->setValue(before->getValue());
        view->setValue(own);
        own->release();
    }
}

UValue* MixmapPanelWindow::valueFor(const MixmapMessageFilter* control) const
{
    // An unknown control gives a null view, and the cast passes null through, so both cases end in
    // a null result.
    auto* view = dynamic_cast<UControl*>(viewFor(control));
    return view ? view->getValue() : nullptr;
}

// ---- the service

namespace {

class PanelService final : public MixmapPanelService {
public:
    // Returns the window without showing it, which is left to the caller; reopenPanel shows its
    // window itself.
    UView* openPanel(PLumetraMixmap& node) override { return new MixmapPanelWindow(node, nullptr); }

    void reopenPanel(PLumetraMixmap& node, const MixmapFrame& at) override
    {
        const URect frame = toRect(at);
        // Listed with the controller as it is made, which holds its reference.
        (new MixmapPanelWindow(node, &frame))->show();
    }

    void bringToFront(CmObject* panel) override
    {
        // The service receives panels as plain objects. One that is null or of another type is
        // ignored here, and frameOf answers it with a default frame.
        if (auto* window = dynamic_cast<UWindow*>(panel))
            window->bringToFront();
    }

    MixmapFrame frameOf(CmObject* panel) override
    {
        auto* window = dynamic_cast<UWindow*>(panel);
        return window ? toMixmapFrame(window->getFrame()) : MixmapFrame();
    }

    void rebindPanel(CmObject* panel) override
    {
        if (auto* window = dynamic_cast<MixmapPanelWindow*>(panel))
            window->rebind();
    }

    void closePanel(CmObject* panel) override
    {
        if (auto* window = dynamic_cast<MixmapPanelWindow*>(panel)) {
            // Must precede close: closing can end the window, and its destructor would otherwise
            // report back to the node that asked for this.
            window->forgetNode();
            window->close();
        }
    }
};

// Has static lifetime because the map class is given its address.
PanelService gService;

bool startStrips() { return MixmapImages::makeSwitchStrips(); }
bool startBackgrounds() { return MixmapImages::makeBackgrounds(); }
bool stopStrips() { return MixmapImages::freeSwitchStrips(); }
bool stopBackgrounds() { return MixmapImages::freeBackgrounds(); }

} // namespace

void installMixmapPanelService() { PLumetraMixmap::setPanelService(&gService); }

void registerMixmapViewClasses()
{
    // The text field can be created by the registry through its default constructor; the window is
    // registered without a factory.
    registerClass<MixmapTextfield>(UDecor::classRecord(), &createDefaultInstance<MixmapTextfield>);
    registerClass<MixmapPanelWindow>(UDocWindow::classRecord(), nullptr);
    // Function-local statics are constructed on the first call and last until the program exits,
    // so calling this again adds no second set of hooks.
    static FInitializer strips(&startStrips, "MixmapSwitchStrips", nullptr, FHookScope::kProgram);
    static FInitializer backgrounds(&startBackgrounds, "MixmapBackgrounds", "MixmapSwitchStrips", FHookScope::kProgram);
    static FTerminator stripsGo(&stopStrips, "MixmapSwitchStrips", FHookScope::kProgram);
    static FTerminator backgroundsGo(&stopBackgrounds, "MixmapBackgrounds", FHookScope::kProgram);
    installMixmapPanelService();
}

} // namespace lumetra
