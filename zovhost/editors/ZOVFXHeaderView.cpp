// The header strip's layout follows the strip style: one row of 23 pixels, or two rows of
// 41 when the plug-in's area is too narrow for one.

#include "zovhost/editors/ZOVFXHeaderView.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UImage.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/skin/USkinBitmap.h"
#include "zovhost/editors/EditorPaneSupport.h"
#include "zovhost/mixer/ZOVControls.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// Builds the strip of host controls in one pass from the constructor, binding each control to the
// value the effect returns for its tag. styleFor() turns the editor's width into style bits,
// heightFor() turns those into the frame's height, and build() lays the children out from the
// finished size, so the order is fixed. The header bitmaps are shared by all headers and filled by
// a start-up hook. After construction the one link to follow is the watched on/off value: update()
// redraws on its changes, and stopWatching() has to run before the header goes away.
constexpr int32_t kWriteTag = 4015;
constexpr int32_t kReadTag = 4016;

// The header's own bitmaps, from the "ZOVFXHeaderView" start-up hook to its shut-down hook.
enum HeaderBitmap { kUpButton, kDownButton, kOnOffButton, kBackground, kHeaderBitmapCount };
// Listed in the order of HeaderBitmap: loadHeaderBitmaps() uses one index for the names and the
// slots, so a new entry goes at the same place in both.
const char* const kHeaderBitmapNames[kHeaderBitmapCount] = {"bmFXHeadUpButton", "bmFXHeadDownButton",
                                                           "bmFXHeadOnOffButton", "bmFXHeadBackground"};
UBitmap* gHeaderBitmaps[kHeaderBitmapCount] = {};

// The bitmap while the current skin has it; the switches and the strip draw plain without.
UBitmap* headerBitmap(HeaderBitmap which)
{
    UBitmap* bitmap = editor_support::drawable(gHeaderBitmaps[which]);
    if (bitmap == nullptr)
        return nullptr;
    // The key colour is the resolved bitmap's, which a skin change replaces.
    if (which != kBackground && !bitmap->hasTransparentColor())
        bitmap->setTransparentColor(UColor(1));
    return bitmap;
}

// The automation switches' bitmaps come from the skin shown when the header is built.
UBitmap* skinBitmap(const char* name) { return editor_support::drawable(editor_support::currentSkinBitmap(name)); }

// Fills only the slots that are still null, so a repeated run keeps the bitmaps that headers
// already use.
bool loadHeaderBitmaps()
{
    for (int32_t i = 0; i < kHeaderBitmapCount; ++i)
        if (gHeaderBitmaps[i] == nullptr)
            gHeaderBitmaps[i] = new USkinBitmap(kHeaderBitmapNames[i]);
    return true;
}

bool releaseHeaderBitmaps()
{
    editor_support::releaseBitmaps(gHeaderBitmaps, kHeaderBitmapCount);
    return true;
}

// Without an effect the value is null, and build() still creates its controls with that null
// value.
UValue* valueOf(ANEffect* effect, int32_t tag) { return effect != nullptr ? effect->getValueForTag(tag) : nullptr; }

// Returns the control under its own type, so build() can create, tag and add it in a single
// expression.
template <class Control>
Control* tagged(Control* control, int32_t tag)
{
    control->setTag(tag);
    return control;
}

} // namespace

// The limits themselves still fit one row. Width 324 gives 3 (switches and programs), 323 gives 7
// with kTwoRows; a compact strip of width 300 gives 2, as 300 is not below 297.
int32_t ZOVFXHeaderView::styleFor(int32_t editorWidth, bool compact)
{
    int32_t style = compact ? kPrograms : (kSwitches | kPrograms);
    if (editorWidth < (compact ? kCompactWidth : kTwoRowWidth))
        style |= kTwoRows;
    return style;
}

ZOVFXHeaderView::ZOVFXHeaderView(const URect& frame, int32_t style, ANEffect* effect)
    : UView(URect(frame.left, frame.top, frame.right, frame.top + heightFor(style)), "ZOVFXHeaderView"),
      effect_(effect)
{
    // build() reads the view's size and effect_, so it comes after both are set.
    build(style);
}

ZOVFXHeaderView::~ZOVFXHeaderView() { stopWatching(); }

// May be called repeatedly: the first call clears watched_, later ones return at once. The editor
// calls it on closing and the destructor calls it again.
void ZOVFXHeaderView::stopWatching()
{
    if (watched_ == nullptr)
        return;
    watched_->removeDependent(this);
    watched_ = nullptr;
}

void ZOVFXHeaderView::update(CmObject* sender, int32_t hint)
{
    // Hint 2 drops the pointer without removeDependent(), so stopWatching() does not call into
    // that value later. This test has to precede the next one, which matches the same sender with
    // every hint.
    if (sender == watched_ && hint == 2) {
        watched_ = nullptr;
        return;
    }
    if (sender == watched_) {
        invalidateAll();
        return;
    }
    UView::update(sender, hint);
}

bool ZOVFXHeaderView::drawBackground(const URect& area)
{
    // The device works in its own coordinates, so the local area is moved by the offset it
    // reports: an area starting at (0, 0) with offset (10, 200) is filled from (10, 200). Without
    // a device the fill is skipped and the base class still runs.
    UPoint offset;
    if (UDrawDevice* device = getDrawDevice(offset)) {
        device->setBrush(getBackgroundColor());
        URect r = area;
        r.offset(offset.x, offset.y);
        device->fillRect(r);
        device->release();
    }
    return UView::drawBackground(area);
}

void ZOVFXHeaderView::build(int32_t style)
{
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    const int32_t programs = effect_ != nullptr ? effect_->getNumPrograms() : 0;
    const bool twoRows = (style & kTwoRows) != 0;
    const bool switches = (style & kSwitches) != 0;

    // The frame and the background image are added before the controls, because later children lie
    // over earlier ones.
    auto* frame = new UFrame(URect(0, 0, width, height), 2, nullptr);
    frame->setSizeMode(int16_t(0xF00));
    addChild(frame);
    if (UBitmap* background = headerBitmap(kBackground)) {
        auto* image = new UImage(URect(0, 0, width, height), background);
        image->setSizeMode(int16_t(0xF00));
        addChild(image);
    }

    if (switches) {
        if (effect_ == nullptr || effect_->getKind() != kInputEffectKind) {
            addChild(tagged(new USwitch(URect(54, 3, 74, 18), valueOf(effect_, kWriteTag), skinBitmap("bmAutoWrite"), 1),
                            kWriteTag));
            addChild(tagged(new USwitch(URect(31, 3, 50, 18), valueOf(effect_, kReadTag), skinBitmap("bmAutoRead"), 1),
                            kReadTag));
        }
        addChild(tagged(new USwitch(URect(5, 3, 27, 18), valueOf(effect_, ANEffect::kOnOffTag),
                                    headerBitmap(kOnOffButton), 0x201),
                        ANEffect::kOnOffTag));
        // Only an insert effect's header watches its on/off value. The registration made here is
        // undone by stopWatching().
        if (effect_ != nullptr && effect_->getKind() == kInsertEffectKind) {
            watched_ = valueOf(effect_, ANEffect::kOnOffTag);
            if (watched_ != nullptr)
                watched_->addDependent(this);
        }
    }

    const bool programControls = (style & kPrograms) != 0 && programs > 1;
    if (programControls) {
        // With switches the step buttons start after the write switch, which ends at 74: down
        // takes 80 to 97 and up 98 to 115. Without switches they move to the left edge.
        const int32_t left = switches ? 80 : 5;
        addChild(tagged(new USwitch(URect(left, 3, left + 17, 18), valueOf(effect_, ANEffect::kPreviousProgramTag),
                                    headerBitmap(kDownButton), 0),
                        ANEffect::kPreviousProgramTag));
        addChild(tagged(new USwitch(URect(left + 18, 3, left + 35, 18), valueOf(effect_, ANEffect::kNextProgramTag),
                                    headerBitmap(kUpButton), 0),
                        ANEffect::kNextProgramTag));
    }

    URect name;
    if (twoRows) {
        // Leaves room for the menu only when there is one. At width 321 with several programs the
        // name is 297 wide, 5 to 302, and the menu ends at 315; with one program it runs from 5 to
        // 314.
        const int32_t nameWidth = width - 12 - (programs > 1 ? 12 : 0);
        name = URect(5, 20, 5 + nameWidth, 36);
    } else {
        // 119 clears the up button ending at 115, and 44 clears the one ending at 40 when there
        // are no switches.
        const int32_t left = programs > 1 ? (switches ? 119 : 44) : 80;
        name = URect(left, 2, left + 139, 18);
    }
    addChild(tagged(new UTextEdit(name, 1, valueOf(effect_, ANEffect::kProgramNameTag), "Program Name", 0),
                    ANEffect::kProgramNameTag));

    int32_t after = name.right;
    if (programs > 1) {
        const URect menu(name.right, name.top, name.right + 13, name.top + 17);
        addChild(tagged(new UOptionMenu(menu, 0x8200, valueOf(effect_, ANEffect::kProgramListTag), "", 0),
                        ANEffect::kProgramListTag));
        after = menu.right;
    }
    // In two rows the file menu sits in the upper row, measured from the right edge. In one row it
    // follows the last control: a name from 119 to 258 and a menu to 271 put it at 276 to 316,
    // inside the 324 that one row requires.
    const URect file = twoRows ? URect(width - 47, 2, width - 7, 18) : URect(after + 5, 2, after + 45, 18);
    addChild(new ZOVFileMenu(file, effect_, ZOVFileMenu::kFramed));
}

void registerZOVFXHeaderView()
{
    registerClass<ZOVFXHeaderView>(UView::classRecord(), &createDefaultInstance<ZOVFXHeaderView>);
    // Both hook objects are function statics, so they are made on the first call and a second call
    // adds no further pair.
    static FInitializer start(&loadHeaderBitmaps, "ZOVFXHeaderView", nullptr, FHookScope::kProgram);
    static FTerminator stop(&releaseHeaderBitmaps, "ZOVFXHeaderView", FHookScope::kProgram);
}

// Gives the raw slot, without the skin check and key colour that headerBitmap() applies.
UBitmap* ZOVFXHeaderView::getSharedBitmap(int32_t which)
{
    return which >= 0 && which < kHeaderBitmapCount ? gHeaderBitmaps[which] : nullptr;
}

} // namespace lumetra
