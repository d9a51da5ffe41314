/*
 * Runs incoming MIDI events through four switchable preset modules and keeps the values that edit
 * them. Edits arrive in update() or read(), which change the module objects and then call
 * publish() to build a separate snapshot. process() works from that snapshot and the note table
 * alone, never from the editable modules. An edit therefore has no effect on events until
 * publish() has run. write() and read() store and restore the modules, and copy() is built from
 * that pair.
 */
#include "midi/logical/LeInputTransformer.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/text/UTranslator.h"
#include "midi/logical/LogicalPreset.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"

#include <cstring>
#include <string>

namespace lumetra {

namespace {

// The position of a name is its value's tag, as findValue() passes the index straight to
// getValue(). "InputTransformerActive3" stands at index 6, which is kActiveTag + 2, so reordering
// the names would bind controls to the wrong values.
constexpr const char* kSkinNames[LeInputTransformer::kValueCount] = {
    "InputTransformerSelected1", "InputTransformerSelected2", "InputTransformerSelected3",
    "InputTransformerSelected4", "InputTransformerActive1",   "InputTransformerActive2",
    "InputTransformerActive3",   "InputTransformerActive4",   "InputTransformerInit",
    "InputTransformerActionType", "InputTransformerInfoDisplay"};

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;

// The tag given here is what update() later uses to tell which value changed.
UValue* onOff(CmObject* owner, int32_t tag)
{
    auto* value = new UIntValue(0, 1);
    value->setType(UValue::kTypeOnOff);
    value->setOwner(owner, tag);
    return value;
}

InputTransformerEngine* makeEngine(CmObject* owner) { return new LeInputTransformer(owner); }

LeInputTransformer::WindowCloser gWindowCloser = nullptr;

} // namespace

// The snapshot holds one reference for each copied preset. Inactive modules leave theirs null,
// hence the check.
LeInputTransformer::Published::~Published()
{
    for (Module& module : modules)
        if (module.preset)
            module.preset->release();
}

LeInputTransformer::LeInputTransformer(CmObject* owner) : owner_(owner)
{
    for (int32_t i = 0; i < kModules; ++i) {
        auto* preset = new logicalPreset;
        preset->context.liveInput = 1;
        preset->switchValue->setValue(0);
        preset->refreshContext();
        modules_[size_t(i)] = preset;
        selected_[size_t(i)] = onOff(this, kSelectedTag + i);
        active_[size_t(i)] = onOff(this, kActiveTag + i);
    }
    selected_[0]->setValue(1);
    init_ = onOff(this, kInitTag);
    // Translated once, when the first transformer is constructed; later ones reuse the same
    // strings. The order matters: list index 0 (Filter) and 1 (Transform) are the function codes
    // process() tests.
    static const std::string filter = tr("Filter");
    static const std::string transform = tr("Transform");
    const char* const texts[] = {filter.c_str(), transform.c_str(), nullptr};
    mode_ = new UStringListValue(texts);
    mode_->setValue(1);
    mode_->setOwner(this, kModeTag);
    info_ = new UStringValue;
    info_->setOwner(this, kInfoTag);
    // Each slot starts with its own key, so slot 316 (channel 2, key 60) holds 60. A note-off
    // whose note-on was never seen thus keeps its pitch.
    for (int32_t key = 0; key < 16 * 128; ++key)
        notes_[size_t(key)] = uint8_t(key % 128);
    publish();
}

void LeInputTransformer::setWindowCloser(WindowCloser closer) { gWindowCloser = closer; }

LeInputTransformer::~LeInputTransformer()
{
    // The window is closed first, while the values and modules it may show still exist.
    if (gWindowCloser && owner_)
        gWindowCloser(owner_);
    published_.publish(nullptr);
    for (UValue* value : {static_cast<UValue*>(init_), static_cast<UValue*>(mode_), static_cast<UValue*>(info_)}) {
        // Another holder may keep the value alive after this release, so its link back to this
        // object is cut first.
        value->setOwner(nullptr, value->getTag());
        value->release();
    }
    for (int32_t i = 0; i < kModules; ++i) {
        for (UValue* value : {active_[size_t(i)], selected_[size_t(i)]}) {
            value->setOwner(nullptr, value->getTag());
            value->release();
        }
        modules_[size_t(i)]->closeEditors();
        modules_[size_t(i)]->release();
    }
}

void LeInputTransformer::install() { InputTransformer::setMaker(&makeEngine); }

logicalPreset* LeInputTransformer::getModule(int32_t index) const
{
    return index >= 0 && index < kModules ? modules_[size_t(index)] : nullptr;
}

UValue* LeInputTransformer::getValue(int32_t tag) const
{
    if (tag >= kSelectedTag && tag < kSelectedTag + kModules)
        return selected_[size_t(tag - kSelectedTag)];
    if (tag >= kActiveTag && tag < kActiveTag + kModules)
        return active_[size_t(tag - kActiveTag)];
    switch (tag) {
    case kInitTag: return init_;
    case kModeTag: return mode_;
    case kInfoTag: return info_;
    default: return nullptr;
    }
}

UValue* LeInputTransformer::findValue(const char* name) const
{
    for (int32_t tag = 0; name && tag < kValueCount; ++tag)
        if (std::strcmp(name, kSkinNames[tag]) == 0)
            return getValue(tag);
    return nullptr;
}

// Asks the editable values, not the snapshot that process() reads.
bool LeInputTransformer::isActive() const
{
    for (UValue* value : active_)
        if (value->getValue() != 0)
            return true;
    return false;
}

void LeInputTransformer::publish()
{
    auto* made = new Published;
    for (int32_t i = 0; i < kModules; ++i) {
        Module& module = made->modules[size_t(i)];
        // The events meet only the active modules: a copy of another is never read.
        if (active_[size_t(i)]->getValue() != 0)
            module.preset = leLiveCopy(*modules_[size_t(i)]);
        module.active = module.preset != nullptr;
        // Copied as a plain number, so that process() need not touch the editable value.
        module.function = modules_[size_t(i)]->function->getValue();
        made->anyActive = made->anyActive || module.active;
    }
    published_.publish(made);
}

// Answers 2 when a filter module matched and 1 otherwise. Modules run in order on the same event,
// so a later one tests what an earlier one has already changed.
int32_t LeInputTransformer::process(PMidiEvent& event)
{
    const LeLivePublication<Published>::Reader reader(published_);
    Published* live = reader.get();
    if (!live || !live->anyActive)
        return 1;
    const uint8_t status = event.getStatus();
    const bool noteOff = status == kNoteOff;
    const bool silentOn = status == kNoteOn && event.getData2() == 0;
    const int32_t key = event.getData1() & 0x7F;
    // Taken before any action runs, so the slot belongs to the incoming key. If a note-on for key
    // 60 on channel 2 is transposed to 67, slot 316 holds 67, and the note-off for key 60 leaves
    // with 67 even if the module was switched off in between. The channel must be 0 to 15 to stay
    // within the table.
    const int32_t slot = event.getChannel() * 128 + key;
    // The conditions see a note-off as a note.
    if (noteOff)
        event.setStatus(kNoteOn);
    int32_t result = 1;
    leEventRef ref;
    ref.liveEvent = &event;
    for (Module& module : live->modules) {
        if (!module.active)
            continue;
        int32_t match = 0;
        leEvaluateConditions(*module.preset, ref, 0, match);
        if (!match)
            continue;
        if (module.function == 0) {
            result = 2;
            // Later modules are skipped, but the code after the loop still runs and undoes the
            // temporary note-on status.
            break;
        }
        if (module.function == 1)
            module.preset->runActions(ref);
    }
    if (status == kNoteOn)
        notes_[size_t(slot)] = uint8_t(event.getData1() & 0x7F);
    if (noteOff || silentOn)
        event.setData1(notes_[size_t(slot)]);
    // Restored only while the event is still a note-on; a status that an action put there stays.
    if (noteOff && event.getStatus() == kNoteOn)
        event.setStatus(kNoteOff);
    // A note-on with velocity 0 means a release, so an action that raised the velocity would
    // otherwise turn it into a sounding note.
    if (silentOn && event.getStatus() == kNoteOn)
        event.setData2(0);
    return result;
}

// The index must be 0 to 3, which both callers ensure. Editors are closed before current_ moves,
// since they belong to the module being left. The mode value then takes the new module's function,
// so the control shows the right one.
void LeInputTransformer::show(int32_t index)
{
    modules_[size_t(current_)]->closeEditors();
    current_ = index;
    for (int32_t i = 0; i < kModules; ++i)
        selected_[size_t(i)]->setValue(i == index ? 1 : 0);
    mode_->setValue(modules_[size_t(index)]->function->getValue());
}

void LeInputTransformer::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || hint != UValue::kHintChanged)
        return;
    const int32_t tag = value->getTag();
    logicalPreset* shown = modules_[size_t(current_)];
    if (tag >= kSelectedTag && tag < kSelectedTag + kModules) {
        // Selecting changes only what is shown, so nothing is published.
        show(tag - kSelectedTag);
        return;
    }
    if (tag >= kActiveTag && tag < kActiveTag + kModules) {
        publish();
        if (owner_)
            owner_->changed(1);
        return;
    }
    switch (tag) {
    case kInitTag:
        // Empties both lists of the shown module only; its function and active switch stay as they
        // are. Editors go first because the tokens they edit are about to be removed.
        shown->closeEditors();
        shown->conditions().removeAll();
        shown->actions().removeAll();
        shown->normalizeBrackets();
        shown->updateKindHint();
        break;
    case kModeTag: shown->function->setValue(mode_->getValue()); break;
    // The info text plays no part in processing, so this returns without publishing.
    case kInfoTag: shown->text2 = info_->getText(); return;
    default: return;
    }
    publish();
}

// The order must match read(). The shown index is repeated in each of the four records, and
// writing stops at the first failure.
bool LeInputTransformer::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    bool ok = stream->writeInt32(kModules);
    for (int32_t i = 0; ok && i < kModules; ++i)
        ok = modules_[size_t(i)]->write(archive) && active_[size_t(i)]->write(archive) &&
             selected_[size_t(i)]->write(archive) && stream->writeInt32(current_);
    return ok;
}

bool LeInputTransformer::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = -1;
    if (!stream->readInt32(count))
        return false;
    // A transformer stored before it had modules keeps its defaults.
    if (count == 0)
        return true;
    if (count != kModules)
        return false;
    int32_t current = 0;
    bool ok = true;
    for (int32_t i = 0; ok && i < kModules; ++i) {
        logicalPreset* module = modules_[size_t(i)];
        module->closeEditors();
        ok = module->read(archive) && active_[size_t(i)]->read(archive) && selected_[size_t(i)]->read(archive) &&
             stream->readInt32(current);
        // Set after the preset is loaded, even if loading failed, so the module is marked as live
        // input before publish() copies it.
        module->context.liveInput = 1;
        module->refreshContext();
    }
    // The index is checked before show() uses it on the arrays. Modules read before the failure
    // keep their new content, so the snapshot is rebuilt to agree with them, but the owner is not
    // notified.
    if (!ok || current < 0 || current >= kModules) {
        publish();
        return false;
    }
    show(current);
    publish();
    if (owner_)
        owner_->changed(1);
    return true;
}

// Duplicates by storing into memory and loading into a new transformer, so the two share no
// preset. The note table is not stored, and the copy starts with each key mapped to itself. A
// successful load also notifies the new owner through read().
InputTransformerEngine* LeInputTransformer::copy(CmObject* owner) const
{
    auto* made = new LeInputTransformer(owner);
    // The inner blocks end each archive before the stream beneath it is rewound or released.
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive out(stream, true);
        const_cast<LeInputTransformer*>(this)->write(out);
    }
    stream->rewind();
    {
        FBinaryArchive in(stream, false);
        in.setClassFilter(&leStoredClasses());
        made->read(in);
    }
    stream->release();
    return made;
}

} // namespace lumetra
