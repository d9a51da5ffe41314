/*
 * A click on a note button goes through its own value to the shared ScNoteValues, which works out
 * the denominator and kind, sets the insert length, the status set and the note tool, and then
 * announces the change. The buttons are its dependents and set their lit state from that notice. A
 * change of the insert length or quantize enters at the same update and is read back through sync.
 * The enharmonic buttons stand apart: their values report to their own bar, which runs a command.
 * The frame pictures are shared statics, so startup has to run before a bar is built if the
 * buttons are to have frames.
 */
#include "score/editor/ScoreNoteValueBar.h"

#include <algorithm>
#include <cmath>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreToolCommands.h"
#include "score/model/ScoreTime.h"
#include "score/settings/ScSettingsSets.h"
#include "framework/editors/GTool.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

constexpr int32_t kDefaultCell = 24;
constexpr int32_t kStatesInFrame = 4;
constexpr int32_t kLabelFont = 2;
constexpr int16_t kNoteTool = 6;

// The note buttons' frame, then the shift buttons'; owned here from startup until shutdown
// releases them.
UBitmap* gFrames[2] = {};

} // namespace

// --- ScNoteValues ----------------------------------------------------------------------------

ScNoteValues::ScNoteValues(ScStatusValues* owner) : owner_(owner)
{
    // Without an owner the object stays inert: insertLength_ remains null, which stops sync, and
    // the null owner_ stops update.
    if (!owner_)
        return;
    quantize_ = owner_->getQuantizeValue();
    insertLength_ = owner_->getInsertLengthValue();
    for (UValue* value : {quantize_, insertLength_})
        if (value) {
            value->retain();
            value->addDependent(this);
        }
    sync();
}

// The copy takes the note value only. It has no owner and follows neither value, so it holds no
// references that its destructor would have to give back.
ScNoteValues::ScNoteValues(const ScNoteValues& other)
    : FShared(), denominator_(other.denominator_), kind_(other.kind_)
{
}

ScNoteValues::~ScNoteValues() { releaseValues(); }

void ScNoteValues::releaseValues()
{
    // The dependency is removed while this object's reference still keeps the value alive. Each
    // pointer is then cleared, so a second call finds nothing to release.
    for (UValue** value : {&quantize_, &insertLength_}) {
        if (!*value)
            continue;
        (*value)->removeDependent(this);
        (*value)->release();
        *value = nullptr;
    }
    owner_ = nullptr;
}

int32_t ScNoteValues::ticksOf(int16_t denominator, int16_t kind)
{
    // With 1920 ticks to the whole, 1/16 is 120. A denominator of 0 or below -1 gives 0 ticks.
    const int32_t t = denominator == -1 ? -kScoreTicksPerWhole : denominator > 0 ? kScoreTicksPerWhole / denominator : 0;
    switch (kind) {
    // For 1/16 the kinds give 80, 180 and 210. The triplet multiplies before it divides, the
    // dotted kinds divide first, so an odd length loses its half tick: dotted 1/128 is 15 / 2 * 3
    // = 21.
    case kTriplet: return t * 2 / 3;
    case kDotted: return t / 2 * 3;
    case kDoubleDotted: return t / 4 * 7;
    default: return t;
    }
}

int32_t ScNoteValues::cursorIdOf(int16_t denominator, int16_t kind)
{
    // The last test lets only powers of two through: 12 & 11 is 8, so 12 is refused, while 16 & 15
    // is 0.
    if (kind < kPlain || kind > kDotted || denominator < 1 || denominator > 128 || (denominator & (denominator - 1)))
        return -1;
    int32_t log2 = 0;
    while ((1 << log2) < denominator)
        ++log2;
    // A dotted 1/16 has log2 4 and kind 2, which gives 6000 + 12 + 2 = 6014.
    return kFirstCursor + 3 * log2 + kind;
}

int16_t ScNoteValues::insertIndexOf(int16_t denominator, int16_t kind)
{
    const int32_t cursor = cursorIdOf(denominator, kind);
    // The 0 returned here is also the setting that sync reads as "follow the quantize".
    if (cursor < 0)
        return 0;
    // Dividing by 3 drops the kind again, as it is at most 2. For the dotted 1/16, 14 / 3 is 4 and
    // the index is 2 * 8 + 4 + 1 = 21.
    const int32_t log2 = (cursor - kFirstCursor) / 3;
    return int16_t(kind * 8 + log2 + 1);
}

void ScNoteValues::sync()
{
    if (!insertLength_)
        return;
    const int32_t setting = insertLength_->getValue();
    const int32_t ticks = setting == 0 ? ScoreFrame::getQuantizeTicks()
                                       : int32_t(std::lround(PMidiLengthSnap::getSnapLength(setting)));
    const ScNoteValueRow* rows = noteValueTable();
    // The first row of equal length wins. A length that no row has leaves the former note value in
    // place.
    for (int32_t i = 0; i < kNoteValueRows; ++i)
        if (rows[i].length() == ticks) {
            denominator_ = rows[i].denominator;
            kind_ = rows[i].kind;
            return;
        }
}

void ScNoteValues::update(CmObject* sender, int32_t hint)
{
    if (hint != UValue::kHintChanged || !owner_)
        return;
    if (sender == insertLength_ || sender == quantize_) {
        sync();
    } else if (auto* value = dynamic_cast<UValue*>(sender)) {
        int16_t denominator = denominator_, kind = kind_;
        // A tag of 1 or more is itself the denominator and leaves the kind alone. A kind's button
        // leaves the denominator alone, and its value 0 means plain, so switching triplet off
        // returns to the plain note.
        if (value->getTag() >= 1)
            denominator = int16_t(value->getTag());
        else
            kind = value->getValue() == 0 ? kPlain : value->getTag() == kTripletTag ? kTriplet : kDotted;
        if (denominator != denominator_ || kind != kind_) {
            denominator_ = denominator;
            kind_ = kind;
            insertLength_->setValue(insertIndexOf(denominator, kind));
        }
        // This stands outside the comparison, so choosing the value already set still selects the
        // note tool.
        if (ScoreFrame* frame = owner_->getScoreFrame())
            frame->setTool(kNoteTool);
    } else {
        return;
    }
    // Stored after the change: the insert length's own notice of it may come later.
    ScStatusSet& status = ScStatusSet::global();
    status.snap = int16_t(insertLength_->getValue());
    status.quantize = int16_t(quantize_->getValue());
    changed(UValue::kHintChanged);
}

// --- ScNoteValueButton ------------------------------------------------------------------------

ScNoteValueButton::ScNoteValueButton(ScStatusValues& status, const char* bitmapName, int16_t tag, const URect& frame)
    : UIconSwitch(frame, ScIconBar::noteFrame(), findEditorBitmap(bitmapName), tag < 0 ? kKindMode : kValueMode,
                  new UIntValue(0, 1)),
      values_(status.getNoteValues()), tag_(tag)
{
    // The switch holds the value it was given.
    getValue()->release();
    // From here on the value's changes reach ScNoteValues::update, which tells the buttons apart
    // by this tag.
    getValue()->setOwner(values_, tag);
    if (values_) {
        values_->retain();
        values_->addDependent(this);
        // Takes over the current state at once, since no notice may come before the next change.
        update(values_, UValue::kHintChanged);
    }
}

ScNoteValueButton::~ScNoteValueButton()
{
    if (values_) {
        values_->removeDependent(this);
        values_->release();
    }
}

bool ScNoteValueButton::isOnFor(int16_t tag, const ScNoteValues& values)
{
    // Plain and dotted lengths keep the factor 3 of 1920, and a triplet loses it: 1/16 is 120, its
    // triplet 80. A dotted length gains a second 3, so 180 divides by 45 while 120 does not.
    const int32_t ticks = values.getTicks();
    if (tag == ScNoteValues::kTripletTag)
        return ticks % 10 == 0 && ticks % 3 != 0;
    if (tag == ScNoteValues::kDottedTag)
        return ticks % 45 == 0;
    // The kind plays no part here, so a dotted 1/16 lights both the 1/16 and the dotted button.
    return tag > 0 && values.getDenominator() == tag;
}

bool ScNoteValueButton::onMouseDown(const UPoint& where)
{
    if (tag_ > 0 && getValue())
        getValue()->setValue(0);
    return UIconSwitch::onMouseDown(where);
}

void ScNoteValueButton::update(CmObject* sender, int32_t hint)
{
    // The null test matters for a button without note values: a null sender would equal the null
    // values_, which is dereferenced below.
    if (sender && sender == values_) {
        if (getValue())
            getValue()->setValue(isOnFor(tag_, *values_) ? 1 : 0);
        return;
    }
    UIconSwitch::update(sender, hint);
}

// --- ScEnharmonicBar --------------------------------------------------------------------------

ScEnharmonicBar::~ScEnharmonicBar()
{
    // The buttons hold references of their own and can keep a value beyond this destructor, so
    // each value must first forget this bar as its owner.
    for (UValue* value : values_) {
        value->setOwner(nullptr, value->getTag());
        value->release();
    }
}

void ScEnharmonicBar::build()
{
    auto* label = new ULabel(URect(0, 0, 0, 0), UTranslator::instance().translate("Enharm.Shift"), 0, ULabel::kAutoSize);
    if (UScheme* scheme = UScheme::getDefaultScheme()) {
        UFont font = scheme->getFont(kLabelFont);
        font.setColor(scheme->getColor(SchemeElement::kLabelColor));
        label->setFont(font);
    }
    const int32_t wn = ScIconBar::cellWidth(), hn = ScIconBar::cellHeight();
    const int32_t labelWidth = label->getFrame().getWidth();
    label->setFrame(URect(0, (hn - label->getFrame().getHeight()) / 2, labelWidth,
                          (hn - label->getFrame().getHeight()) / 2 + label->getFrame().getHeight()),
                    false);
    addChild(label);
    const int32_t count = ScoreToolCommands::count();
    for (int32_t i = 0; i < count; ++i) {
        const ScEnharmonicShiftCommand* entry = ScoreToolCommands::at(i);
        auto* value = new UIntValue(0, 1);
        // The tag is the command's index, by which update finds the entry again. The reference
        // from new stays with values_ until the destructor.
        value->setOwner(this, i);
        values_.push_back(value);
        const int32_t x = labelWidth + i * wn;
        auto* button = new UIconSwitch(URect(x, 0, x + wn, hn), ScIconBar::shiftFrame(), entry ? entry->findBitmap() : nullptr,
                                       USwitchBase::kPush, value);
        if (entry)
            button->setToolTip(entry->getText().text());
        addChild(button);
    }
    const URect f = getFrame();
    // Only now are the label's width and the number of commands known. A label of 60 pixels and
    // three cells of 24 make 60 + 72 + 3 = 135.
    setFrame(URect(f.left, 0, f.left + labelWidth + count * wn + 3, hn), false);
}

void ScEnharmonicBar::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    const auto mine = std::find(values_.begin(), values_.end(), value);
    // A sender that is no UValue is cast to null, which is never in the list, so it goes to the
    // base class too.
    if (mine == values_.end()) {
        UView::update(sender, hint);
        return;
    }
    // The press sets 1 and is passed over; the return to 0 runs the command, once for each click.
    if (hint != UValue::kHintChanged || value->getValue() != 0)
        return;
    const ScEnharmonicShiftCommand* entry = ScoreToolCommands::at(value->getTag());
    if (!entry)
        return;
    if (GCommand* command = GCommandManager::instance().findCommand(entry->getCategory(), entry->getName().text()))
        command->execute(0);
}

// --- The bar's resources and the bar ----------------------------------------------------------

namespace {
// A frame the resources do not hold is none: the buttons keep their cells.
UBitmap* loaded(UBitmap* frame) { return frame && frame->getWidth() > 0 ? frame : nullptr; }
} // namespace

UBitmap* ScIconBar::noteFrame() { return loaded(gFrames[0]); }
UBitmap* ScIconBar::shiftFrame() { return loaded(gFrames[1]); }

int32_t ScIconBar::cellWidth()
{
    UBitmap* frame = noteFrame();
    const int32_t w = frame ? frame->getWidth() : 0;
    return w > 0 ? w : kDefaultCell;
}

int32_t ScIconBar::cellHeight()
{
    UBitmap* frame = noteFrame();
    const int32_t h = frame ? frame->getHeight() / kStatesInFrame : 0;
    return h > 0 ? h : kDefaultCell;
}

bool ScIconBar::startup()
{
    // The guards keep a repeated start from replacing, and so leaking, a frame already held.
    if (!gFrames[0])
        gFrames[0] = new UBitmapResource(kNoteFramePicture);
    if (!gFrames[1])
        gFrames[1] = new UBitmapResource(kShiftFramePicture);
    return true;
}

bool ScIconBar::shutdown()
{
    for (UBitmap*& frame : gFrames)
        if (frame) {
            frame->release();
            // Cleared so that noteFrame and shiftFrame return null afterwards and a later startup
            // loads anew.
            frame = nullptr;
        }
    return true;
}

UView* createScIconBar(ScStatusValues& status, const UPoint& where)
{
    const int32_t wn = ScIconBar::cellWidth(), hn = ScIconBar::cellHeight();
    auto* bar = new UView(URect(where.x, where.y, where.x + ScIconBar::kWidth, where.y + hn), "Score Icon Bar");
    auto* notes = new UView(URect(0, 0, 10 * wn + 3, hn), "Note Values");
    struct Cell {
        const char* bitmap;
        int16_t tag;
    };
    static constexpr Cell kValues[] = {{"bmNoteTools1", 1},  {"bmNoteTools2", 2},  {"bmNoteTools3", 4}, {"bmNoteTools4", 8},
                                       {"bmNoteTools5", 16}, {"bmNoteTools6", 32}, {"bmNoteTools7", 64}};
    auto* values = new URadioGroup(URect(0, 0, 8 * wn, hn));
    int32_t x = 0;
    for (const Cell& cell : kValues) {
        values->addChild(new ScNoteValueButton(status, cell.bitmap, cell.tag, URect(x, 0, x + wn, hn)));
        x += wn;
    }
    notes->addChild(values);
    // The group starts after the seven value cells and a gap of 3; its buttons are placed relative
    // to the group.
    auto* kinds = new URadioGroup(URect(7 * wn + 3, 0, 9 * wn + 3, hn));
    kinds->addChild(new ScNoteValueButton(status, "bmNoteTools9", ScNoteValues::kTripletTag, URect(0, 0, wn, hn)));
    kinds->addChild(new ScNoteValueButton(status, "bmNoteTools10", ScNoteValues::kDottedTag, URect(wn, 0, 2 * wn, hn)));
    notes->addChild(kinds);
    notes->setFrame(URect(0, 0, 9 * wn + 3, hn), false);
    bar->addChild(notes);
    // Read after the frame above is set to nine cells: with cells of 24 the shifts start at 219.
    // Their bar has no width until build gives it one.
    const int32_t shiftX = notes->getFrame().getWidth();
    auto* shifts = new ScEnharmonicBar(URect(shiftX, 0, shiftX, hn));
    shifts->build();
    bar->addChild(shifts);
    return bar;
}

void registerScoreNoteValueBarClasses()
{
    registerClass<ScNoteValues>(FShared::classRecord(), &createDefaultInstance<ScNoteValues>);
    registerClass<ScNoteValueButton>(UIconSwitch::classRecord(), &createDefaultInstance<ScNoteValueButton>);
    registerClass<ScEnharmonicBar>(UView::classRecord(), nullptr);
    // Being static, the two hooks are registered on the first call only.
    static FInitializer start(&ScIconBar::startup, "ScIconBar", nullptr, FHookScope::kProgram);
    static FTerminator stop(&ScIconBar::shutdown, "ScIconBar", FHookScope::kProgram);
    (void)start;
    (void)stop;
}

} // namespace lumetra
