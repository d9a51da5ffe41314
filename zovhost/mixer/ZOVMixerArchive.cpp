// The mixer device's stored record (the project's device block and the 'MAST' chunk of a
// mixer settings file), its effect slot records, and copy and paste of a channel. Stored
// counts and sizes are trusted no further than the bytes that follow them; a bank is
// taken whole into memory first, so a plug-in that reads less or more than its size
// leaves the record readable.

#include "zovhost/mixer/ZOVMixerDevice.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/windows/UAlert.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/instruments/ZovSynthRack.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra {

namespace {

using settings_support::bytesLeft;

UTranslatedString tTooManySends{"Can not load more than %d Send Effects!"};
UTranslatedString tSendNotLoaded{"\tThe plug-in \"%s\" could not be loaded as Send Effect!"};
UTranslatedString tTooManyMasters{"Can not load more than %d Master Effects!"};
UTranslatedString tMasterNotLoaded{"\tThe plug-in \"%s\" could not be loaded as Master Effect!"};
// Takes the plug-in name, the kind text and the slot number in this order; a translation has to
// keep the same placeholders in the same order, because snprintf reads the arguments by them.
UTranslatedString tNotFound{"The plug-in \"%s\" could not be found for %s %d!"};
UTranslatedString tSendEffect{"Send Effect"};
UTranslatedString tMasterEffect{"Master Effect"};
UTranslatedString tSynthEffect{"Synth Effect"};
UTranslatedString tInputEffect{"Input Effect"};
UTranslatedString tSaveFailed{"An unknown exception occurred while saving the effect %s."};

constexpr int32_t kSendKind = ZOVEffectTypeValue::kSendSlot;
constexpr int32_t kMasterKind = ZOVEffectTypeValue::kMasterSlot;
constexpr int32_t kInputKind = 6;
// The smallest effect record: slot, an empty text, three int16 and the size.
constexpr int32_t kEffectRecordBytes = 4 + 4 + 6 + 4;

// Shared by all mixer devices. write and read each test their own entry before calling it; without
// a reader the stored sets are kept as raw bytes instead.
ZOVMixerSetsIO gSetsIO;

const char* kindText(int32_t kind)
{
    switch (kind) {
    case kSendKind: return tSendEffect.getText();
    case kMasterKind: return tMasterEffect.getText();
    case ZOVEffectTypeValue::kInstrumentSlot: return tSynthEffect.getText();
    case kInputKind: return tInputEffect.getText();
    default: return "";
    }
}

// Reads and discards in pieces of at most 4096 bytes, so a large stored size needs no large
// buffer: 10000 bytes go as 4096, 4096 and 1808. A size of 0 reads nothing and succeeds.
bool skipBytes(FByteStream& stream, int64_t size)
{
    uint8_t piece[4096];
    for (int64_t done = 0; done < size;) {
        const int64_t want = std::min<int64_t>(size - done, int64_t(sizeof piece));
        if (!stream.readBytes(piece, want))
            return false;
        done += want;
    }
    return true;
}

// Measures by seeking to the end and back, so the read position is unchanged afterwards. A stream
// that cannot seek reports INT64_MAX: the size checks then let everything pass and a short stream
// shows up as a failed read.
int64_t streamBytesLeft(FByteStream& stream)
{
    auto* seekable = dynamic_cast<FStream*>(&stream);
    if (!seekable)
        return INT64_MAX;
    const int64_t at = seekable->tell();
    const int64_t end = seekable->seek(0, kSeekFromEnd);
    seekable->seek(at, kSeekFromStart);
    return at >= 0 && end >= at ? end - at : 0;
}

// A text as writeCString stores it: false when the length is negative or passes the bytes
// left; a length of 0 is the empty text.
bool readText(FByteStream& stream, std::string& text)
{
    int32_t length = 0;
    if (!stream.readInt32(length) || length < 0 || length > streamBytesLeft(stream))
        return false;
    // The extra zero byte ends the text whether or not the stored bytes carry their own
    // terminator; the assignment below stops at the first zero.
    std::vector<char> bytes(size_t(length) + 1, 0);
    if (length > 0 && !stream.readBytes(bytes.data(), length))
        return false;
    text.assign(bytes.data());
    return true;
}

// The effect's whole state as a bank record.
bool captureBank(AFxManager& manager, ANEffect& effect, FMemoryStream& bank)
{
    // The bank has a fixed byte order of its own, independent of the surrounding stream. The
    // memory streams that read it back in readEffectRecord set the same value. A bank above the
    // limit fails here, since the reader would refuse it.
    bank.byteOrder = 1;
    return manager.writeBank(bank, &effect) >= 0 && bank.getSize() <= ZOVMixerDevice::kMaxBankSize;
}

// The format must hold exactly one %s, and the overload below one %d. Results longer than 1023
// characters are cut; a null text prints as empty.
std::string formatted(const char* format, const char* text)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, text ? text : "");
    return buffer;
}

std::string formatted(const char* format, int32_t number)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, int(number));
    return buffer;
}

} // namespace

void ZOVMixerDevice::setMixerSetsIO(const ZOVMixerSetsIO& io) { gSetsIO = io; }

// ---------------------------------------------------------------- effect slot records

bool ZOVMixerDevice::writeEffectRecord(FByteStream& stream, int32_t slot, ANEffect* effect)
{
    // Reference and bank are both obtained before the first byte goes out, so an effect that
    // cannot be saved raises the alert without leaving half a record in the stream.
    AFxManager* manager = AFxManager::get();
    if (!effect || !manager)
        return false;
    std::string reference;
    FMemoryStream bank;
    if (!manager->getReference(effect, reference, nullptr) || !captureBank(*manager, *effect, bank)) {
        showNoteAlert(formatted(tSaveFailed.getText(), effect->getPluginName()).c_str());
        return false;
    }
    // The size is known before the bank is written, so no size word needs patching.
    return stream.writeInt32(slot) && stream.writeCString(reference.c_str()) &&
           stream.writeInt16(int16_t(effect->getProgram())) && stream.writeInt16(int16_t(effect->userWord)) &&
           stream.writeInt16(effect->isActive() ? 1 : 0) && stream.writeInt32(int32_t(bank.getSize())) &&
           (bank.getSize() == 0 || stream.writeBytes(bank.getBuffer(), bank.getSize()));
}

// A held record is a complete effect record, slot number included, so its bytes can stand where
// writeEffectRecord would have written one.
bool ZOVMixerDevice::writeHeldRecord(FByteStream& stream, int32_t kind, int32_t slot)
{
    const std::vector<uint8_t>* held = getHeldRecord(kind, slot);
    return held && stream.writeBytes(held->data(), int64_t(held->size()));
}

// The message shows the plug-in's name, which the lookup fills in from the reference; without a
// manager the name stays empty. Kind and slot are not used.
void ZOVMixerDevice::reportEffect(const char* format, int32_t, int32_t, const std::string& reference)
{
    std::string name;
    if (AFxManager* manager = AFxManager::get())
        manager->findPlugInByReference(reference, &name, -1);
    addMessage(formatted(format, name.c_str()).c_str());
}

// Places the three kinds one after the other in heldRecords_: sends first, then masters, then
// instruments. Master slot 1 is entry kSendSlots + 1. Any other kind, or a slot out of range,
// gives -1 and cannot be held.
int32_t ZOVMixerDevice::heldIndex(int32_t kind, int32_t slot)
{
    if (kind == kSendKind && slot >= 0 && slot < kSendSlots)
        return slot;
    if (kind == kMasterKind && slot >= 0 && slot < kMasterSlots)
        return kSendSlots + slot;
    if (kind == ZOVEffectTypeValue::kInstrumentSlot && slot >= 0 && slot < kInstrumentSlots)
        return kSendSlots + kMasterSlots + slot;
    return -1;
}

const std::vector<uint8_t>* ZOVMixerDevice::getHeldRecord(int32_t kind, int32_t slot) const
{
    // An empty vector means that nothing is held. The pointer refers into heldRecords_, so it must
    // not be used after that entry has been assigned anew.
    const int32_t held = heldIndex(kind, slot);
    return held >= 0 && !heldRecords_[size_t(held)].empty() ? &heldRecords_[size_t(held)] : nullptr;
}

bool ZOVMixerDevice::readEffectRecord(FByteStream& stream, int32_t kind, int32_t slotCount, int32_t& slotOut,
                                      std::string& referenceOut)
{
    // False means that the stream cannot be read on. A record that is intact but cannot be placed
    // still returns true, since it was consumed whole and the next record can follow; the caller
    // looks at slotOut to report a slot beyond its range.
    int32_t slot = 0;
    std::string reference;
    int16_t program = 0;
    int16_t userWord = 0;
    int16_t on = 0;
    int32_t size = 0;
    // The size is checked against the limit and the bytes left before the buffer for it is
    // allocated. A negative slot is not an error here: the record is read and then ignored.
    if (!stream.readInt32(slot) || slot > kMaxStoredSlot || !readText(stream, reference) ||
        !stream.readInt16(program) || !stream.readInt16(userWord) || !stream.readInt16(on) ||
        !stream.readInt32(size) || size < 0 || size > kMaxBankSize || size > streamBytesLeft(stream))
        return false;
    std::vector<uint8_t> bank(size_t(size), 0);
    if (size > 0 && !stream.readBytes(bank.data(), size))
        return false;
    // The caller gets the slot as stored, before the import moves master slot 4 to slot 1.
    // readMasterEffects therefore makes its own exception for 4 when it looks for slots out of
    // range.
    slotOut = slot;
    referenceOut = reference;
    if (importing_ && kind == kMasterKind && slot == 4)
        slot = 1;
    // The manager is asked for only when there is something to install. With a slot count of 0, as
    // skipInputEffects passes, every record ends at the test below.
    AFxManager* manager = slot < 0 || slot >= slotCount || reference.empty() ? nullptr : AFxManager::forStoredPlugIn();
    if (slot < 0 || slot >= slotCount || reference.empty() || !manager)
        return true;
    std::string name;
    const int32_t index = manager->findPlugInByReference(reference, &name, -1);
    if (index < 0) {
        // The slot's stored state stays with the project until the slot gets a new choice.
        if (const int32_t held = heldIndex(kind, slot); held >= 0) {
            // The record is rebuilt field by field in the byte order of the stream it came from,
            // because writeHeldRecord later puts the bytes out unchanged. It replaces the old
            // entry only when every write succeeded.
            FMemoryStream copy;
            copy.byteOrder = stream.byteOrder;
            if (copy.writeInt32(slotOut) && copy.writeCString(reference.c_str()) && copy.writeInt16(program) &&
                copy.writeInt16(userWord) && copy.writeInt16(on) && copy.writeInt32(size) &&
                (size == 0 || copy.writeBytes(bank.data(), size)))
                heldRecords_[size_t(held)].assign(copy.getBuffer(), copy.getBuffer() + copy.getSize());
        }
        // Slots count from 0 but are shown from 1, so slot 0 appears as number 1. Without a known
        // name no message is added.
        if (!name.empty()) {
            char text[1024];
            std::snprintf(text, sizeof text, tNotFound.getText(), name.c_str(), kindText(kind), int(slot + 1));
            addMessage(text);
        }
        return true;
    }
    if (size > 0) {
        // A shell module opens the plug-in the bank was stored from.
        FMemoryStream peek(bank.data(), size);
        // Reading the identifier moves only this stream; the bank itself is read below through a
        // second stream that starts at its first byte. The identifier has to be set before
        // installEffect opens the module.
        peek.byteOrder = 1;
        manager->setCurrentShellId(AFxManager::readFileId(peek));
    }
    // Instruments are addressed through channel 0, the other kinds through -1; the same value must
    // go to the install, the lookup and the activation.
    const int32_t channel = kind == ZOVEffectTypeValue::kInstrumentSlot ? 0 : -1;
    installEffect(kind, channel, slot, index);
    // Whether the install worked is seen by asking for the effect. If there is none, the record
    // still counts as read.
    ANEffect* effect = manager->getEffect(kind, channel, slot);
    if (!effect)
        return true;
    if (size > 0) {
        FMemoryStream data(bank.data(), size);
        data.byteOrder = 1;
        manager->readBank(data, effect);
    }
    // These follow the bank, so the record's own user word, on state and program have the last
    // word over anything the bank set.
    effect->userWord = userWord;
    setEffectActive(kind, channel, slot, on != 0);
    effect->setProgram(program);
    if (kind == kMasterKind && slot < kMasterSlots)
        insertEnables_[size_t(slot)].setValue(on != 0 ? 1 : 0);
    return true;
}

// ---------------------------------------------------------------- blocks

bool ZOVMixerDevice::writeSendEffects(FByteStream& stream)
{
    // The count must match the records that follow, so both loops use the same test: a loaded
    // effect or a held record. With slots 0 and 3 occupied the count is 2 and the records name
    // slots 0 and 3; empty slots leave no trace.
    AFxManager* manager = AFxManager::get();
    int32_t count = 0;
    for (int32_t i = 0; i < kSendSlots; ++i)
        if ((manager && manager->getSendEffect(i)) || getHeldRecord(kSendKind, i))
            ++count;
    if (!stream.writeInt32(count))
        return false;
    for (int32_t i = 0; i < kSendSlots && count > 0; ++i) {
        ANEffect* effect = manager ? manager->getSendEffect(i) : nullptr;
        if (!effect && !getHeldRecord(kSendKind, i))
            continue;
        // A loaded effect takes precedence over a held record of the same slot, so one slot yields
        // one record.
        if (effect ? !writeEffectRecord(stream, i, effect) : !writeHeldRecord(stream, kSendKind, i))
            return false;
    }
    // Levels are written for all slots, occupied or not, with their number in front; a reader with
    // fewer slots can then step over the surplus.
    if (!stream.writeInt32(kSendSlots))
        return false;
    for (const UIntValue& level : sendLevels_)
        if (!stream.writeInt32(level.getValue()))
            return false;
    return true;
}

bool ZOVMixerDevice::readSendEffects(FByteStream& stream, int32_t version, int32_t oldCount)
{
    // Records of the base version have no count here: read has already taken it as the first word
    // of the record and passes it in as oldCount.
    int32_t count = oldCount;
    if (version > kRecordBase && !stream.readInt32(count))
        return false;
    if (count < 0)
        return false;
    // Every slot is emptied and every level set to unity first, because the stream names only the
    // occupied slots and older versions store no levels.
    for (int32_t i = 0; i < kSendSlots; ++i) {
        installEffect(kSendKind, -1, i, -1);
        sendLevels_[size_t(i)].changeValue(kUnity);
    }
    bool reported = false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t slot = 0;
        std::string reference;
        if (!readEffectRecord(stream, kSendKind, kSendSlots, slot, reference))
            return false;
        // The heading with the limit is added once, followed by one line for each effect that has
        // no slot.
        if (slot >= kSendSlots) {
            if (!reported)
                addMessage(formatted(tTooManySends.getText(), kSendSlots).c_str());
            reported = true;
            reportEffect(tSendNotLoaded.getText(), kSendKind, slot, reference);
        }
    }
    if (version >= 0x54320003) {
        int32_t levels = 0;
        // The multiplication is done in 64 bits, as a large stored count times 4 would overflow 32
        // bits and could slip past the check.
        if (!stream.readInt32(levels) || levels < 0 || int64_t(levels) * 4 > streamBytesLeft(stream))
            return false;
        for (int32_t j = 0; j < levels; ++j) {
            int32_t level = 0;
            if (!stream.readInt32(level))
                return false;
            // Surplus levels are still read, so that the stream stands at the master effects
            // afterwards.
            if (j < kSendSlots)
                sendLevels_[size_t(j)].changeValue(level);
        }
    }
    return true;
}

bool ZOVMixerDevice::writeMasterEffects(FByteStream& stream)
{
    AFxManager* manager = AFxManager::get();
    // Counted by the same test as the loop below, as for the sends. Each master record is preceded
    // by its enable and solo values, and the bypass value closes the block.
    int32_t count = 0;
    for (int32_t i = 0; i < kMasterSlots; ++i)
        if ((manager && manager->getMasterEffect(i)) || getHeldRecord(kMasterKind, i))
            ++count;
    if (!stream.writeInt32(count))
        return false;
    for (int32_t i = 0; i < kMasterSlots && count > 0; ++i) {
        ANEffect* effect = manager ? manager->getMasterEffect(i) : nullptr;
        if (!effect && !getHeldRecord(kMasterKind, i))
            continue;
        if (!stream.writeBool(savedInsertEnables_[size_t(i)] != 0) ||
            !stream.writeInt32(insertSolos_[size_t(i)].getValue()) ||
            (effect ? !writeEffectRecord(stream, i, effect) : !writeHeldRecord(stream, kMasterKind, i)))
            return false;
    }
    return stream.writeInt32(insertsBypass_.getValue());
}

bool ZOVMixerDevice::readMasterEffects(FByteStream& stream, int32_t version)
{
    int32_t count = 0;
    if (!stream.readInt32(count) || count < 0)
        return false;
    for (int32_t i = 0; i < kMasterSlots; ++i) {
        installEffect(kMasterKind, -1, i, -1);
        insertEnables_[size_t(i)].setValue(0);
        savedInsertEnables_[size_t(i)] = 0;
        insertSolos_[size_t(i)].setValue(0);
    }
    insertsBypass_.setValue(0);
    insertSoloActive_ = 0;
    // From version 0x54320006 on each record has the enable and solo values in front and the block
    // ends with the bypass value. Older blocks hold the bare records, and the values cleared above
    // stay at 0.
    const bool extended = version > 0x54320005;
    bool reported = false;
    // Two places below can find too many masters; the shared flag keeps the heading to a single
    // message.
    const auto reportTooMany = [&] {
        if (!reported)
            addMessage(formatted(tTooManyMasters.getText(), kMasterSlots).c_str());
        reported = true;
    };
    for (int32_t i = 0; i < count; ++i) {
        if (extended) {
            int16_t saved = 0;
            int32_t solo = 0;
            if (!stream.readInt16(saved) || !stream.readInt32(solo))
                return false;
            if (i < kMasterSlots) {
                savedInsertEnables_[size_t(i)] = saved != 0 ? 1 : 0;
                insertSolos_[size_t(i)].setValue(solo);
            } else {
                reportTooMany();
            }
        }
        int32_t slot = 0;
        std::string reference;
        if (!readEffectRecord(stream, kMasterKind, kMasterSlots, slot, reference))
            return false;
        // During an import slot 4 is no surplus, as readEffectRecord has already placed it in slot
        // 1.
        if (slot >= kMasterSlots && !(importing_ && slot == 4)) {
            reportTooMany();
            reportEffect(tMasterNotLoaded.getText(), kMasterKind, slot, reference);
        }
    }
    if (extended) {
        int32_t bypass = 0;
        if (!stream.readInt32(bypass))
            return false;
        insertsBypass_.setValue(bypass);
    }
    AFxManager* manager = AFxManager::get();
    mfxWindow_.setValue(manager && manager->isActive(kMasterKind, -1) ? 1 : 0);
    return true;
}

bool ZOVMixerDevice::skipInputEffects(FByteStream& stream, int32_t)
{
    // Reads through the whole block only to leave the stream behind it. A stored count of -1
    // stands for one entry.
    int32_t count = 0;
    if (!stream.readInt32(count))
        return false;
    if (count == -1)
        count = 1;
    // An entry takes at least 24 bytes: two words in front and four behind, 6 times 4. A count of
    // 3 thus needs 72 bytes left, which stops an absurd count before the loop starts.
    if (count < 0 || int64_t(count) * 24 > streamBytesLeft(stream))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t ignored = 0;
        int32_t entries = 0;
        // Each inner entry needs at least 22 bytes, one word and the smallest effect record of 18.
        if (!stream.readInt32(ignored) || !stream.readInt32(entries) || entries < 0 ||
            int64_t(entries) * (4 + kEffectRecordBytes) > streamBytesLeft(stream))
            return false;
        for (int32_t e = 0; e < entries; ++e) {
            int32_t slot = 0;
            std::string reference;
            // Nothing of the old input effects is used: slot count 0 installs nothing.
            if (!stream.readInt32(ignored) || !readEffectRecord(stream, kInputKind, 0, slot, reference))
                return false;
        }
        int32_t tail[4];
        if (!stream.readInt32Array(tail, 4))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- the device record

bool ZOVMixerDevice::write(FArchive& archive)
{
    FByteStream* out = archive.getStream();
    if (!out)
        return false;
    FByteStream& stream = *out;
    // The order of the blocks is the format: read takes them in the same sequence, and most carry
    // no tag by which a misplaced one could be found. A new block needs a new version that read
    // can test.
    if (!stream.writeInt32(kRecordVersion) || !writeSendEffects(stream) || !writeMasterEffects(stream) ||
        !ZovSynthRack::write(*this, archive) || !masterMono_.write(archive) || !masterGain_.write(archive))
        return false;
    AHostBusses* busses = AHostBusses::get();
    // Without host busses no outputs are stored. Links go by pair and volumes by output, so 5
    // outputs give 2 links and 5 volumes.
    const int32_t outputs = busses ? std::clamp(busses->getOutputCount(), 0, kOutputs) : 0;
    if (!stream.writeInt32(outputs))
        return false;
    for (int32_t i = 0; i < outputs / 2; ++i)
        if (!stream.writeInt32(busLinks_[size_t(i)].getValue() != 0 ? 1 : 0))
            return false;
    for (int32_t i = 0; i < outputs; ++i)
        if (!stream.writeInt32(outputVolumes_[size_t(i)].getValue()))
            return false;
    std::vector<uint8_t> image;
    if (busses) {
        const int32_t size = busses->getStoredSize();
        // The same limit as in read, so that no image is written that would make the record
        // unreadable. An image that is too large or cannot be stored is left out and its size
        // written as 0.
        if (size > 0 && size <= kMaxConfigurationSize) {
            image.assign(size_t(size), 0);
            if (!busses->store(image.data(), size))
                image.clear();
        }
    }
    // The two zero words after the image are the flags for the block that read skips and for the
    // master insert operator's record; neither is written here.
    if (!stream.writeInt32(int32_t(image.size())) ||
        (!image.empty() && !stream.writeBytes(image.data(), int64_t(image.size()))) || !stream.writeInt16(0) ||
        !stream.writeInt16(0))
        return false;
    bool ok = true;
    if (gSetsIO.write) {
        // The flag 1 announces the sets, and the closing 0 says that no input effects follow.
        ok = stream.writeInt16(1) && gSetsIO.write(*this, archive) && stream.writeInt16(0);
    } else if (!keptSets_.empty()) {
        // The mixer sets (and whatever followed them) exactly as they were read.
        ok = stream.writeBytes(keptSets_.data(), int64_t(keptSets_.size()));
    } else {
        ok = stream.writeInt16(0) && stream.writeInt16(0);
    }
    return ok && archive.getError() == kArchiveNoError;
}

bool ZOVMixerDevice::read(FArchive& archive)
{
    FByteStream* in = archive.getStream();
    if (!in)
        return false;
    FByteStream& stream = *in;
    // Loading is switched off again by the destructor, so each of the many early returns below
    // leaves the device in its normal state.
    struct Loading {
        explicit Loading(ZOVMixerDevice& device) : device(device) { device.setLoading(true); }
        ~Loading() { device.setLoading(false); }
        ZOVMixerDevice& device;
    } loading(*this);

    int32_t version = 0;
    if (!stream.readInt32(version))
        return false;
    int32_t oldCount = 0;
    // A record with a version has 0x5432 in its upper half. The oldest form starts directly with
    // the number of send effects: a first word of 3 means three sends and is read as the base
    // version.
    if ((uint32_t(version) >> 16) != 0x5432) {
        oldCount = version;
        version = kRecordBase;
    }
    // Cleared before anything can fail, so the sets of a project loaded earlier are not written
    // into this one.
    keptSets_.clear();
    if (!readSendEffects(stream, version, oldCount) || !readMasterEffects(stream, version))
        return false;
    if (version > kRecordBase && !ZovSynthRack::read(*this, archive))
        return false;
    if (version > 0x54320001) {
        int32_t mono = 0;
        if (!stream.readInt32(mono) || !masterGain_.read(archive))
            return false;
        masterMono_.changeValue(mono != 0 ? 1 : 0);
        int32_t outputs = 0;
        if (!stream.readInt32(outputs) || outputs < 0)
            return false;
        // Links are stored only from version 0x54320005 on. With 8 outputs that makes 4 links and
        // 8 volumes, 12 words, so 48 bytes must be left.
        const int32_t links = version > 0x54320004 ? outputs / 2 : 0;
        if ((int64_t(links) + outputs) * 4 > bytesLeft(archive))
            return false;
        for (int32_t i = 0; i < links; ++i) {
            int32_t link = 0;
            if (!stream.readInt32(link))
                return false;
            // Links and volumes beyond what this device has are read and dropped, which keeps the
            // stream in step.
            if (i < kBusses)
                busLinks_[size_t(i)].changeValue(link != 0 ? 1 : 0);
        }
        for (int32_t i = 0; i < outputs; ++i) {
            int32_t volume = 0;
            if (!stream.readInt32(volume))
                return false;
            if (i < kOutputs)
                outputVolumes_[size_t(i)].changeValue(volume);
        }
        setMasterGain(-1, int16_t(masterGain_.getValue()));
    }
    // The size is checked before the allocation. The image is read even when no host busses exist,
    // because the flags behind it must still be found.
    int32_t size = 0;
    if (!stream.readInt32(size) || size < 0 || size > kMaxConfigurationSize || size > bytesLeft(archive))
        return false;
    if (size > 0) {
        std::vector<uint8_t> image(size_t(size), 0);
        if (!stream.readBytes(image.data(), size))
            return false;
        if (AHostBusses* busses = AHostBusses::get()) {
            busses->restore(image.data(), size);
            if (hooks().updateWindow)
                hooks().updateWindow("SvInputWindow", "BuildRows");
        }
    }
    int16_t flag = 0;
    if (!stream.readInt16(flag))
        return false;
    // This block carries its own size, so it can be passed over without knowing its content.
    if (flag != 0) {
        int32_t dropped = 0;
        if (!stream.readInt32(dropped) || dropped < 0 || dropped > bytesLeft(archive) || !skipBytes(stream, dropped))
            return false;
    }
    if (version > 0x54320003) {
        if (!stream.readInt16(flag))
            return false;
        // The master insert operator's own record has no size of its own to pass over, and
        // only the old-generation import writes one: such a record is refused.
        if (flag != 0)
            return false;
    }
    if (version > 0x54320005) {
        auto* seekable = dynamic_cast<FStream*>(&stream);
        // The position is taken before the flag is read, since the kept bytes have to include the
        // flag itself.
        const int64_t setsAt = seekable ? seekable->tell() : -1;
        if (!stream.readInt16(flag))
            return false;
        if (flag != 0) {
            if (gSetsIO.read) {
                if (!gSetsIO.read(*this, archive))
                    return false;
            } else {
                // Kept as stored, from the flag to the end of the record.
                if (setsAt < 0)
                    return false;
                // The count is taken after the two-byte flag, hence the 2 added: with 100 bytes
                // left, 102 are kept, read from the position before the flag.
                const int64_t rest = bytesLeft(archive);
                keptSets_.assign(size_t(rest + 2), 0);
                seekable->seek(setsAt, kSeekFromStart);
                if (!stream.readBytes(keptSets_.data(), int64_t(keptSets_.size())))
                    return false;
                // The kept bytes include the input effects flag and whatever follows, so nothing
                // remains to be read.
                return archive.getError() == kArchiveNoError;
            }
        }
    }
    if (version >= kRecordVersion) {
        if (!stream.readInt16(flag))
            return false;
        if (flag != 0 && !skipInputEffects(stream, version))
            return false;
    }
    return archive.getError() == kArchiveNoError;
}

// ---------------------------------------------------------------- copy and paste

void ZOVMixerDevice::copyChannel()
{
    // Without a selected ZOVChannel the copy discards the earlier clipboard and turns paste off,
    // so a later paste cannot bring back an older channel.
    auto* channel = dynamic_cast<ZOVChannel*>(getSelectedChannel(0));
    if (!channel) {
        delete clipboard_;
        clipboard_ = nullptr;
        PMixerDevice::queryParameterKind5(kPasteTag)->setValue(0);
        return;
    }
    if (!clipboard_)
        clipboard_ = new FMemoryStream;
    clipboard_->byteOrder = 1;
    clipboard_->rewind();
    {
        FBinaryArchive archive(clipboard_, true);
        channel->write(archive);
    }
    // The stream is reused from its start, so a shorter copy would leave the tail of a longer one:
    // after 900 bytes and then 600, the last 300 are cut off here.
    clipboard_->truncate();
    PMixerDevice::queryParameterKind5(kPasteTag)->setValue(1);
}

void ZOVMixerDevice::pasteChannel()
{
    auto* channel = dynamic_cast<ZOVChannel*>(getSelectedChannel(0));
    if (channel && clipboard_) {
        clipboard_->byteOrder = 1;
        clipboard_->rewind();
        // Name, output bus and input bus belong to the target channel. They are taken before the
        // reset and put back after the read, which would otherwise replace them with those of the
        // copied channel.
        const CmStr name = channel->getName();
        UValue* output = channel->queryParameterKind5(ZOVChannel::kTagOutputBus);
        UValue* input = channel->queryParameterKind5(ZOVChannel::kTagInputBus);
        const int32_t outputBus = output ? output->getValue() : 0;
        const int32_t inputBus = input ? input->getValue() : 0;
        channel->resetChannel();
        {
            FBinaryArchive archive(clipboard_, false);
            // The filter must be in place before the read starts to apply to the objects in the
            // clipboard.
            archive.setClassFilter(&PChannel::settingsClasses());
            channel->read(archive);
        }
        channel->setName(name.text());
        if (output)
            output->changeValue(outputBus);
        if (input)
            input->changeValue(inputBus);
        if (UValue* pan = channel->queryParameterKind5(ZOVChannel::kTagPan))
            pan->changeValue(pan->getValue());
        // Comes after the restored busses and the pan, so the engine is brought in line with the
        // final values and not with those of the copied channel.
        channel->syncEngine();
        selectChannel(channel);
    }
    // Pasting rewinds the clipboard but does not use it up, so paste stays available and the same
    // copy can go to several channels.
    PMixerDevice::queryParameterKind5(kPasteTag)->setValue(clipboard_ ? 1 : 0);
}

} // namespace lumetra
