// Mixer settings files ("vmx"): a RIFF form 'VSMX' of chunks without pad bytes, whose form
// size counts the file's length less 12. 'CHAN' holds a channel id and the channel's
// archive body, 'MAST' the device record, 'MASo' the version word and the master effects
// block. Files come from other people: the whole file is read into memory first, every
// chunk is read from a stream over its own bytes (so a reader that takes less or more
// than its chunk leaves the walk where the next chunk starts), and the archives take no
// stored class.

#include "zovhost/mixer/ZOVMixerDevice.h"

#include "foundation/object/FArchive.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FSafeSave.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/BusyCursor.h"
#include "platform/dialogs/FileDialogs.h"
#include "ui/windows/UAlert.h"
#include "zovhost/mixer/ZOVChannel.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra {

namespace {

UTranslatedString tFileType{"ZOV Mixer Settings"};
UTranslatedString tInvalid{"The file could not be opened because it contains invalid data."};
// Indexed by the tag's distance from kSaveSelectedChannels, so the order must follow the command
// tags, with each save title just before its load title. Offset 3, for example, gives "Load ZOV
// Master, Sends and Synths".
UTranslatedString tTitles[] = {
    UTranslatedString{"Save Selected Channels"},
    UTranslatedString{"Load Selected Channels"},
    UTranslatedString{"Save ZOV Master, Sends and Synths"},
    UTranslatedString{"Load ZOV Master, Sends and Synths"},
    UTranslatedString{"Save ZOV Master Fx"},
    UTranslatedString{"Load ZOV Master Fx"},
    UTranslatedString{"Save All Mixer Settings"},
    UTranslatedString{"Load All Mixer Settings"},
};

// Packs four letters with the first in the top byte, so "RIFF" becomes 0x52494646. The array type
// admits only four-character literals plus their terminator, and the uint8_t casts keep a negative
// char from spreading its sign bits over the others.
constexpr uint32_t fourCC(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

constexpr uint32_t kRiff = fourCC("RIFF");
constexpr uint32_t kForm = fourCC("VSMX");
constexpr uint32_t kChannelChunk = fourCC("CHAN");
constexpr uint32_t kMasterChunk = fourCC("MAST");
constexpr uint32_t kMasterFxChunk = fourCC("MASo");
// Larger files are refused before they are read.
constexpr int64_t kMaxFileSize = int64_t(256) << 20;

// Save and load commands alternate from kSaveSelectedChannels on: offsets 0, 2, 4 and 6 save, odd
// ones load. A new command has to be added as a pair or the parity breaks.
bool isSave(int32_t tag) { return (tag - ZOVMixerDevice::kSaveSelectedChannels) % 2 == 0; }

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 00 00 01 02
// gives 258. The caller must have checked that four bytes are there.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A chunk: its id, a size word patched after the data.
template <class Body>
bool writeChunk(FMemoryStream& out, uint32_t id, Body body)
{
    // The size is not known until the body has run, so a zero holds its place.
    if (!out.writeUInt32(id) || !out.writeInt32(0))
        return false;
    const int64_t start = out.tell();
    if (!body())
        return false;
    // The size word is the four bytes before the data. For a chunk at offset 12 the data starts at
    // 20 and the size is patched at 16; with 100 bytes of data it becomes 100, not counting the 8
    // header bytes. The second seek returns to the end, otherwise the next chunk would overwrite
    // this one.
    const int64_t end = out.tell();
    out.seek(start - 4, kSeekFromStart);
    const bool ok = out.writeInt32(int32_t(end - start));
    out.seek(end, kSeekFromStart);
    return ok;
}

} // namespace

bool ZOVMixerDevice::initFileTypes()
{
    FFileType::registerType(FFileType(tFileType.getText(), "VSMX", "vmx", "vmx",
                                      "application/x-vnd.Brevant-zov-mixer-settings"));
    return true;
}

void ZOVMixerDevice::fileCommand(int32_t tag)
{
    // Has to come before the title lookup, which uses the tag as an array index without a further
    // check.
    if (tag < kSaveSelectedChannels || tag > kLoadAllSettings)
        return;
    dialogs::DialogRequest request;
    request.mode = isSave(tag) ? dialogs::DialogMode::saveFile : dialogs::DialogMode::openFile;
    request.title = tTitles[tag - kSaveSelectedChannels].getText();
    request.filters.push_back({tFileType.getText(), {"vmx"}});
    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    // No path means there is nothing to act on, such as after a cancelled dialog.
    if (answer.paths.empty())
        return;
    if (isSave(tag))
        saveSettingsFile(tag, answer.paths.front());
    else
        loadSettingsFile(tag, answer.paths.front());
}

// Builds the complete file image in memory and returns false at the first part that fails. The
// buffer is then incomplete and must not be stored, which saveSettingsFile ensures by giving up.
bool ZOVMixerDevice::writeSettingsFile(int32_t tag, FMemoryStream& out)
{
    // Must be set before the first word is written: the loader takes the ids and sizes apart with
    // be32, so they have to be stored with the high byte first.
    out.byteOrder = 1;
    if (!out.writeUInt32(kRiff) || !out.writeInt32(0) || !out.writeUInt32(kForm))
        return false;
    const auto channelChunk = [&](ZOVChannel& channel) {
        return writeChunk(out, kChannelChunk, [&] {
            FBinaryArchive archive(&out, true);
            return out.writeUInt32(channel.getChannelId()) && channel.write(archive);
        });
    };
    const auto masterChunk = [&] {
        return writeChunk(out, kMasterChunk, [&] {
            FBinaryArchive archive(&out, true);
            return write(archive);
        });
    };
    bool ok = true;
    if (tag == kSaveSelectedChannels) {
        // No count is asked for; the first index that yields no ZOVChannel ends the list. An empty
        // selection therefore still writes a valid 12-byte file without chunks.
        for (int32_t i = 0; ok; ++i) {
            auto* channel = dynamic_cast<ZOVChannel*>(getSelectedChannel(i));
            if (!channel)
                break;
            ok = channelChunk(*channel);
        }
    } else if (tag == kSaveMasterSendsSynths) {
        ok = masterChunk();
    } else if (tag == kSaveMasterFx) {
        // The version goes in front of the effects because readSettingsFile reads it first and
        // passes it to readMasterEffects.
        ok = writeChunk(out, kMasterFxChunk, [&] { return out.writeInt32(kRecordVersion) && writeMasterEffects(out); });
    } else if (tag == kSaveAllSettings) {
        for (int32_t i = 0; ok && i < PMixerDevice::getChannelCount(); ++i)
            if (auto* channel = dynamic_cast<ZOVChannel*>(getChannel(i)))
                ok = channelChunk(*channel);
        ok = ok && masterChunk();
    } else {
        return false;
    }
    // Patches the form size at offset 4, right after the RIFF id. A file of 112 bytes stores 100.
    const int64_t length = out.tell();
    out.seek(4, kSeekFromStart);
    ok = ok && out.writeInt32(int32_t(length - 12));
    out.seek(length, kSeekFromStart);
    return ok;
}

// The image is finished before the path is touched, so a channel that fails to write leaves an
// existing file as it was.
bool ZOVMixerDevice::saveSettingsFile(int32_t tag, const std::string& path)
{
    FMemoryStream bytes;
    if (!writeSettingsFile(tag, bytes))
        return false;
    FSafeSaveResult result;
    const bool saved = saveFileSafely(
        path,
        [&](FFileStream& file) {
            return bytes.getSize() == 0 || file.writeBytes(bytes.getBuffer(), bytes.getSize());
        },
        FSafeSaveMode::replace, &result);
    if (!saved)
        showNoteAlert(result.fullText().c_str());
    return saved;
}

bool ZOVMixerDevice::loadSettingsFile(int32_t tag, const std::string& path)
{
    // Opening at the end makes tellg return the file's size, which is checked before memory is
    // allocated for it. An empty file passes here and is refused by readSettingsFile for its
    // missing header.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    if (size < 0 || size > kMaxFileSize) {
        showNoteAlert(tInvalid.getText());
        return false;
    }
    std::vector<uint8_t> bytes(size_t(size), 0);
    file.seekg(0);
    if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), size))
        return false;
    return readSettingsFile(tag, bytes.data(), bytes.size());
}

bool ZOVMixerDevice::readSettingsFile(int32_t tag, const uint8_t* data, size_t size)
{
    // The length test must stand first, since the two id reads reach up to byte 11. The form size
    // at offset 4 is not consulted; the walk goes by the real size.
    if (size < 12 || be32(data) != kRiff || be32(data + 8) != kForm) {
        showNoteAlert(tInvalid.getText());
        return false;
    }
    clearMessages();
    {
        // The inner block ends the busy cursor before showMessages runs at the bottom.
        dialogs::BusyCursorScope busy;
        // The selection as the load found it: reading a channel may change it.
        std::vector<ZOVChannel*> selection;
        for (int32_t i = 0; auto* channel = getSelectedChannel(i); ++i)
            if (auto* strip = dynamic_cast<ZOVChannel*>(channel))
                selection.push_back(strip);
        size_t selected = 0;
        // The loop condition guarantees eight header bytes, so the unsigned size - at - 8 below
        // cannot wrap. With 100 bytes and at = 12, the longest chunk accepted is 80.
        for (size_t at = 12; at + 8 <= size;) {
            const uint32_t id = be32(data + at);
            const uint32_t length = be32(data + at + 4);
            // A chunk that claims more than the file holds ends the walk.
            if (length > size - at - 8)
                break;
            std::vector<uint8_t> body(data + at + 8, data + at + 8 + length);
            // Moves on before the chunk is interpreted, so every continue below already points at
            // the next header.
            at += 8 + size_t(length);
            FMemoryStream chunk(body.data(), int64_t(body.size()));
            chunk.byteOrder = 1;
            // This command accepts nothing but master effects chunks; another id ends the walk.
            // The remaining commands skip such chunks instead.
            if (tag == kLoadMasterFx) {
                if (id != kMasterFxChunk)
                    break;
                int32_t version = 0;
                if (length > 0 && chunk.readInt32(version)) {
                    readMasterEffects(chunk, version);
                    updateWindows("ZOVMFXWindow");
                }
                continue;
            }
            if (id == kMasterFxChunk)
                continue;
            if (id == kMasterChunk) {
                if (tag != kLoadSelectedChannels && length > 0) {
                    FBinaryArchive archive(&chunk, false);
                    archive.setClassFilter(&getStateClasses());
                    read(archive);
                }
                continue;
            }
            if (id != kChannelChunk)
                break;
            if (tag == kLoadMasterSendsSynths)
                continue;
            uint32_t channelId = 0;
            if (!chunk.readUInt32(channelId))
                break;
            ZOVChannel* target = nullptr;
            if (tag == kLoadSelectedChannels) {
                // Selected channels are filled in file order and the stored id is read but not
                // compared, so settings can go to a different channel. With two channels selected,
                // the third channel chunk finds no target and ends the walk.
                target = selected < selection.size() ? selection[selected++] : nullptr;
            } else {
                // Loading everything matches by channel id, so the order of the channels in the
                // mixer may differ from that in the file.
                for (int32_t i = 0; i < PMixerDevice::getChannelCount() && !target; ++i)
                    if (auto* channel = dynamic_cast<ZOVChannel*>(getChannel(i)); channel && channel->getChannelId() == channelId)
                        target = channel;
            }
            if (!target)
                break;
            {
                FBinaryArchive archive(&chunk, false);
                archive.setClassFilter(&PChannel::settingsClasses());
                target->read(archive);
            }
            // The message list is shared by all channels, so it is emptied after each one;
            // otherwise the next channel would add the same texts again.
            for (const std::string& text : ZOVChannel::loadMessages())
                addMessage(text.c_str());
            ZOVChannel::loadMessages().clear();
            target->syncEngine();
        }
    }
    showMessages();
    return true;
}

} // namespace lumetra
