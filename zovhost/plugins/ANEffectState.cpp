// The state record of an effect instance, with which the mixer stores and restores its
// effects: the slot, the program, the on-state and the plug-in's bank.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/text/CmStr.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// A bank is read in pieces, so a damaged size costs no more memory than the stream holds.
bool readBytes(FByteStream& stream, int32_t size, std::vector<unsigned char>& bytes)
{
    // With 64 KiB pieces, a size of 200000 is read as 65536, 65536 and 68928 bytes. Past the
    // second piece, each full piece is as long as what has already arrived, so the buffer at most
    // doubles ahead of the data.
    constexpr int64_t kPiece = 1 << 16;
    bytes.clear();
    int64_t got = 0;
    while (got < size) {
        const int64_t piece = std::min<int64_t>(size - got, std::max<int64_t>(got, kPiece));
        bytes.resize(size_t(got + piece));
        // A short read ends the whole read, and bytes then holds a partly filled buffer that the
        // caller must not use.
        if (stream.read(bytes.data() + got, piece) != piece)
            return false;
        got += piece;
    }
    return true;
}

} // namespace

bool ANEffect::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (record_ == nullptr || stream == nullptr)
        return false;
    // The key stays empty without a manager. readState takes an empty key as a record with nothing
    // to load.
    std::string key;
    if (AFxManager* manager = AFxManager::get())
        manager->getReference(this, key, nullptr);
    // The bank goes through memory: its writer wants a seekable stream, the archive's may not be.
    FMemoryStream bank;
    const int32_t bankSize = getBankSize();
    if (AFxManager* manager = AFxManager::get(); manager != nullptr && bankSize > 0)
        manager->writeBank(bank, this);
    // This check comes before the first write to the archive, so a failure here leaves no half
    // record behind. Without a manager the bank stays empty, and a plug-in with a bank size above
    // 0 ends here too.
    if (bank.getSize() != bankSize) {
        std::fprintf(stderr, "Plug-in \"%s\": its bank came out at %lld bytes instead of %d\n", name_.c_str(),
                     static_cast<long long>(bank.getSize()), int(bankSize));
        return false;
    }
    // The byte order belongs to the archive's stream, so the caller's setting is put back below.
    // The writes in between collect in ok instead of returning early, so a failed write reaches
    // that line as well.
    const int16_t saved = stream->byteOrder;
    stream->byteOrder = 1;
    bool ok = stream->writeInt32(kStateTag) && stream->writeInt32(kStateVersion) && stream->writeInt32(instanceNumber);
    ok = ok && archive.writeString(CmStr(key.c_str()));
    ok = ok && stream->writeInt32(getKind()) && stream->writeInt32(getChannel()) && stream->writeInt32(getSlot());
    // The order and widths here must match the reads in readState: program, a zero as filler,
    // on-state as 16-bit values, then the bank size in 32 bits.
    ok = ok && stream->writeInt16(int16_t(getProgram())) && stream->writeInt16(0) &&
         stream->writeInt16(isActive() ? 1 : 0) && stream->writeInt32(bankSize);
    ok = ok && (bankSize == 0 || stream->write(bank.getBuffer(), bankSize) == bankSize);
    stream->byteOrder = saved;
    return ok && archive.getError() == kArchiveNoError;
}

// The key resolves through the plug-in list only: a stored record never names a file.
bool ANEffect::readState(FArchive& archive, int32_t channelOverride)
{
    FByteStream* stream = archive.getStream();
    if (stream == nullptr)
        return false;
    const int16_t saved = stream->byteOrder;
    stream->byteOrder = 1;
    // The destructor puts the byte order back on each of the many returns below.
    struct Restore {
        FByteStream* stream;
        int16_t order;
        ~Restore() { stream->byteOrder = order; }
    } restore{stream, saved};

    int32_t tag = 0, version = 0, serial = 0, kind = 0, channel = 0, slot = 0, bankSize = 0;
    int16_t program = 0, reserved = 0, active = 0;
    std::string key;
    if (!stream->readInt32(tag) || !stream->readInt32(version) || !stream->readInt32(serial))
        return false;
    // From version 2 on, the key is a reference string written by the archive. Older records hold
    // a plain C string with the plug-in's name, which is looked up differently below.
    if (version >= 2) {
        CmStr text;
        if (!archive.readString(text))
            return false;
        key = text.text();
    } else {
        std::unique_ptr<char[]> name(stream->readCString());
        if (name != nullptr)
            key = name.get();
    }
    if (!stream->readInt32(kind) || !stream->readInt32(channel) || !stream->readInt32(slot) ||
        !stream->readInt16(program) || !stream->readInt16(reserved) || !stream->readInt16(active) ||
        !stream->readInt32(bankSize) || bankSize < 0)
        return false;
    // A channel of 0 or more replaces the stored one; a negative override leaves it as read.
    if (channelOverride >= 0)
        channel = channelOverride;
    std::vector<unsigned char> bank;
    // The bank is read before deciding whether to use it, so the stream stands behind this record
    // even when the effect is skipped or its plug-in is not found.
    if (!readBytes(*stream, bankSize, bank))
        return false;
    AFxManager* manager = AFxManager::get();
    if (channelOverride == kSkipRecord || key.empty() || manager == nullptr)
        return true;
    const int32_t entry = version >= 2 ? manager->findPlugInByReference(key, nullptr, 0) : manager->findPlugIn(key, 0);
    // A plug-in that is not listed or not accepted for the slot still counts as success, because
    // the record itself was read whole.
    if (entry < 0 || manager->setEffect(kind, channel, slot, entry) != 1)
        return true;
    ANEffect* effect = manager->getEffect(kind, channel, slot);
    if (effect == nullptr)
        return true;
    if (bankSize > 0) {
        FMemoryStream bankStream(bank.data(), bankSize);
        manager->readBank(bankStream, effect);
    }
    // The on-state and program follow the bank, so the program is chosen among the programs the
    // bank has just filled.
    effect->setActive(active != 0);
    effect->setProgram(program);
    return true;
}

} // namespace lumetra
