/*
 * Plays eight stored pairs of controller number and value as MIDI controller events. Edits,
 * locates, the "Send Settings" message and automation all end in sendRow, which builds the event
 * and sends it through the effect's output. A small transport client turns locates into calls on
 * the effect, so it is registered in the constructor and removed in the destructor. One local id
 * space ties values, numbers and channel together: 0 to 7 are values, 8 to 15 their controller
 * numbers and 16 the channel.
 */
#include "midi/effects/GenericCCPlug.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/text/CmStr.h"
#include "midi/effects/PMidiEffect.h"
#include "model/playback/PParamEvent.h"
#include "transport/TGTransport.h"

#include <cstring>

namespace lumetra {

// Holds a plain reference to the effect, so it must leave the transport before the effect's
// members go. Only a locate does work here; start and stop just answer true.
class GenericCCPlug::Client final : public TTransportClient {
public:
    explicit Client(GenericCCPlug& effect) : effect_(effect) {}
    bool start() override { return true; }
    bool stop() override { return true; }
    bool locate(const TTime&) override { return effect_.onLocate(); }
    void setLocators(const TTime&, const TTime&) override {}

private:
    GenericCCPlug& effect_;
};

namespace {

// "generic0".."generic11" and "number0".."number11": the row, or -1.
int32_t rowOfName(const char* name, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (std::strncmp(name, prefix, length) != 0)
        return -1;
    const char* digits = name + length;
    // Takes one digit, or two when the first is 1, so "generic01" and a bare "generic" are refused
    // before any number is built.
    if (!*digits || (digits[1] && (digits[0] != '1' || digits[2])))
        return -1;
    int32_t row = 0;
    for (const char* c = digits; *c; ++c) {
        if (*c < '0' || *c > '9')
            return -1;
        row = row * 10 + (*c - '0');
    }
    // Two digits can still reach 19, so "generic12" is turned down here.
    return row <= 11 ? row : -1;
}

} // namespace

GenericCCPlug::GenericCCPlug() : PMidiEffectBase(kComponent, nullptr, 0, true, false)
{
    for (int32_t row = 0; row < kRows; ++row) {
        values_[size_t(row)].setValue(kOff);
        values_[size_t(row)].setTag(row);
        // Rows start on controllers 0 to 7, and the tag is the row plus 8: row 2 has value tag 2
        // and number tag 10.
        numbers_[size_t(row)].setValue(row);
        numbers_[size_t(row)].setTag(kFirstNumberId + row);
        // Only the values are registered, in row order, because setParameterFromEvent uses the
        // registered position directly as the row.
        addParameter(row);
    }
    channel_.setTag(kChannelId);
    PMidiEvent::reserveBlocks(PMidiEvent::kPoolReserveCapacity);
    client_ = std::make_unique<Client>(*this);
    // Comes last, since a locate can call into the effect as soon as the client is known and then
    // needs the rows and the event reserve set up.
    PMidiEffectClock::transport().addClient(client_.get());
}

GenericCCPlug::~GenericCCPlug()
{
    // The transport was given a raw pointer, so it has to drop it before client_ is destroyed.
    PMidiEffectClock::transport().removeClient(client_.get());
    closeBuiltinEditors(*this);
}

void GenericCCPlug::sendRow(int32_t row, int32_t value, double time)
{
    // The off test must come before the mask below: -1 & 0x7F is 127, so an off row would
    // otherwise send full value.
    if (value == kOff || !getEffectOutput()->isConnected())
        return;
    // Status 0xB0 is a control change with the channel in the low four bits; channel 2 gives 0xB2.
    // This event lives on the stack and serves only as the pattern for the pooled copy that is
    // sent.
    PMidiEvent source(uint8_t(0xB0 | (getMidiChannel() & 0x0F)), uint8_t(numbers_[size_t(row)].getValue() & 0xFF),
                      uint8_t(value & 0x7F));
    source.setTime(time);
    sendOwn(*this, makeAddedEvent(source));
}

// The position is ignored: each row goes out with time -1.0, the same time an edit uses. Off rows
// are skipped in sendRow.
void GenericCCPlug::sendSettings(double)
{
    for (int32_t row = 0; row < kRows; ++row)
        sendRow(row, values_[size_t(row)].getValue(), -1.0);
}

bool GenericCCPlug::onLocate()
{
    UValue* reading = getReadEnableValue();
    // An effect without a read switch counts as not reading, so its rows are sent. The answer to
    // the transport is true either way.
    if ((reading && reading->getValue() != 0) || isBypassed())
        return true;
    sendSettings(0.0);
    return true;
}

bool GenericCCPlug::handleMessage(FMessage* message)
{
    if (message && message->is("Send Settings") && !isBypassed())
        sendSettings(double(message->getInt("SongPosition")));
    // The base sees the message in both cases, also after the rows were sent.
    return PMidiEffectBase::handleMessage(message);
}

UValue* GenericCCPlug::queryParameterKind5(int32_t tag)
{
    const int32_t id = localIdForTag(tag);
    if (id == kChannelId)
        return &channel_;
    UValue* value = nullptr;
    if (id >= 0 && id < kRows)
        value = &values_[size_t(id)];
    else if (id >= kFirstNumberId && id < kFirstNumberId + kRows)
        value = &numbers_[size_t(id - kFirstNumberId)];
    // Owner and tag are set at each lookup, so that changes to the value are reported to this
    // effect under the local id that update later reads.
    if (value) {
        value->setWantsEditBrackets(true);
        value->setOwner(this, id);
    }
    return value;
}

UValue* GenericCCPlug::getParameterTag(const char* name)
{
    if (!name)
        return PMidiEffectBase::getParameterTag(name);
    if (const int32_t row = rowOfName(name, "generic"); row >= 0)
        // Past the eight rows the names lead to the first rows' controller numbers.
        return queryParameterKind5(row < kRows ? row : kFirstNumberId + row - kRows);
    // "number0" to "number7" give the controller numbers and "number8" the channel, while
    // "number9" to "number11" give null without asking the base.
    if (const int32_t row = rowOfName(name, "number"); row >= 0)
        return row < kRows ? queryParameterKind5(kFirstNumberId + row) : row == kRows ? &channel_ : nullptr;
    if (std::strcmp(name, "channel") == 0)
        return &channel_;
    return PMidiEffectBase::getParameterTag(name);
}

// Names a row by its controller number's text followed by the slot's name, so the name changes
// with the number. Ids of numbers and the channel have no name and answer false.
bool GenericCCPlug::nameOf(int32_t tag, CmStr& text) const
{
    const int32_t id = localIdForTag(tag);
    if (id < 0 || id >= kRows)
        return false;
    numbers_[size_t(id)].getString(text);
    appendSlotName(text);
    return true;
}

bool GenericCCPlug::effectWantsEditBrackets(int32_t tag) const
{
    const int32_t id = localIdForTag(tag);
    return id >= 0 && id < kRows;
}

void GenericCCPlug::update(CmObject* sender, int32_t hint)
{
    auto* value = sender && sender->isA("UValue") ? static_cast<UValue*>(sender) : nullptr;
    // Null senders, other objects and the automation switches are the base's business and must not
    // send a row.
    if (!value || value == getReadEnableValue() || value == getWriteEnableValue()) {
        PMidiEffectBase::update(sender, hint);
        return;
    }
    // Stops a change raised while another is being handled from sending again. Each way out has to
    // undo its own increment, or later edits would stay blocked.
    if (reentered_.fetch_add(1) != 0) {
        reentered_.fetch_sub(1);
        return;
    }
    // A changed number sends its row's current value under the new number: id 10 is row 2. An id
    // outside both ranges, such as the channel's, sends row 0.
    const int32_t id = localIdForTag(value->getTag());
    const int32_t row = id >= 0 && id < kRows                               ? id
                        : id >= kFirstNumberId && id < kFirstNumberId + kRows ? id - kFirstNumberId
                                                                            : 0;
    sendRow(row, values_[size_t(row)].getValue(), -1.0);
    PMidiEffectBase::update(sender, hint);
    reentered_.fetch_sub(1);
}

bool GenericCCPlug::setParameterFromEvent(const PParamEvent& event)
{
    const int32_t position = automationPosition(*this, event.getTag());
    if (position < 0 || position >= kRows)
        return false;
    const PProgramValue& shown = values_[size_t(position)];
    // The shown row stays: automation plays the row without editing it.
    sendRow(position, mapNormalized(event.getValue(), shown.getMin(), shown.getMax()), event.getTime());
    return true;
}

UView* GenericCCPlug::openEditor(int32_t mode, const char* title)
{
    return openBuiltinEditor(*this, kComponent, "CCPanelWindow", "CCPanelView", mode, title);
}

// Stores the base's record, the row count and then a value and number pair per row; read depends
// on exactly this order.
bool GenericCCPlug::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!PMidiEffectBase::write(archive) || !stream || !stream->writeInt32(kRows))
        return false;
    for (int32_t row = 0; row < kRows; ++row)
        if (!stream->writeInt32(values_[size_t(row)].getValue()) || !stream->writeInt32(numbers_[size_t(row)].getValue()))
            return false;
    return true;
}

bool GenericCCPlug::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    // The count is checked before the loop so that a damaged one cannot drive it. The base's part
    // has to be read first, as it was written first.
    if (!PMidiEffectBase::read(archive) || !stream || !stream->readInt32(count) || count < 0 ||
        count > kMaximumStoredRows)
        return false;
    // With fewer than eight stored rows, the remaining ones keep what they had.
    for (int32_t stored = 0; stored < count; ++stored) {
        int32_t value = 0;
        int32_t number = 0;
        if (!stream->readInt32(value) || !stream->readInt32(number))
            return false;
        // Rows past the eight go into the last one; each value is clamped to its range.
        const size_t row = size_t(stored < kRows ? stored : kRows - 1);
        values_[row].setValue(value);
        numbers_[row].setValue(number);
    }
    return true;
}

} // namespace lumetra
