// The skin wizard's view builder: templates, groups and view elements become view trees.

#include "ui/skin/UIWizard.h"

#include "ui/controls/ControlScheme.h"
#include "ui/controls/UAnimatedBitmap.h"
#include "ui/controls/UAnimation.h"
#include "ui/controls/UAnimationExecutor.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UBitmapControls.h"
#include "ui/controls/UBitmapScale.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UExpandableView.h"
#include "ui/controls/UGroupView.h"
#include "ui/controls/UHelpButton.h"
#include "ui/controls/UTitleBar.h"
#include "ui/controls/UBitmapScrollBar.h"
#include "ui/controls/UImage.h"
#include "ui/controls/UKnob.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UOptionToggle.h"
#include "ui/controls/UProgressBar.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/URationalValueBox.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UTextSwitch.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/draw/UIEventCollection.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIViewElement.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UWindowShape.h"

#include <algorithm>

namespace lumetra {

namespace {

// Scheme metrics the builder reads.
enum : int32_t {
    // These numbers go to the scheme's getMetric unchanged, so they must agree with its numbering.
    // They are not consecutive (5 and 7 are not used here), so the explicit values have to stay.
    kMetricMargin = 0,
    kMetricButtonHeight = 1,
    kMetricButtonWidth = 2,
    kMetricDataFieldHeight = 3,
    kMetricDataFieldWidth = 4,
    kMetricScrollBarWidth = 6,
    kMetricRadioButtonHeight = 8,
    kMetricCheckBoxHeight = 9,
};

// Asks the current scheme on each call, so a view built after a change of scheme gets the new
// sizes.
int32_t metric(int32_t n) { return currentControlScheme().getMetric(n); }

// A true result is what permits the casts to UIViewElement below, so each kind placed between
// kSkinView and kSkinKindCount must have an element of that class.
bool isViewKind(int32_t kind) { return kind >= kSkinView && kind < kSkinKindCount; }

// A skin's geometry is held to the 16-bit coordinate range of the views, so that the sums of
// layouts (positions, margins, spacing, many children) stay far inside 32 bits.
constexpr int32_t kMaxCoordinate = 32767;

// The range is symmetric: 40000 becomes 32767 and -40000 becomes -32767.
int32_t clampCoordinate(int32_t v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

URect viewRect(const UIViewElement* element)
{
    const URect r = getSkinViewRect(element);
    // Each edge is limited by itself, so a rectangle may shrink: left 30000 with right 40000 ends
    // as 30000 to 32767, a width of 2767. One that lies wholly beyond the limit collapses to an
    // empty rectangle and is treated as having no size.
    return URect(clampCoordinate(r.left), clampCoordinate(r.top), clampCoordinate(r.right), clampCoordinate(r.bottom));
}

// Sized to the children while they keep their frames; a view without children keeps its
// size (a label's own fitting to its text is not asked for).
void fitToChildren(UView* view)
{
    if (view->getChildCount() == 0)
        return;
    // The flag is remembered and put back, so a view that already had it set does not lose it
    // through the fitting.
    const bool kept = (view->getFlags() & UView::kNoChildResize) != 0;
    view->setNoChildResize(true);
    view->sizeToChildren(0, 0);
    view->setNoChildResize(kept);
}

// The empty rect of a kind that has a default size, at (0, 0).
URect defaultRect(const UIViewElement* element, const URect& rect)
{
    if (!rect.isEmpty())
        return rect;
    int32_t w = 0, h = 0;
    switch (element->getKind()) {
    case kSkinSwitch:
        // A switch without a title becomes a bitmap switch and stays empty here; with a title it
        // is a text switch and takes the size of a button.
        if (element->title.isEmpty())
            return rect;
        [[fallthrough]];
    case kSkinButton:
    case kSkinHelpButton:
    case kSkinText:
    case kSkinEdit:
    case kSkinValueBox:
    case kSkinRationalBox:
    case kSkinOptMenu:
    case kSkinOptToggle:
        w = metric(kMetricButtonWidth);
        h = metric(kMetricButtonHeight);
        break;
    case kSkinCheckBox: w = h = metric(kMetricCheckBoxHeight); break;
    case kSkinRadioButton:
    case kSkinBitmapRadioButton: w = h = metric(kMetricRadioButtonHeight); break;
    case kSkinScrollBar: w = h = metric(kMetricScrollBarWidth); break;
    case kSkinUpDownBox: w = h = metric(kMetricButtonHeight); break;
    case kSkinLabel:
        w = metric(kMetricDataFieldWidth);
        h = metric(kMetricDataFieldHeight);
        break;
    // Other kinds keep their empty rectangle. For kSkinView this matters: buildViewElement takes
    // an empty one as the sign to leave the template at its own size.
    default: return rect;
    }
    return URect(0, 0, w, h);
}

// These kinds are treated as UITextElement by makeControl and finishControl. A kind whose element
// has another class must not be added.
bool isTextKind(int32_t kind)
{
    return kind == kSkinText || kind == kSkinEdit || kind == kSkinValueBox || kind == kSkinRationalBox ||
           kind == kSkinOptMenu || kind == kSkinOptToggle;
}

// Accepts a null view, so callers can pass on the result of a creation without testing it first.
void nameAfterTitle(UView* view, const UIViewElement* element)
{
    if (view)
        view->setName(element->title.text());
}

} // namespace

// --- Templates and groups --------------------------------------------------------------------

UView* UIWizard::createView(const char* templateName, UDescriptionClient* client, UBaseView* existing)
{
    // Entry point for a template by name. From here buildView makes the base, buildChildren walks
    // the elements, createControl makes and attaches each view, and nested elements come back to
    // buildChildren. The result is null for an unknown name, for a name of another kind, and for a
    // template that is already being built.
    UIElement* element = getDescription()->findViewDescription(templateName);
    if (!element || element->getKind() != kSkinTemplate)
        return nullptr;
    // Views that build templates of their own while they are made (expandable views) must
    // not lead back into a template being built.
    if (std::find(building_.begin(), building_.end(), element) != building_.end() ||
        int32_t(building_.size()) >= kMaxTemplateChain)
        return nullptr;
    // The cast relies on the kind test above.
    return buildView(static_cast<UITemplateElement*>(element), client, existing);
}

UView* UIWizard::createGroupView(const char* groupName, UDescriptionClient* client)
{
    UIElement* group = getDescription()->findGroup(groupName);
    if (!group || group->getChildCount() == 0)
        return nullptr;
    // A page may hold group views whose pages lead back to it: such a group builds as a
    // missing one, like a template that names itself.
    if (std::find(building_.begin(), building_.end(), group) != building_.end() ||
        int32_t(building_.size()) >= kMaxTemplateChain)
        return nullptr;
    // While the group stands in building_, a request for it further down is refused. No return may
    // be placed between this line and the pop, or the group would stay marked and could not be
    // built again.
    building_.push_back(group);
    UView* view = nullptr;
    // A group with a single view element yields that view itself, without a wrapper around it.
    if (group->getChildCount() == 1 && isViewKind(group->getChild(0)->getKind())) {
        auto* element = static_cast<UIViewElement*>(group->getChild(0));
        // Without a parent, finishControl applies the properties but attaches nothing, so the view
        // is handed to the caller loose. It may also be null if the kind could not be made or the
        // client dropped it.
        view = createControl(nullptr, element, client);
        // The single element's own children belong to its view as anywhere else.
        if (view && !view->isA("URadioGroup")) {
            buildChildren(view, element, client);
            // finishControl has fitted the view once, but its nested children did not exist then,
            // so a view without a size of its own is fitted again.
            if (viewRect(element).isEmpty())
                fitToChildren(view);
        }
    } else {
        // Several children, or one that is not a view kind, need a common parent; it starts empty
        // and takes its size from what was built.
        view = new UView(URect(), nullptr);
        buildChildren(view, group, client);
        view->sizeToChildren(0, 0);
    }
    building_.pop_back();
    return view;
}

// Builds a new base view, or refills an existing one for a change of template. The base is filled
// and sized first and reported to the client last.
UBaseView* UIWizard::buildView(UITemplateElement* element, UDescriptionClient* client, UBaseView* existing)
{
    UIDescription* description = getDescription();
    const URect rect = viewRect(element);
    UBaseView* base = existing;
    if (base) {
        // The children are copied to a separate list because removing them changes the base's own
        // list during the loop. A child is released only after its removal succeeded.
        std::vector<UView*> children;
        base->getChildren(children);
        for (UView* child : children)
            if (base->removeChild(child))
                child->release();
        base->setName(element->title.text());
        base->setFrame(rect, false);
    } else {
        base = new UBaseView(rect, 0, element->title.text());
    }
    base->setWindowStyle(uint32_t(element->windowStyle));
    if (!element->shapeName.isEmpty())
        element->setShape(description->getShape(element->shapeName.text()));

    // Children go into the background image when there is one, otherwise directly into the base.
    UView* into = base;
    if (!element->background.isEmpty())
        if (UIBitmapElement* bitmapElement = description->findBitmapElement(element->background.text()))
            if (UBitmap* bitmap = description->getBitmapObject(bitmapElement, false)) {
                // The image has the size of the bitmap, which can differ from the template's.
                auto* image = new UImage(URect(0, 0, bitmap->getWidth(), bitmap->getHeight()), bitmap);
                // If the base refuses the image, it is released and the children still go into the
                // base, so the template is built without its background.
                if (base->addChild(image))
                    into = image;
                else
                    image->release();
                // Sets the template's rectangle once more, so that it holds whatever adding the
                // image did to the base.
                base->setFrame(rect, false);
            }

    // The mark covers just the building of the children, where a reference back to this template
    // could occur. Push and pop must stay paired, since the list is also the measure of nesting
    // depth.
    building_.push_back(element);
    buildChildren(into, element, client);
    building_.pop_back();

    // A template without a size takes that of its contents, so this has to come after
    // buildChildren.
    if (rect.isEmpty())
        fitToChildren(base);
    if (element->attachment != 0)
        base->setSizeMode(int16_t(element->attachment));
    // Registration is for new bases. A refilled base skips it, so it is not entered in
    // rebuildList_ twice and keeps its controller and alternatives.
    if (!existing) {
        base->setController(client);
        // The alternatives are looked up by the base name, not the full name, so that variants of
        // one template are found together.
        auto* alternatives = new UBaseView::Alternatives(description->findTemplates(element->getBaseName().text()));
        base->setAlternatives(alternatives);
        rebuildList_.push_back({base, "", ""});
        base->setBaseFlag(UBaseView::kRegistered, true);
    }
    base->setCurrentTemplate(element);
    rememberTemplate(base, element);
    // Comes last so that the client sees the finished tree with size, mode and current template
    // set. A nested template is reported before the one that contains it.
    if (client)
        client->viewCreated(base, element);
    return base;
}

// Walks the element's children in order and attaches what they produce to parent. Elements that
// have no view of their own pass their contents through to the same parent, so the view tree can
// be flatter than the element tree.
void UIWizard::buildChildren(UView* parent, UIElement* element, UDescriptionClient* client)
{
    for (UIElement* child : element->getChildren()) {
        const int32_t kind = child->getKind();
        if (kind == kSkinFrame || kind == kSkinRow || kind == kSkinCol) {
            buildRowColumn(parent, static_cast<UIFrameElement*>(child), client);
        } else if (kind == kSkinVariant && !child->getName().isEmpty()) {
            // The condition is tested at build time. If it fails, the whole content is left out;
            // if it holds, the content lands in the same parent, since a variant makes no view
            // itself.
            if (checkCondition(child->getName().text(), client))
                buildChildren(parent, child, client);
        } else if (kind == kSkinGroup) {
            // Built on demand by group views.
        } else if (!isViewKind(kind)) {
            // A plain container: its children are built as if they stood directly in the parent.
            buildChildren(parent, child, client);
        } else {
            auto* viewElement = static_cast<UIViewElement*>(child);
            UView* view = createControl(parent, viewElement, client);
            // No view means that its nested elements are skipped as well, and the loop goes on
            // with the next sibling.
            if (!view)
                continue;
            // A radio group has created its buttons in makeRadioGroup; building them here again
            // would double them.
            if (!view->isA("URadioGroup"))
                buildChildren(view, child, client);
            // Second fitting, now that the nested children exist; the one in finishControl ran
            // before them.
            if (viewRect(viewElement).isEmpty())
                fitToChildren(view);
        }
    }
}

// Builds a row or column completely, contents and size included, before it joins the parent, so
// the parent receives it with its final frame.
URowColumn* UIWizard::buildRowColumn(UView* parent, UIFrameElement* element, UDescriptionClient* client)
{
    const int32_t spacing = metric(kMetricMargin);
    // A kSkinFrame element is laid out as a column, since only kSkinRow gives a row.
    const int32_t orientation = element->getKind() == kSkinRow ? URowColumn::kRow : URowColumn::kColumn;
    const int32_t width = clampCoordinate(element->width), height = clampCoordinate(element->height);
    const int32_t margin = clampCoordinate(element->margin);
    // Automatic sizing is held off while children are added; the plain style set at the end of the
    // method lifts this.
    auto* row = new URowColumn(URect(0, 0, width, height), orientation | URowColumn::kNoAutoSize);
    // The element supplies the margins, while the spacing between children is taken from the
    // scheme.
    row->setMargins(margin, margin, spacing, spacing);
    buildChildren(row, element, client);
    fitToChildren(row);
    // Width and height act as minimums after the fitting. With width 200, contents of 150 are
    // widened to 200 and contents of 260 stay at 260; 0 sets no minimum.
    URect frame = row->getFrame();
    if (width > 0 && frame.getWidth() < width)
        frame.right = frame.left + width;
    if (height > 0 && frame.getHeight() < height)
        frame.bottom = frame.top + height;
    row->setFrame(frame, false);
    if (element->attachment != 0)
        row->setSizeMode(int16_t(element->attachment));
    // A refused row is released together with what was built in it.
    if (!parent->addChild(row)) {
        row->release();
        return nullptr;
    }
    // Replaces the style with the bare orientation, which removes kNoAutoSize. Doing this earlier
    // would let the row resize itself during the building.
    row->setStyle(orientation);
    return row;
}

// --- Controls --------------------------------------------------------------------------------

UView* UIWizard::createControl(UView* parent, UIViewElement* element, UDescriptionClient* client)
{
    // The default size is passed just to makeControl. Later steps test the element's own rectangle
    // again, so a control with a default size still counts as having none when it comes to
    // fitting.
    const URect rect = defaultRect(element, viewRect(element));
    UValue* value = nullptr;
    // For kSkinView the name refers to a template, so it must not be looked up as a value. Without
    // a name or a client the control is made with a null value.
    if (element->getKind() != kSkinView && !element->getName().isEmpty() && client)
        value = client->getValue(element->getName().text());
    UView* view = makeControl(element, client, rect, value);
    if (!view)
        return nullptr;
    // The view is passed by reference: the client may exchange it, and it becomes null if it is
    // dropped or refused, so the result must be tested by the caller.
    finishControl(view, parent, element, client);
    return view;
}

// Places another template inside the current one. The element's name selects the template and its
// data may select a different client for it.
UView* UIWizard::buildViewElement(UIViewElement* element, UDescriptionClient* client, const URect& rect)
{
    UIElement* found = getDescription()->findViewDescription(element->getName().text());
    const bool repeat = std::find(building_.begin(), building_.end(), found) != building_.end();
    // A missing template, one that is already being built and one nested too deeply all give an
    // empty plain view. The place in the layout is kept, and the recursion ends here.
    if (!found || found->getKind() != kSkinTemplate || repeat || int32_t(building_.size()) >= kMaxTemplateChain)
        return new UView(rect, nullptr);
    UDescriptionClient* sub = client;
    // The data string is a name for the client's lookup. The cast checks nothing, so the answer
    // must really be a UDescriptionClient; a null answer leaves the outer client in charge.
    if (!element->getData().isEmpty() && client)
        if (auto* answer = static_cast<UDescriptionClient*>(client->lookup(element->getData().text())))
            sub = answer;
    UView* built = buildView(static_cast<UITemplateElement*>(found), sub, nullptr);
    // A size in the element overrides that of the template; an empty one leaves the template as it
    // was built.
    if (built && !rect.isEmpty())
        built->setFrame(rect, true);
    return built;
}

// Creates the bare view for one element; fonts, tooltip, size mode and attachment are left to
// finishControl. The kind alone decides which class the element is cast to, so each case must
// match the class used for that kind.
UView* UIWizard::makeControl(UIViewElement* element, UDescriptionClient* client, const URect& rect,
                             UValue* value)
{
    UIDescription* description = getDescription();
    UScheme* scheme = &currentControlScheme();
    const char* title = element->title.text();
    auto bitmap = [description](const CmStr& name) { return description->findBitmap(name.text(), true); };
    switch (element->getKind()) {
    case kSkinView: {
        // The client is asked first and can replace the template by a view of its own.
        if (client)
            if (UView* custom = client->createCustomView(element, description))
                return custom;
        return buildViewElement(element, client, rect);
    }
    case kSkinControl: {
        auto* control = static_cast<UIControlElement*>(element);
        // Three sources are tried in order and the first view wins: the client, a registered
        // control class, the application. The class name "ExpansionBox", for instance, leads
        // through findControlClass to createExpansionBox.
        UView* view = client ? client->createCustomView(element, description) : nullptr;
        CmStr className;
        if (!view && control->getControlClass(className) && !className.isEmpty())
            if (UControlFactory factory = findControlClass(className.text()))
                view = factory(control, client);
        if (!view)
            if (UApplication* application = UApplication::getApplication())
                view = application->createSkinControl(control, client);
        return view;
    }
    case kSkinGroupView: {
        auto* e = static_cast<UIGroupViewElement*>(element);
        auto* groups = new UGroupView(rect, e->getName().text(), e->style);
        // Enters just the titles and factories of the pages; the page views come later, when a
        // group is asked for.
        for (UIElement* child : e->getChildren()) {
            if (child->getKind() != kSkinGroup)
                continue;
            auto* g = static_cast<UIGroupElement*>(child);
            auto* factory = new USkinGroupFactory(client);
            UGroup* entry = groups->addGroup(g->getName().text(), factory, false);
            // Gives up the reference from new. The factory is used again below, which relies on
            // the entry holding its own, so nothing may touch the factory when no entry was made.
            factory->release();
            if (!entry)
                continue;
            factory->setGroupEntry(entry);
            entry->setTitle(g->title.isEmpty() ? g->getName().text() : g->title.text());
            entry->setFlags(g->style);
            entry->setSizeLimits(g->sizeLimit);
            entry->show();
        }
        return groups;
    }
    case kSkinButton: return scheme ? scheme->createControl(0, rect, 0, value, title) : nullptr;
    case kSkinHelpButton:
        return new UHelpButton(rect, 0, title, static_cast<UIHelpButtonElement*>(element)->locator.text());
    case kSkinSwitch: {
        auto* e = static_cast<UISwitchElement*>(element);
        // The title decides between two classes: without one the face is purely a bitmap.
        if (e->title.isEmpty())
            return makeBitmapSwitch(element, client, rect, value);
        const auto mode = int16_t(e->style | 0x400);
        // The title is also tried as the name of a client value. If that is a string value, the
        // switch shows its text; otherwise the title itself is the text.
        UValue* text = client ? client->getValue(title) : nullptr;
        if (text && text->isTypeOf("UStringValue"))
            return new UTextSwitch(rect, bitmap(e->bitmap), mode, value, static_cast<UStringValue*>(text));
        return new UTextSwitch(rect, bitmap(e->bitmap), title, mode, value);
    }
    case kSkinCheckBox: {
        auto* e = static_cast<UICheckBoxElement*>(element);
        UView* box = nullptr;
        // The face is chosen in order: a bitmap that was found, then the cross for style bit 0x1,
        // then the scheme's own box. A bitmap name that finds nothing falls through to the other
        // two.
        if (UBitmap* face = e->bitmap.isEmpty() ? nullptr : bitmap(e->bitmap))
            box = new UBitmapCheckBox(rect, value, title, face);
        else if (e->style & 0x1)
            box = new UCrossCheckBox(rect, value, title);
        else if (scheme)
            box = scheme->createControl(2, rect, 0, value, title);
        // The class is tested because the box may come from the scheme, and the cast needs a
        // UCheckBoxBase.
        if (box && (e->style & 0x2) && box->isA("UCheckBoxBase"))
            static_cast<UCheckBoxBase*>(box)->setRadioMode(true);
        return box;
    }
    case kSkinRadioButton: return scheme ? scheme->createControl(3, rect, 0, value, title) : nullptr;
    case kSkinRadioGroup: return makeRadioGroup(element, client, rect, value);
    case kSkinScrollBar: {
        auto* e = static_cast<UIScrollBarElement*>(element);
        // A name without a matching collection gives a plain scroll bar, not a missing one.
        UBitmapCollection* bitmaps = e->bitmaps.isEmpty() ? nullptr : description->getCollection(e->bitmaps.text());
        UView* bar = bitmaps ? static_cast<UView*>(new UBitmapScrollBar(rect, bitmaps, int16_t(e->style), value, true, 2, 4))
                             : new UScrollBar(rect, int16_t(e->style), value);
        nameAfterTitle(bar, element);
        return bar;
    }
    case kSkinTitleBar: {
        auto* bar = new UTitleBar(rect, 0x8001, 21);
        nameAfterTitle(bar, element);
        return bar;
    }
    case kSkinSlider: {
        auto* e = static_cast<UISliderElement*>(element);
        UBitmap* handle = e->handle.isEmpty() ? nullptr : bitmap(e->handle);
        UBitmap* background = e->background.isEmpty() ? nullptr : bitmap(e->background);
        // The bitmap slider needs both images; if one is missing, the plain slider is made.
        USlider* slider = handle && background
                              ? new UBitmapSlider(rect, uint32_t(e->style), value, handle, background, e->offset)
                              : new USlider(rect, uint32_t(e->style), value);
        slider->setDefaultValue(e->defaultValue);
        nameAfterTitle(slider, element);
        return slider;
    }
    case kSkinKnob: {
        auto* e = static_cast<UIKnobElement*>(element);
        UBitmap* strip = e->bitmap.isEmpty() ? nullptr : bitmap(e->bitmap);
        UBitmap* background = e->background.isEmpty() ? nullptr : bitmap(e->background);
        UKnob* knob = nullptr;
        // A film strip has priority. A bitmap of another class is passed over, and the background,
        // then the plain knob, decide.
        if (strip && strip->isA("UFilmStrip")) {
            auto* film = static_cast<UFilmStrip*>(strip);
            // The default size is that of one frame. The strip's own bitmap size would cover all
            // frames.
            const URect at = rect.isEmpty() ? URect(0, 0, film->getFrameWidth(), film->getFrameHeight()) : rect;
            knob = new UAnimatedKnob(at, uint16_t(e->style), value, film);
        } else if (background) {
            UBitmap* handle = e->handle.isEmpty() ? nullptr : bitmap(e->handle);
            knob = new UBitmapKnob(rect, uint16_t(e->style), value, handle, background, e->offset);
        } else {
            knob = new UKnob(rect, uint16_t(e->style), value);
        }
        nameAfterTitle(knob, element);
        knob->setDefaultValue(e->defaultValue);
        return knob;
    }
    case kSkinText: {
        auto* e = static_cast<UITextElement*>(element);
        // Style bit 0x200 selects the transparent class; both classes get the display width
        // unchanged, including -1.
        if (e->style & 0x200)
            return new UTransparentTextDisplay(rect, uint32_t(e->style), value, title, e->displayWidth);
        return new UTextDisplay(rect, uint32_t(e->style), value, title, e->displayWidth);
    }
    case kSkinEdit:
    case kSkinValueBox:
    case kSkinRationalBox:
    case kSkinOptMenu:
    case kSkinOptToggle: {
        auto* e = static_cast<UITextElement*>(element);
        const auto style = uint32_t(e->style);
        // For these five kinds a width of -1 is passed as 0, unlike for kSkinText above.
        const int32_t width = e->displayWidth == -1 ? 0 : e->displayWidth;
        // The outer cases admit five kinds, so the default branch can only be kSkinOptToggle.
        switch (element->getKind()) {
        case kSkinEdit: return new UTextEdit(rect, style, value, title, width);
        case kSkinValueBox: {
            auto* box = new UValueBox(rect, style, value, title, width);
            box->setDefaultValue(static_cast<UIValueBoxElement*>(e)->defaultValue);
            return box;
        }
        case kSkinRationalBox: return new URationalValueBox(rect, style, title, value);
        case kSkinOptMenu: return new UOptionMenu(rect, style, value, title, width);
        default: return new UOptionToggle(rect, style, value, title, width);
        }
    }
    case kSkinUpDownBox:
        return new UUpDownBox(rect, uint32_t(static_cast<UIUpDownBoxElement*>(element)->style), value, title);
    case kSkinImage: {
        auto* e = static_cast<UIImageElement*>(element);
        UImage* image = UImage::create(rect, bitmap(e->bitmap), e->style);
        nameAfterTitle(image, element);
        return image;
    }
    case kSkinLabel: {
        auto* e = static_cast<UILabelElement*>(element);
        // Works on a copy, so the value's text replaces the title for this label without changing
        // the element, which may be built again.
        CmStr text = element->title;
        if (value)
            value->getString(text);
        return new ULabel(rect, text.text(), e->justification, e->style);
    }
    case kSkinExpandable: {
        auto* e = static_cast<UIExpandableElement*>(element);
        auto* expandable = new UExpandableView(rect, e->style, title,
                                               e->switchBitmap.isEmpty() ? nullptr : bitmap(e->switchBitmap),
                                               e->switchIcon.isEmpty() ? nullptr : bitmap(e->switchIcon),
                                               e->switchPosition);
        expandable->setExpandTemplate(e->expandTemplate.text(), client);
        return expandable;
    }
    case kSkinRowCol:
    case kSkinRack: {
        auto* e = static_cast<UIRowColElement*>(element);
        // A rack takes no style, so the element's style has an effect for a row or column only.
        URowColumn* row = element->getKind() == kSkinRack ? new URackView(rect) : new URowColumn(rect, e->style);
        row->setMargins(clampCoordinate(e->spacing1.x), clampCoordinate(e->spacing1.y), clampCoordinate(e->spacing2.x),
                        clampCoordinate(e->spacing2.y));
        return row;
    }
    case kSkinBitmapScale: {
        auto* e = static_cast<UIBitmapScaleElement*>(element);
        UBitmap* bar = bitmap(e->bitmap);
        UBitmap* background = bitmap(e->background);
        // A scale needs both bitmaps. Null makes buildChildren leave out this element with
        // everything nested in it.
        if (!bar || !background)
            return nullptr;
        // The peak is optional and is a second client value, looked up by the name in maximum.
        UValue* peak = !e->maximum.isEmpty() && client ? client->getValue(e->maximum.text()) : nullptr;
        auto* scale = new UBitmapScale(rect, value, peak, e->style, bar, background, e->offset);
        scale->setStep(e->segmentSize);
        nameAfterTitle(scale, element);
        return scale;
    }
    case kSkinBitmapDisplay: {
        UBitmap* strip = bitmap(static_cast<UIBitmapDisplayElement*>(element)->bitmap);
        if (!strip)
            return nullptr;
        auto* display = new UBitmapDisplay(rect, value, strip);
        nameAfterTitle(display, element);
        return display;
    }
    case kSkinDecor: {
        auto* e = static_cast<UIDecorElement*>(element);
        auto* frame = new UFrame(rect, e->style, nullptr);
        // The brush exists only if the skin gave a background colour; otherwise the frame keeps
        // its own brush.
        if (e->background)
            frame->setBrush(*e->background);
        if (!e->title.isEmpty())
            frame->setName(title);
        return frame;
    }
    case kSkinListBox: return new UListBox(rect, static_cast<UIListBoxElement*>(element)->style, title, value);
    case kSkinProgressBar: {
        auto* bar = new UProgressBar(rect, uint32_t(static_cast<UIProgressBarElement*>(element)->style));
        bar->setValue(value);
        if (!element->title.isEmpty())
            bar->setText(title);
        return bar;
    }
    case kSkinBitmapRadioButton:
        // The element supplies no bitmap name, so every button of this kind shares the skin's
        // bitmap with this fixed name.
        return new UBitmapRadioButton(rect, value, title, description->findBitmap("bmRadioButton", true));
    default: return nullptr;
    }
}

// Makes the switch for an element without a title. Images are chosen first, then the class, and
// the animations are connected last because they need the finished view.
UView* UIWizard::makeBitmapSwitch(UIViewElement* element, UDescriptionClient* client, const URect& rect,
                                  UValue* value)
{
    auto* e = static_cast<UISwitchElement*>(element);
    UIDescription* description = getDescription();
    UBitmap* bitmap = e->bitmap.isEmpty() ? nullptr : description->findBitmap(e->bitmap.text(), true);
    if (!bitmap)
        return nullptr;
    UBitmap* icon = e->icon.isEmpty() ? nullptr : description->findBitmap(e->icon.text(), true);
    UAnimatedBitmap* wrapper = nullptr;
    if (e->hasEventNames()) {
        // The wrapper takes the place of the icon if there is one, otherwise of the face, so that
        // the view is made with the animated bitmap and not the plain one.
        wrapper = new UAnimatedBitmap(icon ? icon : bitmap);
        if (icon)
            icon = wrapper;
        else
            bitmap = wrapper;
    }
    UValue* blink = !e->blink.isEmpty() && client ? client->getValue(e->blink.text()) : nullptr;
    UView* view = nullptr;
    // A blink value outranks an icon: this switch receives neither the icon nor the style.
    if (blink)
        view = new UBlinkSwitch(rect, bitmap, value, blink);
    else if (icon)
        view = new UIconSwitch(rect, bitmap, icon, int16_t(e->style), value);
    else
        view = new USwitch(rect, value, bitmap, int16_t(e->style));
    if (wrapper) {
        // The index is both the slot in the element and the event number given to the collection,
        // so the order of the slots has a meaning. Empty slots, and names that yield no animation,
        // get no handler.
        for (int32_t i = 0; i < UISwitchElement::kEventCount; ++i) {
            if (e->events[i].isEmpty())
                continue;
            if (UAnimation* animation = description->createAnimation(e->events[i].text(), view, wrapper))
                UIEventCollection::instance().setHandler(view, i, new UAnimationExecutor(animation, wrapper));
        }
        // Drops this method's own reference, after the view and the handlers have been given the
        // wrapper.
        wrapper->release();
    }
    return view;
}

UView* UIWizard::makeRadioGroup(UIViewElement* element, UDescriptionClient* client, const URect& rect, UValue* value)
{
    auto* e = static_cast<UIRadioGroupElement*>(element);
    const bool horizontal = e->alignment == 1;
    // With a string list value one control represents all choices, and the child elements are not
    // used. Otherwise each child becomes a button of its own.
    if (value && value->isTypeOf("UStringListValue")) {
        UBitmapCollection* bitmaps = e->bitmaps.isEmpty() ? nullptr : getDescription()->getCollection(e->bitmaps.text());
        return new URadioGroupControl(rect, int16_t(horizontal ? 0x200 : 0x100), value, bitmaps);
    }
    auto* group = new URadioGroup(rect);
    const int32_t spacing = clampCoordinate(e->spacing);
    // Summed in 64 bits, so many large children or a big spacing cannot overflow the running
    // position.
    int64_t at = 0;
    for (UIElement* child : e->getChildren()) {
        if (!isViewKind(child->getKind()))
            continue;
        // The button is attached to the group by this call and gets its place afterwards; one that
        // could not be made leaves no gap.
        UView* button = createControl(group, static_cast<UIViewElement*>(child), client);
        if (!button)
            continue;
        URect frame = button->getFrame();
        // Positions beyond 32767 are held there. With buttons 20 high and a spacing of 5, the
        // places are 0, 25 and 50.
        const auto place = int32_t(std::min<int64_t>(at, kMaxCoordinate));
        frame.moveTo(horizontal ? UPoint(place, 0) : UPoint(0, place));
        button->setFrame(frame, false);
        at += int64_t(horizontal ? frame.getWidth() : frame.getHeight()) + spacing;
    }
    return group;
}

void UIWizard::finishControl(UView*& view, UView* parent, UIViewElement* element, UDescriptionClient* client)
{
    const int32_t kind = element->getKind();
    UFont font;
    const bool hasFont = applySkinFont(element, font);
    // Tests the class of the view as well as the kind, because a custom view from the client need
    // not be of the class that the kind suggests.
    if (view->isA("UTextDisplay")) {
        auto* display = static_cast<UTextDisplay*>(view);
        if (hasFont)
            display->setFont(font);
        // The kind has to be tested before the cast: a kSkinControl element can also produce a
        // text display, but it is not a UITextElement.
        if (isTextKind(kind)) {
            auto* text = static_cast<UITextElement*>(element);
            // 0 leaves the alignment that the display chose itself.
            if (text->justification != 0)
                display->setAlignment(uint8_t(text->justification));
            if (text->background)
                display->setTextBrush(*text->background);
        } else if (kind == kSkinControl) {
            auto* control = static_cast<UIControlElement*>(element);
            UColor color;
            if (control->attributes && getSkinColorAttribute(*control->attributes, "bgcolor", color))
                display->setTextBrush(UBrush(color));
        }
    }
    if (view->isA("ULabel") && hasFont)
        static_cast<ULabel*>(view)->setFont(font);
    if (!element->tip.isEmpty())
        view->setToolTip(element->tip.text());
    if (element->attachment != 0)
        view->setSizeMode(int16_t(element->attachment));
    // At this point the view has just the children it brought along, such as the buttons of a
    // radio group; the callers fit again after adding nested ones.
    if (viewRect(element).isEmpty())
        fitToChildren(view);
    // The client may return another view or null. This happens before the view is attached, so the
    // parent never sees a rejected one. A replacement does not get the font, tooltip and size mode
    // set above.
    if (client)
        view = client->verifyView(view, element);
    if (!view || !parent)
        return;
    if (!element->cursor.isEmpty())
        if (UCursor* cursor = getDescription()->getCursor(element->cursor.text())) {
            // The cursor area copies the view's frame as it is now and is added first, so it
            // precedes the view among the parent's children.
            auto* cursorView = new UCursorView(view->getFrame(), cursor);
            if (!parent->addChild(cursorView))
                cursorView->release();
        }
    // Null tells createControl's caller that the view is gone, so nothing is built into a released
    // object.
    if (!parent->addChild(view)) {
        view->release();
        view = nullptr;
    }
}

} // namespace lumetra
