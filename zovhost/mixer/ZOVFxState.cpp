/*
 * Carries the complete state of one insert slot between a running plug-in and a stored file.
 * capture() takes the state from the effect in the slot and write() stores it; read() only fills
 * the fields, and restore() then installs the plug-in and hands it the bank, program and switches.
 * Between read() and restore() capturing is blocked, so that the old slot contents cannot replace
 * what was just read. If a plug-in refuses its bank, the stored bytes are held and later captures
 * leave them alone until the effect is modified or another plug-in is in the slot.
 */
#include "zovhost/mixer/ZOVFxState.h"

#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FArchive.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/archives/FStreamArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/FStream.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/AFxManager.h"
#include "foundation/text/UTranslatedString.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <array>
#include <memory>

namespace lumetra {

namespace {
// slotText() passes plug-in name, slot number, channel number and, for the channel texts, the
// channel name. A translation must keep these placeholders in the same order and of the same
// types.
UTranslatedString tMissingGroup{"The plug-in \"%s\" could not be found for Insert %d Group Channel %d!"};
UTranslatedString tMissingChannel{"The plug-in \"%s\" could not be found for Insert %d Channel %d \"%s\"!"};
UTranslatedString tRefusedGroup{
    "The plug-in \"%s\" did not take its saved settings for Insert %d Group Channel %d: they are kept until you change the slot."};
UTranslatedString tRefusedChannel{
    "The plug-in \"%s\" did not take its saved settings for Insert %d Channel %d \"%s\": they are kept until you change the slot."};
} // namespace

ZOVFxState::ZOVFxState()
{
    typeValue_.setSlotKind(ZOVEffectTypeValue::kInsertSlot);
    reset();
}

ZOVFxState::ZOVFxState(const ZOVFxState& other)
    : FShared(), channel_(other.channel_), slot_(other.slot_), reference_(other.reference_),
      bankData_(other.bankData_), userWord_(other.userWord_), active_(other.active_),
      editorOpen_(other.editorOpen_), captureEnabled_(other.captureEnabled_), held_(other.held_)
{
    typeValue_.setSlotKind(ZOVEffectTypeValue::kInsertSlot);
    // The maximum is copied ahead of the value, so the value is set against the range it belongs
    // to.
    typeValue_.setMax(other.typeValue_.getMax());
    typeValue_.setValue(other.typeValue_.getValue());
    for (auto [to, from] : {std::pair{&programValue_, &other.programValue_},
                            {&parameterIndexValue_, &other.parameterIndexValue_},
                            {&activeValue_, &other.activeValue_},
                            {&editValue_, &other.editValue_}}) {
        to->setMax(from->getMax());
        to->setValue(from->getValue());
    }
}

// Channel and slot are not touched, so the state still addresses the same insert afterwards.
void ZOVFxState::reset()
{
    reference_ = CmStr("");
    AFxManager* manager = AFxManager::get();
    typeValue_.setMax(manager ? manager->getListedCount() : 0);
    typeValue_.setValue(0);
    activeValue_.setValue(0);
    editValue_.setValue(0);
    editorOpen_ = 0;
    userWord_ = 0;
    programValue_.setMin(0);
    // 32767 is the largest value of the int16 in which write() stores the program and the
    // parameter index; restore() narrows both to what the effect offers.
    programValue_.setMax(32767);
    parameterIndexValue_.setMin(0);
    parameterIndexValue_.setMax(32767);
    bankData_.clear();
    captureEnabled_ = 1;
    held_ = 0;
}

bool ZOVFxState::capture()
{
    if (channel_ < 0 || !captureEnabled_)
        return false;
    AFxManager* manager = AFxManager::get();
    ANEffect* effect = manager ? manager->getInsertEffect(channel_, slot_) : nullptr;
    if (!effect) {
        // An empty slot is a valid state and counts as captured: no reference, and type 0.
        reference_ = CmStr("");
        typeValue_.setValue(0);
        editorOpen_ = 0;
        return true;
    }
    std::string reference;
    // Up to the lookup below nothing has been changed, so an effect that cannot be identified
    // leaves the earlier state whole.
    if (!manager->getReference(effect, reference, nullptr))
        return false;
    const int32_t index = manager->findPlugInByReference(reference, nullptr, -1);
    if (index < 0)
        return false;
    // The refused state stays as it was stored while the slot holds that plug-in untouched.
    if (held_ && !effect->modified && reference == reference_.text()) {
        // Only the active switch and the editor state follow the effect here. The bank, the
        // program and the user word remain as read, because the effect never took them over.
        setActive(effect->isActive());
        editorOpen_ = effect->isEditorShown() ? 1 : 0;
        return true;
    }
    held_ = 0;
    typeValue_.setMax(manager->getListedCount());
    // Entry 0 means no plug-in, so list index 4 is stored as 5.
    typeValue_.setValue(index + 1);
    reference_ = CmStr(reference.c_str());
    programValue_.setValue(effect->getProgram());
    parameterIndexValue_.setValue(0);
    setActive(effect->isActive());
    userWord_ = effect->userWord;
    const int32_t size = effect->getBankSize();
    if (size < 0 || size > kMaxBankSize)
        return false;
    // The bank goes into a local buffer, so a failed writeBank leaves the previous bankData_ in
    // place.
    std::vector<uint8_t> bank(size_t(size), 0);
    if (size > 0) {
        FMemoryStream stream(bank.data(), size);
        // restore() sets the same byte order on its streams; the two must agree or the bank cannot
        // be read back.
        stream.byteOrder = 1;
        if (manager->writeBank(stream, effect) < 0)
            return false;
    }
    bankData_ = std::move(bank);
    editorOpen_ = effect->isEditorShown() ? 1 : 0;
    return true;
}

bool ZOVFxState::write(FArchive& archive)
{
    FByteStream* out = archive.getStream();
    if (!out)
        return false;
    FByteStream& stream = *out;
    static const std::array<uint8_t, kUserWordPadding> padding{};
    // The user word block is written too, so that the word survives a save.
    return stream.writeCString(reference_.text()) && stream.writeInt16(int16_t(programValue_.getValue())) &&
           stream.writeInt16(int16_t(parameterIndexValue_.getValue())) && stream.writeInt16(active_ ? 1 : 0) &&
           stream.writeInt32(int32_t(bankData_.size())) &&
           (bankData_.empty() || stream.writeBytes(bankData_.data(), int64_t(bankData_.size()))) &&
           stream.writeUInt32(kUserWordTag) && stream.writeInt32(userWord_) &&
           stream.writeBytes(padding.data(), kUserWordPadding);
}

bool ZOVFxState::read(FArchive& archive)
{
    using settings_support::bytesLeft;
    FByteStream* in = archive.getStream();
    if (!in)
        return false;
    FByteStream& stream = *in;
    // Stays off until restore(), also when reading fails halfway.
    captureEnabled_ = 0;
    // The returned text is ours to free, which the unique_ptr does on every return path.
    std::unique_ptr<char[]> text(stream.readCString());
    reference_ = CmStr(text ? text.get() : "Error");
    int16_t program = 0;
    int16_t parameter = 0;
    int16_t on = 0;
    int32_t size = 0;
    if (!stream.readInt16(program) || !stream.readInt16(parameter) || !stream.readInt16(on) ||
        !stream.readInt32(size))
        return false;
    programValue_.setValue(program);
    parameterIndexValue_.setValue(parameter);
    active_ = on != 0 ? 1 : 0;
    activeValue_.setValue(active_);
    // A stored size is trusted no further than the bytes that follow it.
    if (size < 0 || size > kMaxBankSize || size > bytesLeft(archive))
        return false;
    bankData_.assign(size_t(size), 0);
    if (size > 0 && !stream.readBytes(bankData_.data(), size))
        return false;

    // Older files end the state here; a stream that cannot step back cannot look ahead.
    auto* streamArchive = dynamic_cast<FStreamArchive*>(&archive);
    FStream* seekable = streamArchive ? streamArchive->getFStream() : nullptr;
    // With fewer than four bytes left there can be no tag; the state is complete and userWord_
    // keeps its value.
    if (!seekable || bytesLeft(archive) < 4)
        return true;
    uint32_t tag = 0;
    if (!stream.readUInt32(tag))
        return false;
    if (tag != kUserWordTag) {
        // The four bytes belong to whatever follows this state, so they are given back for the
        // next reader.
        seekable->seek(-4, kSeekFromCurrent);
        return true;
    }
    std::array<uint8_t, kUserWordPadding> padding{};
    return stream.readInt32(userWord_) && stream.readBytes(padding.data(), kUserWordPadding);
}

bool ZOVFxState::restore()
{
    if (channel_ < 0)
        return false;
    captureEnabled_ = 1;
    // An empty reference needs no plug-in search, so the plain manager is enough for clearing the
    // slot.
    AFxManager* manager = reference_.length() > 0 ? AFxManager::forStoredPlugIn() : AFxManager::get();
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    std::string name;
    const int32_t index = manager ? manager->findPlugInByReference(reference_.text(), &name, -1) : -1;
    if (index < 0) {
        typeValue_.setValue(0);
        if (mixer) {
            // List index -1 empties the slot, so a plug-in from before does not stay in place of
            // the missing one. The message appears only if the lookup supplied a name.
            mixer->installEffect(ZOVEffectTypeValue::kInsertSlot, channel_, slot_, -1);
            if (!name.empty())
                mixer->addMessage(missingPlugInText(name.c_str()).c_str());
        }
        return true;
    }
    typeValue_.setMax(manager->getListedCount());
    typeValue_.setValue(index + 1);
    ANEffect* effect = manager->getInsertEffect(channel_, slot_);
    // A slot that already holds the same plug-in keeps it and only takes the stored state.
    const bool same =
        effect && effect->getChannel() == channel_ && effect->getSlot() == slot_ && effect->listIndex == index;
    if (!same) {
        if (!bankData_.empty()) {
            FMemoryStream bank(bankData_.data(), int64_t(bankData_.size()));
            bank.byteOrder = 1;
            // The shell id must be set before the install below, because it is read from the bank
            // to steer which plug-in gets loaded.
            manager->setCurrentShellId(AFxManager::readFileId(bank));
        }
        if (mixer)
            mixer->installEffect(ZOVEffectTypeValue::kInsertSlot, channel_, slot_, index);
        else
            manager->setInsertEffect(channel_, slot_, index);
        effect = manager->getInsertEffect(channel_, slot_);
    }
    // The plug-in is known but could not be installed; the stored fields remain and there is
    // nothing to apply them to.
    if (!effect)
        return true;
    // An effect without programs still has program 0 as the only choice.
    programValue_.setMax(std::max(effect->getNumPrograms() - 1, 0));
    parameterIndexValue_.setMax(std::max(effect->getNumParams() - 1, 0));
    held_ = 0;
    if (!bankData_.empty()) {
        // A new stream starts at the first byte again, whatever readFileId consumed of the earlier
        // one.
        FMemoryStream bank(bankData_.data(), int64_t(bankData_.size()));
        bank.byteOrder = 1;
        if (!manager->readBank(bank, effect)) {
            held_ = 1;
            // capture() takes modified as the sign that the user has moved on from the held state,
            // so it has to start out false.
            effect->modified = false;
            if (mixer)
                mixer->addMessage(refusedText(name.c_str()).c_str());
        }
    }
    // Comes after the bank, so the stored program has the last word over one selected by loading
    // the bank.
    effect->setProgram(programValue_.getValue());
    effect->userWord = userWord_;
    if (mixer)
        mixer->setEffectActive(ZOVEffectTypeValue::kInsertSlot, channel_, slot_, active_ != 0);
    else
        effect->setActive(active_ != 0);
    activeValue_.setValue(active_);
    // The editor comes last, when the effect already has its bank, program and active state.
    editValue_.changeValue(editorOpen_);
    return true;
}

std::string ZOVFxState::slotText(const char* name, UTranslatedString& group, UTranslatedString& channelText) const
{
    char text[1024];
    if (channel_ >= ZOVChannel::kFirstBusStrip) {
        // Slots and channels count from 0 inside and from 1 in the text: slot 0 on the third bus
        // strip reads "Insert 1 Group Channel 3". snprintf cuts an overlong text to fit the buffer
        // and still terminates it.
        std::snprintf(text, sizeof text, group.getText(), name, slot_ + 1, channel_ - ZOVChannel::kFirstBusStrip + 1);
    } else {
        ZOVMixerDevice* mixer = ZOVMixerDevice::get();
        ZOVChannel* channel = mixer ? mixer->getChannelByEngineIndex(channel_) : nullptr;
        std::snprintf(text, sizeof text, channelText.getText(), name, slot_ + 1, channel_ + 1,
                      channel ? channel->getName().text() : "");
    }
    return text;
}

std::string ZOVFxState::missingPlugInText(const char* name) const
{
    return slotText(name, tMissingGroup, tMissingChannel);
}

std::string ZOVFxState::refusedText(const char* name) const
{
    return slotText(name, tRefusedGroup, tRefusedChannel);
}

void registerZovFxStateClasses()
{
    registerClass<ZOVFxState>(FShared::classRecord(), &createDefaultInstance<ZOVFxState>);
}

} // namespace lumetra
