/*
 * Decides which audio and video clips a media search accepts, and builds the option panels where
 * the criteria are set. A criterion counts as on while its value object is enabled: check boxes
 * switch these enabled states through update, and applyOptions with finished false turns them into
 * flags_, prepares the pattern and locks the values. That call must come before accept, which
 * works from the prepared state. applyOptions with finished true unlocks the values again from
 * flags_. The audio filter also keeps its criteria in a defaults section between instances and
 * passes insert actions on to a function shared by all audio filters.
 */
#include "project/pool/PAudioClipFilter.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/finder/UFinderView.h"
#include "model/MEventClassFilter.h"
#include "model/PPool.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "project/pool/PMediaFinder.h"
#include "project/pool/PPoolInsertMedia.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/draw/UScheme.h"

#include <cmath>
#include <cstring>

namespace lumetra {

namespace {

// handleMessage treats both messages alike, except that the insert function is told when it was
// the second one.
constexpr uint32_t kActionMessage = 2000;
constexpr uint32_t kActionQueryMessage = 2001;
constexpr int32_t kMaxSize = 2147483647;
constexpr int32_t kColumn = 75;
// Indexed by the item chosen in the bit size list, so its order must match the strings given to
// that list in makeValues.
constexpr int32_t kBitDepths[] = {8, 16, 20, 24};
constexpr const char* kInsertActions[] = {"Insert into Project at Cursor", "Insert into Project at Origin",
                                          "Insert into Project at Timecode Position"};

// Shared by all audio filters. While it is null, handleMessage leaves the insert actions
// unhandled.
PAudioClipFilter::InsertFunction gInsert = nullptr;

// A check box's value counts as checked when it is off its minimum.
bool isChecked(const UValue* value) { return value->getValue() != value->getMin(); }

// Uses the value's own limits for on and off, the counterpart of isChecked. A null box or a box
// without a value is passed over.
void setChecked(UCheckBox* box, bool on)
{
    if (UValue* value = box ? box->getValue() : nullptr)
        value->setValue(on ? value->getMax() : value->getMin());
}

// The caller gets a new value with its first item chosen and has to release it. What is later
// stored and compared is the item's index, so reordering the strings changes the meaning of saved
// criteria.
UStringListValue* listOf(std::initializer_list<const char*> items, bool translated)
{
    auto* value = new UStringListValue;
    for (const char* item : items)
        value->appendString(translated ? tr(item) : item);
    value->setValue(0);
    return value;
}

template <class T>
T* cloneValue(const T* value)
{
    return static_cast<T*>(value->clone());
}

// The panel takes the box as a child, and the target hears of its changes under the given tag,
// which is how update tells the boxes apart.
UCheckBox* makeBox(UView* panel, const URect& at, const char* title, CmObject* target, int32_t tag)
{
    auto* box = new UCheckBox(at, nullptr, title);
    box->setOwner(target, tag);
    panel->addChild(box);
    return box;
}

} // namespace

// --- Channel count ----------------------------------------------------------------------

UChannelValue::UChannelValue(int32_t min, int32_t max) : UIntValue(min, max) {}

void UChannelValue::getString(CmStr& text) const
{
    if (value_ == 1)
        text = tr("Mono");
    else if (value_ == 2)
        text = tr("Stereo");
    else
        UIntValue::getString(text);
}

// Only the first letter is looked at, in either case: "Mono" and "m" give 1, "stereo" gives 2.
// Other text, such as "6", and null go to the plain integer value.
void UChannelValue::setString(const char* text)
{
    const char first = text ? text[0] : '\0';
    if (first == 'm' || first == 'M')
        changeValue(1);
    else if (first == 's' || first == 'S')
        changeValue(2);
    else
        UIntValue::setString(text);
}

// --- Audio criteria ---------------------------------------------------------------------

PAudioClipFilter::PAudioClipFilter(PMediaFinder* owner) : owner_(owner)
{
    makeValues();
    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true);
    // Without a section flags_ keeps its initial value, and the enabled states still have to be
    // brought into line with it.
    if (!section) {
        enableValuesFor(flags_);
        return;
    }
    flags_ = section->getInt("Flags");
    if (const char* name = section->getString("Name"))
        name_->setText(name);
    sizeUnits_->setValue(section->getInt("Size Units"));
    sizeMode_->setValue(section->getInt("Size Mode"));
    size_->setValue(section->getInt("Size"));
    sizeHigh_->setValue(section->getInt("Size High"));
    bitSize_->setValue(section->getInt("Bit Size"));
    channels_->setValue(section->getInt("Channels"));
    // The values' enabled states carry the criteria from here on: a filter that never
    // shows a panel still stores what it read.
    enableValuesFor(flags_);
}

// The value objects are cloned, so that editing or locking the copy's criteria leaves the
// original's alone, while owner_ stays the same finder. The copied size mode has to be pointed at
// this filter, or a change of mode would not reach this copy's update and its upper size field
// would keep a stale state.
PAudioClipFilter::PAudioClipFilter(const PAudioClipFilter& other)
    : CmObjectFilter(other), name_(cloneValue(other.name_)), pattern_(other.pattern_), size_(cloneValue(other.size_)),
      sizeHigh_(cloneValue(other.sizeHigh_)), sizeUnits_(cloneValue(other.sizeUnits_)),
      sizeMode_(cloneValue(other.sizeMode_)), bitSize_(cloneValue(other.bitSize_)), bitDepth_(other.bitDepth_),
      channels_(cloneValue(other.channels_)), flags_(other.flags_), owner_(other.owner_)
{
    // A clone keeps the criteria but not a panel.
    sizeMode_->setOwner(this, kSizeModeTag);
}

// Creates the values that the destructor releases. The size mode reports to the filter from the
// start, even with no panel built, because the upper size limit is enabled only for "Between".
void PAudioClipFilter::makeValues()
{
    name_ = new UStringValue("");
    size_ = new UIntValue(0, kMaxSize);
    sizeHigh_ = new UIntValue(0, kMaxSize);
    sizeUnits_ = listOf({"Seconds", "Minutes", "Frames", "Bytes"}, true);
    sizeMode_ = listOf({"Smaller", "Greater", "Between"}, true);
    sizeMode_->setOwner(this, kSizeModeTag);
    bitSize_ = listOf({"8", "16", "20", "24"}, false);
    channels_ = new UChannelValue(1, 16);
}

PAudioClipFilter::~PAudioClipFilter()
{
    // The enabled states hold the newest choice, as a box ticked since the last search has not yet
    // reached flags_.
    flags_ = flagsFromValues();
    if (FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true)) {
        section->setInt("Flags", flags_);
        section->setString("Name", name_->getText().text());
        section->setInt("Size Units", sizeUnits_->getValue());
        section->setInt("Size Mode", sizeMode_->getValue());
        section->setInt("Size", size_->getValue());
        section->setInt("Size High", sizeHigh_->getValue());
        section->setInt("Bit Size", bitSize_->getValue());
        section->setInt("Channels", channels_->getValue());
    }
    for (UValue* value : std::initializer_list<UValue*>{name_, size_, sizeHigh_, sizeUnits_, sizeMode_, bitSize_, channels_})
        value->release();
}

// Writes first-use criteria only into an empty section, so stored choices survive. The name
// criterion starts on with an empty text, which namePattern turns into "*". Channels starts at 1
// and not 0 because its value's range begins there.
bool PAudioClipFilter::fillDefaultSection()
{
    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true);
    if (!section || !section->isEmpty())
        return true;
    section->setInt("Flags", kName);
    section->setString("Name", "");
    for (const char* key : {"Size Units", "Size Mode", "Size", "Size High", "Bit Size"})
        section->setInt(key, 0);
    section->setInt("Channels", 1);
    return true;
}

void PAudioClipFilter::setInsertFunction(InsertFunction insert) { gInsert = insert; }

// The inverse of enableValuesFor. One value speaks for each criterion: size_ stands for the whole
// size group, since sizeHigh_ can be disabled while the size criterion is on.
int32_t PAudioClipFilter::flagsFromValues() const
{
    return (name_->isEnabled() ? kName : 0) | (size_->isEnabled() ? kSize : 0) |
           (bitSize_->isEnabled() ? kBitSize : 0) | (channels_->isEnabled() ? kChannels : 0);
}

// Makes typed text match anywhere in a name by putting a star at each end where there is none.
// "kick" becomes "*kick*", "*kick" becomes "*kick*", and a lone "*" stays as it is. Empty text
// returns early, which also keeps the look at the last character within the string.
CmStr PAudioClipFilter::namePattern(const CmStr& text)
{
    if (text.isEmpty())
        return CmStr("*");
    const char* typed = text.text();
    const size_t length = std::strlen(typed);
    CmStr pattern;
    if (typed[0] != '*')
        pattern = "*";
    pattern += typed;
    // A star the user escaped stands for itself, so it still needs one after it.
    const bool endsInStar = typed[length - 1] == '*' && (length < 2 || typed[length - 2] != '\\');
    if (!endsInStar)
        pattern += "*";
    return pattern;
}

int64_t PAudioClipFilter::sizeOf(PAudioClip* clip, int32_t unit)
{
    switch (unit) {
    case kSeconds:
    case kMinutes: {
        const double rate = clip->getSampleRate();
        // The quotient in single precision, the rounding in double: what stored criteria
        // were chosen against.
        const float quotient = rate != 0.0 ? float(double(clip->getLength())) / float(rate) : 0.0f;
        // Adding 0.5 before truncating rounds to the nearest second: 66150 samples at 44100 give
        // 1.5 and so 2 seconds. Minutes are cut down from those rounded seconds, so 59.5 seconds
        // count as 60 and make 1 minute, while 119 seconds also make 1. A sample rate of 0 gives
        // 0.
        const int64_t seconds = int64_t(std::trunc(0.5 + double(quotient)));
        return unit == kSeconds ? seconds : seconds / 60;
    }
    case kFrames: return int64_t(int32_t(uint32_t(uint64_t(clip->getLength()) & 0xFFFFFFFFu)));
    case kBytes: {
        FPath* file = clip->getFile(0);
        return file ? FNFileSystem::getNativeFileSystem().getFileSize64(file) : 0;
    }
    default: return 0;
    }
}

// Checks a clip against each criterion in flags_ and rejects it at the first that fails. With the
// name criterion on there is a side effect: matching regions inside the clip go to the owner as
// results of their own. This happens before the clip's own name, size, bit size and channels are
// checked, so a rejected clip can still contribute regions.
bool PAudioClipFilter::accept(CmObject* object)
{
    auto* clip = dynamic_cast<PAudioClip*>(object);
    if (!clip)
        return false;
    if (flags_ & kName) {
        MEventClassFilter regions("MRegionMarker");
        // The accessor is given the address of the local class filter, so it is released while
        // that filter is still in scope.
        auto* accessor = new MAudioClipAccessor(clip, MAccessor::kRead, &regions);
        accessor->first();
        while (MEvent* event = accessor->next()) {
            // A region without a name text is no result, whatever the pattern.
            const char* name = event->getName();
            if (!name || !*name || !pattern_.match(name))
                continue;
            // The cast relies on the class filter above, which limits the accessor to region
            // markers.
            auto* found = new PRegionClip(clip, static_cast<MRegionMarker*>(event));
            if (owner_)
                owner_->addResult(found);
            found->release();
        }
        accessor->release();
        if (!pattern_.match(clip->getName().text()))
            return false;
    }
    if (flags_ & kSize) {
        // Sizes are compared in 64 bits, so a file larger than the 2147483647 that the fields can
        // hold is not cut short.
        const int64_t size = sizeOf(clip, sizeUnits_->getValue());
        const int64_t low = size_->getValue(), high = sizeHigh_->getValue();
        // The lower limit belongs to "Greater" and "Between", the upper one to neither: with 10
        // and 20, "Smaller" takes up to 9, "Greater" takes 10 and above, and "Between" takes 10 to
        // 19.
        switch (sizeMode_->getValue()) {
        case kSmaller:
            if (!(size < low))
                return false;
            break;
        case kGreater:
            if (!(size >= low))
                return false;
            break;
        case kBetween:
            if (!(low <= size && size < high))
                return false;
            break;
        default: break;
        }
    }
    if ((flags_ & kBitSize) && clip->getBitsPerSample() != bitDepth_)
        return false;
    if ((flags_ & kChannels) && clip->getChannelCount() != channels_->getValue())
        return false;
    return true;
}

const char* PAudioClipFilter::getTitle() { return tr("Audio"); }

UCheckBox* PAudioClipFilter::getCheckBox(int32_t index) const
{
    switch (index) {
    case 0: return nameBox_;
    case 1: return sizeBox_;
    case 2: return bitSizeBox_;
    case 3: return channelsBox_;
    default: return nullptr;
    }
}

// Enables the values of the criteria in flags and disables the rest; 0 locks them all. The upper
// size limit also needs the mode "Between", so the mode must already hold its final value when
// this is called.
void PAudioClipFilter::enableValuesFor(int32_t flags)
{
    name_->setEnabled(flags & kName);
    size_->setEnabled(flags & kSize);
    sizeUnits_->setEnabled(flags & kSize);
    sizeMode_->setEnabled(flags & kSize);
    sizeHigh_->setEnabled((flags & kSize) && sizeMode_->getValue() == kBetween);
    bitSize_->setEnabled(flags & kBitSize);
    channels_->setEnabled(flags & kChannels);
}

// Called with finished false before a search and true after it. The first call freezes the
// criteria and locks the fields and check boxes; the second unlocks them as flags_ remembers them.
// The boxes are touched only when a view is passed.
void PAudioClipFilter::applyOptions(UView* optionsView, bool finished)
{
    if (optionsView)
        for (UCheckBox* box : {nameBox_, sizeBox_, bitSizeBox_, channelsBox_})
            if (box)
                box->setEnabled(finished);
    if (finished) {
        enableValuesFor(flags_);
        return;
    }
    // Has to come before enableValuesFor(0): once all values are disabled, flagsFromValues would
    // return 0 and every criterion would be lost.
    flags_ = flagsFromValues();
    enableValuesFor(0);
    pattern_.setPattern(namePattern(name_->getText()).text());
    pattern_.setCaseSensitive(false);
    const int32_t item = bitSize_->getValue();
    // Item 2, for example, gives 20 bits; an index outside the list falls back to 8.
    bitDepth_ = item >= 0 && item < 4 ? kBitDepths[item] : 8;
}

// Lays out four rows, each with a check box column and up to four cells. With a margin of 8 the
// panel is 415 wide and the inset runs from 8 to 407; the cells start at 83, 166, 249 and 332, so
// the last one ends exactly at 407. The height of 50 is provisional and is replaced once the last
// row is known.
UView* PAudioClipFilter::createOptionsView()
{
    const int32_t m0 = finderMetric(SchemeMetric::kMargin), m1 = finderMetric(SchemeMetric::kButtonHeight),
                  m2 = finderMetric(SchemeMetric::kButtonWidth), m3 = finderMetric(SchemeMetric::kDataFieldHeight);
    auto* panel = new UView(URect(0, 0, 5 * m0 + 375, 50), nullptr);
    const URect inset(m0, m0, panel->getWidth() - m0, panel->getHeight() - m0);
    const int32_t a = inset.left, b = a + kColumn;
    auto row = [&](int32_t n) { return inset.top + n * (m3 + m0); };
    auto cell = [&](int32_t n, int32_t i) { return URect(b + i * (m0 + kColumn), row(n), b + i * (m0 + kColumn) + kColumn, row(n) + m3); };

    nameBox_ = makeBox(panel, URect(a, row(0), a + kColumn, row(0) + m3), tr("Name"), this, kNameTag);
    panel->addChild(new UTextEdit(URect(b, row(0), inset.right, row(0) + m3), kPanelStyleText, name_, nullptr, 0));

    sizeBox_ = makeBox(panel, URect(a, row(1), a + kColumn, row(1) + m3), tr("Size"), this, kSizeTag);
    panel->addChild(new UOptionMenu(cell(1, 0), kListMenuStyle, sizeUnits_, nullptr, 0));
    auto* modes = new UOptionMenu(cell(1, 1), kListMenuStyle, sizeMode_, nullptr, 0);
    // The menu reports under the same tag as the value it shows, so a new mode reaches update and
    // sets the upper size field.
    modes->setOwner(this, kSizeModeTag);
    panel->addChild(modes);
    panel->addChild(new UTextEdit(cell(1, 2), kSizeFieldStyle, size_, nullptr, 0));
    panel->addChild(new UTextEdit(cell(1, 3), kSizeFieldStyle, sizeHigh_, nullptr, 0));

    bitSizeBox_ = makeBox(panel, URect(a, row(2), a + kColumn, row(2) + m3), tr("Bitsize"), this, kBitSizeTag);
    panel->addChild(new UOptionMenu(cell(2, 0), kListMenuStyle, bitSize_, nullptr, 0));

    channelsBox_ = makeBox(panel, URect(a, row(3), a + kColumn, row(3) + m3), tr("Channels"), this, kChannelsTag);
    panel->addChild(new UOptionMenu(cell(3, 0), kChannelsMenuStyle, channels_, nullptr, 0));

    const int32_t bottom = row(3) + m3;
    PPool* pool = owner_ ? owner_->getPool() : nullptr;
    // The button is offered only if the pool has a window at this moment; update asks again on the
    // press, as the window may be gone by then.
    if (pool && pool->findWindow()) {
        auto* select = new UTextButton(URect(inset.right - (m2 + 10), bottom - m1, inset.right, bottom), 1, nullptr,
                                       tr("Select in Pool"));
        select->setOwner(this, kSelectInPoolTag);
        panel->addChild(select);
    }
    panel->setFrame(URect(0, 0, inset.right + m0, bottom + m0), false);

    setChecked(nameBox_, flags_ & kName);
    setChecked(sizeBox_, flags_ & kSize);
    setChecked(bitSizeBox_, flags_ & kBitSize);
    setChecked(channelsBox_, flags_ & kChannels);
    // Runs after the boxes are set, so that the boxes and the fields both end up showing flags_.
    applyOptions(panel, true);
    return panel;
}

// Receives changes from the check boxes, the size mode and the pool button. The size mode is
// recognised by its pointer and handled first, the others by their tags.
void PAudioClipFilter::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || hint == UValue::kHintDestroyed) {
        CmObjectFilter::update(sender, hint);
        return;
    }
    if (value == sizeMode_) {
        sizeHigh_->setEnabled(sizeMode_->getValue() == kBetween);
        return;
    }
    if (value->getTag() == kSelectInPoolTag) {
        if (value->getValue() == 0)
            return;
        PPool* pool = owner_ ? owner_->getPool() : nullptr;
        // A pool can only have come from owner_, so owner_ is not null once pool has passed its
        // test.
        if (pool && pool->findWindow() && owner_->countResults() > 0) {
            std::vector<CmObject*> results;
            for (int32_t i = 0; i < owner_->countResults(); ++i)
                results.push_back(owner_->getResult(i));
            pool->selectInWindow(results);
        }
        return;
    }
    // A disabled value is ignored, so a late notice from it cannot enable a criterion again while
    // applyOptions has them locked.
    if (!value->isEnabled())
        return;
    const bool checked = isChecked(value);
    switch (value->getTag()) {
    case kNameTag: name_->setEnabled(checked); break;
    case kSizeTag:
        size_->setEnabled(checked);
        sizeUnits_->setEnabled(checked);
        sizeMode_->setEnabled(checked);
        // Unticking the size box always disables the upper limit, but ticking it enables that
        // limit only for "Between".
        if (!checked || sizeMode_->getValue() == kBetween)
            sizeHigh_->setEnabled(checked);
        break;
    case kBitSizeTag: bitSize_->setEnabled(checked); break;
    case kChannelsTag: channels_->setEnabled(checked); break;
    default: break;
    }
}

// Answers -1 when the message carries no action. For an insert action of the category "Media" it
// hands the finder's selected results to the insert function and passes on that function's answer.
// An answer of 0 means not handled: the method returns false and sets no answer on the message.
bool PAudioClipFilter::handleMessage(FMessage* message)
{
    if (!message || (!message->isID(kActionMessage) && !message->isID(kActionQueryMessage)))
        return false;
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    int32_t answer = 0;
    if (!action) {
        answer = -1;
    } else if (std::strcmp(action->getCategory().text(), "Media") == 0) {
        const char* name = action->getName().text();
        bool inserts = false;
        for (const char* known : kInsertActions)
            inserts = inserts || std::strcmp(name, known) == 0;
        if (inserts && owner_) {
            CmLinkedList selected;
            owner_->getSelectedResults(selected);
            std::vector<CmObject*> objects;
            CmIterator* it = selected.newIterator();
            // The iterator may be null, and the objects are then simply none; deleting a null
            // pointer is harmless.
            while (it && !it->isDone())
                objects.push_back(it->next());
            delete it;
            answer = gInsert ? gInsert(owner_->getPool(), action, objects, message->isID(kActionQueryMessage)) : 0;
            selected.removeAll();
        }
    }
    if (answer == 0)
        return false;
    setMessageAnswer(message, answer);
    return true;
}

// --- Video criteria ---------------------------------------------------------------------

PVideoClipFilter::PVideoClipFilter() : name_(new UStringValue("")), size_(new UIntValue(0, kMaxSize)) {}

// Clones both values, so the copy can be edited and locked on its own. The check boxes are not
// taken over, as they belong to the panel of the original.
PVideoClipFilter::PVideoClipFilter(const PVideoClipFilter& other)
    : CmObjectFilter(other), name_(cloneValue(other.name_)), pattern_(other.pattern_), size_(cloneValue(other.size_)),
      flags_(other.flags_)
{
}

// Only the two values are released; unlike the audio filter, this one writes nothing to the
// defaults.
PVideoClipFilter::~PVideoClipFilter()
{
    name_->release();
    size_->release();
}

bool PVideoClipFilter::accept(CmObject* object)
{
    // The class is tested by its name, and null is refused before the call.
    if (!object || !object->isA("PVideoClip"))
        return false;
    if (!(flags_ & kName))
        return true;
    auto* model = dynamic_cast<GModel*>(object);
    // An object that is no GModel is matched as an empty name, so the pattern alone decides
    // whether it passes.
    return pattern_.match(model ? model->getName().text() : "");
}

const char* PVideoClipFilter::getTitle() { return tr("Video"); }

void PVideoClipFilter::applyOptions(UView*, bool finished)
{
    if (finished) {
        name_->setEnabled(flags_ & kName);
        size_->setEnabled(flags_ & kSize);
        return;
    }
    // Reads the enabled states before the two lines below clear them, for the same reason as in
    // the audio filter.
    flags_ = (name_->isEnabled() ? kName : 0) | (size_->isEnabled() ? kSize : 0);
    name_->setEnabled(false);
    size_->setEnabled(false);
    // The text reaches the matcher as typed, without the stars that namePattern adds for audio
    // clips.
    pattern_.setPattern(name_->getText().text());
    pattern_.setCaseSensitive(false);
}

UView* PVideoClipFilter::createOptionsView()
{
    const int32_t m0 = finderMetric(SchemeMetric::kMargin), m3 = finderMetric(SchemeMetric::kDataFieldHeight);
    auto* panel = new UView(URect(0, 0, 250, 50), nullptr);
    const URect inset(m0, m0, panel->getWidth() - m0, panel->getHeight() - m0);
    const int32_t a = inset.left, b = a + kColumn;
    auto row = [&](int32_t n) { return inset.top + n * (m3 + m0); };
    nameBox_ = makeBox(panel, URect(a, row(0), a + kColumn, row(0) + m3), nullptr, this, PAudioClipFilter::kNameTag);
    setChecked(nameBox_, true);
    panel->addChild(
        new UTextEdit(URect(b, row(0), inset.right, row(0) + m3), PAudioClipFilter::kPanelStyleText, name_, "Name", 150));
    sizeBox_ = makeBox(panel, URect(a, row(1), a + kColumn, row(1) + m3), nullptr, this, PAudioClipFilter::kSizeTag);
    auto* sizeEdit =
        new UTextEdit(URect(b, row(1), inset.right, row(1) + m3), PAudioClipFilter::kPanelStyleText, size_, "Size", 100);
    sizeEdit->setName("Frames");
    panel->addChild(sizeEdit);
    panel->setFrame(URect(0, 0, panel->getWidth(), row(1) + m3 + m0), false);
    // Both boxes are run through update by hand, so that the fields match their boxes as soon as
    // the panel opens, without waiting for a first click.
    update(nameBox_->getValue(), UValue::kHintChanged);
    update(sizeBox_->getValue(), UValue::kHintChanged);
    return panel;
}

void PVideoClipFilter::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    // A disabled value goes to the base class here, whereas the audio filter drops it.
    if (!value || hint == UValue::kHintDestroyed || !value->isEnabled()) {
        CmObjectFilter::update(sender, hint);
        return;
    }
    const bool checked = isChecked(value);
    if (value->getTag() == PAudioClipFilter::kNameTag)
        name_->setEnabled(checked);
    else if (value->getTag() == PAudioClipFilter::kSizeTag)
        size_->setEnabled(checked);
}

// --- Registration -----------------------------------------------------------------------

void registerAudioClipFilterClasses()
{
    registerClass<UChannelValue>(UIntValue::classRecord(), &createDefaultInstance<UChannelValue>);
    registerClass<PAudioClipFilter>(CmObjectFilter::classRecord(), &createDefaultInstance<PAudioClipFilter>);
    registerClass<PVideoClipFilter>(CmObjectFilter::classRecord(), &createDefaultInstance<PVideoClipFilter>);
    // Being static, the initializer is built on the first call only and stays until the program
    // ends, even if the classes are registered again.
    static FInitializer defaults(&PAudioClipFilter::fillDefaultSection, "PAudioClipFilter");
    // The finder's insert actions do what the pool window's do.
    PAudioClipFilter::setInsertFunction(&insertMediaIntoProject);
}

} // namespace lumetra
