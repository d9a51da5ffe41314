/*
 * Turns a remote's control table and banks into XML text or a compact archive form and back, and
 * moves both through files. Writing runs from the remote down through the map and the banks to
 * their entries. Reading passes one PUniXmlReader down the same way, each level consuming tags up
 * to its own closing tag. The XML names controls, layers and devices instead of giving indices, so
 * the control table has to come before the banks. Both readers build a new map and new banks and
 * hand them to replaceDescription once all was read; on failure they release them and the remote
 * keeps what it had.
 */
#include "devices/remote/PUniRemoteDescription.h"

#include "devices/remote/PUniRemote.h"
#include "devices/remote/PUniRemoteBank.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/FStream.h"
#include "platform/textcodec/TextCodec.h"

#include <cctype>
#include <cstdio>

namespace lumetra {

namespace {

// Lines end in a lone carriage return. The reader searches for angle brackets and does not depend
// on line ends.
constexpr char kLineEnd = '\r';
// readDescriptionText demands this version and encoding to the letter, so the two must change
// together.
constexpr const char* kHeader = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string cut(std::string_view text, size_t limit) { return std::string(text.substr(0, limit)); }

void line(std::string& out, const std::string& text)
{
    out += text;
    out += kLineEnd;
}

std::string number(int64_t value) { return std::to_string(value); }

std::string field(const char* element, const std::string& value)
{
    return std::string("<") + element + ">" + value + "</" + element + ">";
}

} // namespace

// Finds the next tag from position on. The name receives everything between the brackets,
// attributes included, cut to the limit; tagStart is the place of its '<', and position moves past
// its '>'. In "<chan>5</chan>" the first call gives an opening tag with position 6, the second a
// closing one with tagStart 7 and position 14. At the end of the text nothing but the return value
// changes.
int32_t scanRemoteXmlTag(std::string_view text, std::string& name, size_t limit, size_t& position, size_t& tagStart)
{
    for (;;) {
        const size_t open = text.find('<', position);
        if (open == std::string_view::npos)
            return kRemoteXmlEnd;
        const size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos)
            return kRemoteXmlEnd;
        position = close + 1;
        // Comments and declarations; a comment holding '>' ends there.
        if (open + 1 < close && text[open + 1] == '!')
            continue;
        std::string_view tag = text.substr(open + 1, close - open - 1);
        tagStart = open;
        int32_t kind = kRemoteXmlOpening;
        if (!tag.empty() && tag.front() == '?') {
            // A declaration counts as closing, since no end tag follows it. Its '?' stays in the
            // name, which is why the header is looked for as "?xml".
            kind = kRemoteXmlClosing;
        } else if (!tag.empty() && tag.front() == '/') {
            tag.remove_prefix(1);
            kind = kRemoteXmlClosing;
        } else if (!tag.empty() && tag.back() == '/') {
            // An element closed in its own tag is reported once, as closing, without an opening
            // before it.
            tag.remove_suffix(1);
            kind = kRemoteXmlClosing;
        }
        name = cut(tag, limit);
        return kind;
    }
}

// Returns 0 when found, else -1 with the value left as it was. Blanks may stand on both sides of
// the equals sign. In a tag holding entry ctrl="Pan 1" the name is found at 6 and the value is Pan
// 1.
int32_t getRemoteXmlAttribute(std::string_view tag, std::string_view attribute, std::string& value, size_t limit)
{
    if (attribute.empty())
        return -1;
    size_t at = tag.find(attribute);
    if (at == std::string_view::npos)
        return -1;
    at += attribute.size();
    while (at < tag.size() && isBlank(tag[at]))
        ++at;
    if (at >= tag.size() || tag[at] != '=')
        return -1;
    ++at;
    while (at < tag.size() && isBlank(tag[at]))
        ++at;
    if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\''))
        return -1;
    const char quote = tag[at++];
    // The value ends at the same kind of quote that opened it, so the other kind may stand inside.
    const size_t end = tag.find(quote, at);
    if (end == std::string_view::npos)
        return -1;
    value = cut(tag.substr(at, end - at), limit);
    return 0;
}

int32_t PUniXmlReader::next()
{
    // Kept before the scan moves on: the text of an element lies between the end of the previous
    // tag and the start of the new one.
    previousEnd_ = position_;
    return scanRemoteXmlTag(text_, name_, kRemoteXmlNameLimit, position_, tagStart_);
}

std::string PUniXmlReader::elementText() const
{
    // At the end of the text tagStart_ still belongs to the last tag, which lies before
    // previousEnd_, so there is no text to give. For "<chan>5</chan>" the two are 7 and 6 after
    // the closing tag, and the text is "5".
    if (tagStart_ < previousEnd_)
        return {};
    return remoteXmlToUtf8(text_.substr(previousEnd_, std::min(tagStart_ - previousEnd_, kRemoteXmlNameLimit)));
}

bool PUniXmlReader::attribute(std::string_view attribute, std::string& value) const
{
    std::string raw;
    if (getRemoteXmlAttribute(name_, attribute, raw, kRemoteXmlNameLimit) != 0)
        return false;
    value = remoteXmlToUtf8(raw);
    return true;
}

// Reads an optional sign and the digits after it and stops at the first other character; text
// without digits gives 0. The wide result lets a caller cast both "-1" and "4294967295" to the
// same 32-bit flags.
int64_t PUniXmlReader::number(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (isBlank(text[at]) || text[at] == '\r' || text[at] == '\n'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    int64_t value = 0;
    // Past ten digits the number no longer fits the widest field: stop growing it.
    for (int digits = 0; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        if (++digits <= 11)
            value = value * 10 + (text[at] - '0');
    return negative ? -value : value;
}

std::string remoteXmlFromUtf8(std::string_view utf8)
{
    // Character by character: one the code page lacks, or a broken sequence, becomes '?'.
    std::string bytes;
    size_t at = 0;
    char32_t c;
    while (at < utf8.size()) {
        const size_t start = at;
        if (!textcodec::nextUtf8(utf8, at, c)) {
            bytes += '?';
            // Goes on one byte after the start of the broken sequence, so the loop advances even
            // if the decoder did not, and whole characters after it survive.
            at = start + 1;
            continue;
        }
        if (!textcodec::encodeFromUtf8(utf8.substr(start, at - start), textcodec::kWindowsLatin1, bytes))
            bytes += '?';
    }
    return bytes;
}

std::string remoteXmlToUtf8(std::string_view bytes)
{
    std::string utf8;
    textcodec::decodeToUtf8(bytes, textcodec::kWindowsLatin1, utf8); // every byte decodes
    return utf8;
}

// --- Writers -------------------------------------------------------------------------------

void PUniRemoteControlEntry::writeXml(std::string& out) const
{
    // The 32-bit fields go out signed: flags of 0x80000000 are written as -2147483648, and the
    // reader's cast to uint32_t restores the same bits.
    line(out, "<ctrl>" + field("name", remoteXmlFromUtf8(name.text())) + field("stat", number(status)) +
                  field("chan", number(channel)) + field("addr", number(address)) +
                  field("max", number(int32_t(max))) + field("flags", number(int32_t(flags))) + "</ctrl>");
}

void PUniRemoteControlMap::writeXml(std::string& out) const
{
    line(out, "<ctrltable name=\"" + remoteXmlFromUtf8(name_.text()) + "\">");
    // Written in index order, so that reading them back in turn gives each control the same index.
    for (int32_t i = 0; i < getControlCount(); ++i)
        getControl(i)->writeXml(out);
    line(out, "</ctrltable>");
}

void PUniBankDescription::writeXml(std::string& out) const
{
    for (int32_t row = 0; row < getRowCount(); ++row) {
        PUniCmArray* list = getRow(row);
        // A control without entries leaves no trace in the file.
        if (!list || list->getCount() == 0)
            continue;
        CmStr control;
        // The control is written by name because readXml hands that name to addEntry to find the
        // row again.
        if (bank)
            bank->getControlName(row, control);
        else
            control = "---";
        line(out, "<entry ctrl=\"" + remoteXmlFromUtf8(control.text()) + "\">");
        for (int32_t i = 0; i < list->getCount(); ++i) {
            PUniDescription* entry = list->entryAt(i);
            if (!entry || entry->getKind() == PUniDescription::kKindEmpty)
                continue;
            std::string layer;
            // An entry on no layer gets no layer element at all; the reader then leaves its layer
            // at -1.
            if (const CmStr* name = bank && entry->layer >= 0 ? bank->getLayerName(entry->layer) : nullptr)
                layer = field("layer", remoteXmlFromUtf8(name->text()));
            if (auto* value = dynamic_cast<PUniRemoteBankValueEntry*>(entry)) {
                // The device goes out by name, as its index holds for this bank alone; the number
                // stands in when there is no name.
                const CmStr* device = bank ? bank->getDeviceName(value->device) : nullptr;
                line(out, "<value>" + layer +
                              field("device", device ? remoteXmlFromUtf8(device->text()) : number(value->device)) +
                              field("chan", number(value->channel)) + field("tag", number(value->tag)) +
                              field("flags", number(int32_t(value->flags))) + "</value>");
            } else if (auto* command = dynamic_cast<PUniRemoteBankCommandEntry*>(entry)) {
                line(out, "<command>" + layer + field("category", remoteXmlFromUtf8(command->category.text())) +
                              field("action", remoteXmlFromUtf8(command->action.text())) +
                              field("flags", number(int32_t(command->flags))) + "</command>");
            }
        }
        line(out, "</entry>");
    }
}

void PUniRemoteBank::writeXml(std::string& out) const
{
    line(out, "<bank name=\"" + remoteXmlFromUtf8(name_.text()) + "\">");
    description_->writeXml(out);
    line(out, "</bank>");
}

// --- Readers -------------------------------------------------------------------------------

bool PUniRemoteControlEntry::readXml(PUniXmlReader& reader)
{
    *this = PUniRemoteControlEntry();
    // The opening "ctrl" tag has already been consumed by the map. Fields are picked up at their
    // closing tags, when their text is complete. Unknown elements are passed over, and a field
    // that is absent keeps its default, such as status 176 or max 127.
    for (;;) {
        const int32_t kind = reader.next();
        if (kind == kRemoteXmlEnd)
            return false;
        if (kind != kRemoteXmlClosing)
            continue;
        if (reader.is("ctrl"))
            return true;
        const std::string text = reader.elementText();
        if (reader.is("name"))
            name = text.c_str();
        else if (reader.is("stat"))
            status = uint8_t(PUniXmlReader::number(text));
        else if (reader.is("chan"))
            channel = uint8_t(PUniXmlReader::number(text));
        else if (reader.is("addr"))
            address = uint16_t(PUniXmlReader::number(text));
        else if (reader.is("max"))
            max = uint32_t(PUniXmlReader::number(text));
        else if (reader.is("flags"))
            flags = uint32_t(PUniXmlReader::number(text));
    }
}

bool PUniRemoteControlMap::readXml(PUniXmlReader& reader)
{
    // The parameter mark goes back with the list; addControl raises it again if the new controls
    // call for it.
    controls_.removeAll();
    parameterControls_ = 0;
    for (;;) {
        const int32_t kind = reader.next();
        if (kind == kRemoteXmlEnd)
            return false;
        // The closing tags of controls are consumed by their own readXml, so the one met here must
        // be the table's; another means the table is malformed.
        if (kind == kRemoteXmlClosing)
            return reader.is("ctrltable");
        if (!reader.is("ctrl"))
            continue;
        auto* control = new PUniRemoteControlEntry;
        if (!control->readXml(reader)) {
            delete control;
            return false;
        }
        if (!addControl(control))
            delete control;
    }
}

namespace {

// The leading letters and digits of a tag name: what a skipped element's closing tag must
// repeat.
std::string elementWord(const std::string& name)
{
    // A tag holding group id="2" gives "group", which its closing tag repeats.
    size_t length = 0;
    while (length < name.size() && std::isalnum(static_cast<unsigned char>(name[length])))
        ++length;
    return name.substr(0, length);
}

} // namespace

// Walks the tags with a small state machine: between entries, inside an entry, inside a value or a
// command. The fields of a value or command gather in local variables, and its closing tag makes
// the entry from them. True is returned at the bank's closing tag; the end of the text or a
// closing tag out of place gives false, with the entries added so far left in the bank for the
// caller to drop.
bool PUniBankDescription::readXml(PUniXmlReader& reader)
{
    enum State { kInBank, kInEntry, kInEntryWithoutControl, kInValue, kInCommand } state = kInBank;
    std::string skipping; // the element being skipped, empty when none
    std::string control, layer, device, category, action;
    int32_t channel = 0, tag = 0;
    uint32_t valueFlags = 0, commandFlags = 0;
    for (;;) {
        const int32_t kind = reader.next();
        if (kind == kRemoteXmlEnd)
            return false;
        const bool opening = kind == kRemoteXmlOpening;
        // Nothing inside an unknown element is looked at, so its children cannot be mistaken for
        // entries. The first closing tag with the same word ends the skipping.
        if (!skipping.empty()) {
            if (!opening && elementWord(reader.name()) == skipping)
                skipping.clear();
            continue;
        }
        switch (state) {
        case kInBank:
            if (opening) {
                // An entry that names no control has nowhere to go: its content is passed over up
                // to its closing tag, and the bank is still read to the end.
                if (reader.is("entry"))
                    state = reader.attribute("ctrl", control) ? kInEntry : kInEntryWithoutControl;
                else
                    skipping = elementWord(reader.name());
                break;
            }
            if (reader.is("bank")) {
                // Sent after the last entry is in place; a bank that breaks off returns before
                // this point.
                if (bank)
                    bank->changed(1);
                return true;
            }
            return false;
        case kInEntry:
            if (opening) {
                if (reader.is("value"))
                    state = kInValue;
                else if (reader.is("command"))
                    state = kInCommand;
                else
                    skipping = elementWord(reader.name());
                break;
            }
            if (reader.is("entry")) {
                state = kInBank;
                break;
            }
            return false;
        case kInEntryWithoutControl:
            if (!opening && reader.is("entry"))
                state = kInBank;
            break;
        case kInValue:
        case kInCommand: {
            // A field is taken at its closing tag, since at the opening one its text has not been
            // passed yet.
            if (opening)
                break;
            const std::string text = reader.elementText();
            if (reader.is("layer")) {
                layer = text;
            } else if (state == kInValue && reader.is("device")) {
                device = text;
            } else if (state == kInValue && reader.is("chan")) {
                channel = int32_t(PUniXmlReader::number(text));
            } else if (state == kInValue && reader.is("tag")) {
                tag = int32_t(PUniXmlReader::number(text));
            } else if (reader.is("flags")) {
                (state == kInValue ? valueFlags : commandFlags) = uint32_t(PUniXmlReader::number(text));
            } else if (state == kInCommand && reader.is("category")) {
                category = text;
            } else if (state == kInCommand && reader.is("action")) {
                action = text;
            } else if ((state == kInValue && reader.is("value")) || (state == kInCommand && reader.is("command"))) {
                int32_t layerIndex = -1;
                if (!layer.empty() && bank) {
                    bank->addLayer(layer.c_str());
                    // The index comes from the search and not from the result of addLayer, as an
                    // earlier entry may have brought the layer already.
                    layerIndex = bank->findLayer(layer.c_str());
                }
                PUniDescription* entry;
                if (state == kInValue) {
                    // Looked up before it is added, so entries naming the same device share one
                    // index.
                    int32_t deviceIndex = bank ? bank->findDevice(device.c_str()) : -1;
                    if (deviceIndex < 0 && bank) {
                        bank->addDevice(device.c_str());
                        deviceIndex = bank->findDevice(device.c_str());
                    }
                    entry = new PUniRemoteBankValueEntry(layerIndex, tag, channel, deviceIndex, valueFlags);
                } else {
                    entry = new PUniRemoteBankCommandEntry(layerIndex, category.c_str(), action.c_str(), commandFlags);
                }
                // The bank owns the entry once it accepts it. A refused one is freed here, and
                // reading goes on with the next.
                if (!bank || !bank->addEntry(control.c_str(), entry))
                    delete entry;
                // The writer leaves the layer out when there is none, so a kept name would pass to
                // the next entry. The other fields are written for each entry of their kind and
                // get overwritten.
                layer.clear();
                state = kInEntry;
            }
            break;
        }
        }
    }
}

// Adds to whatever the bank already holds; readDescriptionText calls it on a bank it has just
// made.
bool PUniRemoteBank::readXml(PUniXmlReader& reader) { return description_->readXml(reader); }

// --- The whole file ------------------------------------------------------------------------

std::string PUniRemote::describe() const
{
    std::string out;
    line(out, kHeader);
    line(out, "<remotedescription version=\"1.0\">");
    // The table comes before the banks because the reader passes over a bank met while it has no
    // map.
    if (controlMap_)
        controlMap_->writeXml(out);
    for (int32_t i = 0; i < banks_.getCount(); ++i)
        banks_.at(i)->writeXml(out);
    line(out, "</remotedescription>");
    return out;
}

namespace {

bool writeWholeFile(const FNPath& path, const void* bytes, int64_t size)
{
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    FNPath target(path);
    FStream* stream = files.createFile(&target, 0);
    if (!stream)
        return false;
    const bool written = stream->write(bytes, size) == size;
    // Closed even after a short write, so the stream is not left open. Both results count: the
    // file is good when all bytes were taken and the close succeeded too.
    const bool closed = files.closeFile(stream);
    return written && closed;
}

// The file's bytes, refused past the description's size limit.
bool readBoundedFile(const FNPath& path, std::string& bytes, std::string* why)
{
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    FNPath source(path);
    int32_t error = 0;
    CmStr errorText;
    FStream* stream = files.openFile(&source, 0, &error, &errorText);
    if (!stream) {
        if (why)
            *why = std::string("cannot open the file: ") + errorText.text();
        return false;
    }
    char block[8192];
    bool tooLarge = false;
    for (;;) {
        const int64_t got = stream->read(block, sizeof block);
        if (got <= 0)
            break;
        // Tested before the block is appended, so the text in memory stays within the limit; a
        // file of just the limit still passes.
        if (int64_t(bytes.size()) + got > kMaxRemoteDescriptionBytes) {
            tooLarge = true;
            break;
        }
        bytes.append(block, size_t(got));
    }
    files.closeFile(stream);
    if (tooLarge && why)
        *why = "the file is larger than 4 MB";
    return !tooLarge;
}

} // namespace

bool PUniRemote::writeDescription(const FNPath& path)
{
    const std::string text = describe();
    if (!writeWholeFile(path, text.data(), int64_t(text.size())))
        return false;
    // Remembered after a complete write, so a failed save leaves the earlier path in place.
    descriptionPath_ = path;
    return true;
}

// The control table, the number of banks as an int32, then the banks in order; readArchiveForm
// reads the same sequence. An empty string means failure, which cannot be confused with a result,
// since a written form holds at least the count.
std::string PUniRemote::archiveForm() const
{
    FMemoryStream stream;
    FBinaryArchive archive(&stream, true);
    bool written = controlMap_ && controlMap_->write(archive) && stream.writeInt32(banks_.getCount());
    for (int32_t i = 0; written && i < banks_.getCount(); ++i)
        written = banks_.at(i)->write(archive);
    return written ? std::string(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize())) : std::string();
}

// Leaves descriptionPath_ alone, unlike writeDescription: that path stands for the XML form.
bool PUniRemote::writeArchiveDescription(const FNPath& path)
{
    const std::string bytes = archiveForm();
    return !bytes.empty() && writeWholeFile(path, bytes.data(), int64_t(bytes.size()));
}

bool PUniRemote::readArchiveDescription(const FNPath& path, std::string* why)
{
    std::string bytes;
    return readBoundedFile(path, bytes, why) && readArchiveForm(bytes, why);
}

bool PUniRemote::readArchiveForm(std::string_view bytes, std::string* why)
{
    auto fail = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Checked here as well, because the bytes need not have come through readBoundedFile.
    if (int64_t(bytes.size()) > kMaxRemoteDescriptionBytes)
        return fail("the file is larger than 4 MB");
    // The cast is there for the stream's constructor; the archive on it is opened for reading, so
    // the caller's bytes are not written to.
    FMemoryStream stream(const_cast<char*>(bytes.data()), int64_t(bytes.size()));
    FBinaryArchive archive(&stream, false);
    auto* map = new PUniRemoteControlMap;
    ValueArray<PUniRemoteBank*> banks(8, 8);
    // Releases the banks before the map they were made on, then reports the reason.
    auto discard = [&](const char* reason) {
        for (int32_t i = 0; i < banks.getCount(); ++i)
            banks.at(i)->release();
        map->release();
        return fail(reason);
    };
    int32_t count = 0;
    if (!map->read(archive) || !stream.readInt32(count))
        return discard("the control table is incomplete");
    if (count < 1)
        return discard("the description holds no bank");
    for (int32_t i = 0; i < count; ++i) {
        auto* bank = new PUniRemoteBank(map, nullptr);
        // Listed before it is read, so that discard releases a half-read bank along with the
        // others.
        banks.add(bank);
        if (!bank->read(archive))
            return discard("a bank is incomplete");
    }
    // Bytes left over mean the data is not what the counts claimed, even though each part could be
    // read.
    if (stream.tell() != int64_t(bytes.size()))
        return discard("the file goes on after the last bank");
    // The map and the banks pass to the remote here, so nothing is released after this call.
    replaceDescription(map, banks);
    return true;
}

bool PUniRemote::readDescription(const FNPath& path, std::string* why)
{
    std::string text;
    if (!readBoundedFile(path, text, why) || !readDescriptionText(text, why))
        return false;
    descriptionPath_ = path;
    return true;
}

bool PUniRemote::readDescriptionText(std::string_view text, std::string* why)
{
    auto fail = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (int64_t(text.size()) > kMaxRemoteDescriptionBytes)
        return fail("the file is larger than 4 MB");
    PUniXmlReader reader(text);
    std::string value;
    // The header arrives as a closing tag, as the scanner reports declarations that way.
    if (reader.next() != kRemoteXmlClosing || !reader.is("?xml") || !reader.attribute("version", value) ||
        value != "1.0" || !reader.attribute("encoding", value) || value != "windows-1252")
        return fail("the file does not start with the XML header of a remote description");

    PUniRemoteControlMap* map = nullptr;
    ValueArray<PUniRemoteBank*> banks(8, 8);
    auto discard = [&] {
        for (int32_t i = 0; i < banks.getCount(); ++i)
            banks.at(i)->release();
        if (map)
            map->release();
    };
    bool inRoot = false;
    bool complete = false;
    while (!complete) {
        const int32_t kind = reader.next();
        if (kind == kRemoteXmlEnd)
            break;
        if (!inRoot) {
            if (kind == kRemoteXmlOpening && reader.is("remotedescription")) {
                // A root element without a version is accepted; one that states another version is
                // refused.
                if (reader.attribute("version", value) && value != "1.0") {
                    discard();
                    return fail("the description's version is not 1.0");
                }
                inRoot = true;
            }
            continue;
        }
        if (kind == kRemoteXmlClosing) {
            // Closing tags of unknown elements are passed over here; the root's own ends the loop.
            complete = reader.is("remotedescription");
            continue;
        }
        std::string name;
        if (reader.is("ctrltable") && reader.attribute("name", name)) {
            // A remote has one control table; banks made on two could not share it.
            if (map) {
                discard();
                return fail("the description holds more than one control table");
            }
            // Stored before it is read, so that discard releases it if the table breaks off.
            map = new PUniRemoteControlMap(name.c_str());
            if (!map->readXml(reader)) {
                discard();
                return fail("a control table is incomplete");
            }
        } else if (map && reader.is("bank") && reader.attribute("name", name)) {
            // A bank needs the map at once, because its entries look their controls up by name
            // while they are read.
            auto* bank = new PUniRemoteBank(map, name.c_str());
            if (!bank->readXml(reader)) {
                // Not in the list yet, so discard would miss it.
                bank->release();
                discard();
                return fail("a bank is incomplete");
            }
            banks.add(bank);
        }
    }
    // A bank is made only when there is a map, so at least one bank here also means that the map
    // is not null below.
    if (!complete || banks.getCount() == 0) {
        discard();
        return fail(complete ? "the description holds no bank" : "the description does not end");
    }
    replaceDescription(map, banks);
    return true;
}

} // namespace lumetra
