/*
 * Maps menu rows to ports by asking the studio for the candidates and sorting them into groups,
 * each led by a separator row. The chosen row is kept in value_. A choice goes through setValue,
 * which announces it; the users then connect the port, and the port's notice comes back through
 * update to synchronize, which finds the row again without a new announcement. Row lists are
 * rebuilt on demand, while the maximum is kept in one cache shared by all port values.
 */
#include "devices/ui/PPortValue.h"

#include <algorithm>
#include <cstring>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PPort.h"
#include "devices/core/PStudio.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/UValueProxy.h"

namespace lumetra {

namespace {

UTranslatedString kNotConnected{"Not Connected"};

// The last maximum, for the port and filter it was counted for at that candidate total.
struct MaxCache {
    bool valid = false;
    int32_t total = 0;
    const PPort* port = nullptr;
    int32_t filter = 0;
    int32_t result = 0;
};
// The port pointer is only compared, never followed. An entry counts only while total, port and
// filter all match.
MaxCache gMaxCache;

// The groups the maximum counts.
constexpr int32_t kMaxGroups[5] = {2, 4, 16, 32, 1};

} // namespace

PPortValue::PPortValue() : UIntValue(0, 1) {}

PPortValue::PPortValue(PPort* port, const char* eventClass, int32_t filter)
    : UIntValue(0, 1), eventClass_(eventClass ? eventClass : ""), filter_(filter)
{
    attach(port);
    if (PStudio* studio = PStudio::getStudio())
        studio->addPortValue(this);
    // The sender equals port_ even when both are null, so this always gets through to synchronize;
    // the hint is looked at only for notices from the studio.
    update(port, 1);
}

PPortValue::~PPortValue()
{
    detach();
    if (PStudio* studio = PStudio::getStudio())
        studio->removePortValue(this);
}

// Overwrites port_ without releasing it, so a port held before must have gone through detach.
void PPortValue::attach(PPort* port)
{
    port_ = port;
    if (port_) {
        port_->retain();
        port_->addDependent(this);
    }
}

void PPortValue::detach()
{
    if (!port_)
        return;
    port_->removeDependent(this);
    // The cache is dropped before the release, since a later port could be created at the same
    // address and match the old entry.
    if (gMaxCache.port == port_)
        gMaxCache.valid = false;
    port_->release();
    port_ = nullptr;
}

void PPortValue::setPort(PPort* port)
{
    if (port == port_)
        return;
    if (port)
        port->retain(); // the old port may hold the new one
    detach();
    attach(port);
    if (port)
        port->release();
    update(port, 1);
}

// Candidates have the opposite direction: an output picks among inputs and an input among outputs.
// Without a port, inputs are listed.
bool PPortValue::wantsInputs() const { return !port_ || !port_->isInput(); }

void PPortValue::clearMaxCache() { gMaxCache.valid = false; }

// Adds one separator row to the ports for each counted group that is present. The filter ~group
// leaves out every other kind, so a zero count means the group is empty. With 7 ports, one group
// filtered out and one empty, the result is 7 + 5 - 2 = 10.
int32_t PPortValue::computeMax() const
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return 0;
    const bool wantInput = wantsInputs();
    const int32_t total = studio->countPorts(wantInput, eventClass_.text(), filter_);
    int32_t absent = 0;
    for (int32_t group : kMaxGroups)
        if ((filter_ & group) || studio->countPorts(wantInput, eventClass_.text(), ~group) == 0)
            ++absent;
    return total + 5 - absent;
}

int32_t PPortValue::getMax() const
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return 0;
    const int32_t total = studio->countPorts(wantsInputs(), eventClass_.text(), filter_);
    if (gMaxCache.valid && gMaxCache.total == total && gMaxCache.port == port_ && gMaxCache.filter == filter_)
        return gMaxCache.result;
    const int32_t result = computeMax();
    gMaxCache = {true, total, port_, filter_, result};
    return result;
}

// Row 0 is "Not Connected", and separators also carry index 0. Suppose candidate 1 is in group 4,
// candidate 2 in group 16 and no other group has ports: group 16 comes first, so the rows are 0,
// 0, 2, 0, 1.
void PPortValue::buildRows(std::vector<PPort*>& candidates, std::vector<int32_t>& rows) const
{
    candidates.clear();
    rows.assign(1, 0);
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return;
    const bool wantInput = wantsInputs();
    studio->collectPorts(wantInput, eventClass_.text(), filter_, candidates);
    const int32_t max = getMax();
    // Bounded by the list size too, because the maximum also counts separators and would run past
    // the candidates.
    const int32_t last = std::min<int32_t>(max, int32_t(candidates.size()));
    for (int32_t group : kGroupOrder) {
        const bool shown = !(filter_ & group) && studio->countPorts(wantInput, eventClass_.text(), ~group) > 0;
        if (shown)
            rows.push_back(0);
        // A port that the filter bit alone would exclude belongs to that group.
        for (int32_t i = 1; i <= last; ++i)
            if (studio->isPortExcluded(candidates[size_t(i - 1)], group))
                rows.push_back(i);
    }
}

// With the rows 0, 0, 2, 0, 1, row 4 gives candidate 1, row 3 gives 0, row 5 gives -1, and the
// reverse question -2 gives row 2. The negation is done in 64 bits so that the lowest int32_t does
// not overflow.
int32_t PPortValue::getPortIndex(int32_t row) const
{
    if (row == 0)
        return 0;
    std::vector<PPort*> candidates;
    std::vector<int32_t> rows;
    buildRows(candidates, rows);
    if (row > 0)
        return row < int32_t(rows.size()) ? rows[size_t(row)] : -1;
    // The reverse question: the first row that shows candidate k.
    const int64_t k = -int64_t(row);
    for (size_t r = 1; r < rows.size(); ++r)
        if (rows[r] == k)
            return int32_t(r);
    return -1;
}

// Asks with the same direction, class and filter as buildRows, because the index has a meaning
// only within that selection.
PPort* PPortValue::candidateOfRow(int32_t row) const
{
    PStudio* studio = PStudio::getStudio();
    const int32_t index = getPortIndex(row);
    return studio && index > 0 ? studio->getPort(index, wantsInputs(), eventClass_.text(), filter_) : nullptr;
}

PPort* PPortValue::getSelectedPort() const
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return nullptr;
    if (value_ == -1)
        return studio->findConnectedPort(port_);
    return candidateOfRow(value_);
}

void PPortValue::setValue(int32_t value)
{
    if (flags_ & kMuted) {
        value_ = value;
        return;
    }
    const int32_t max = getMax();
    // With a maximum of 4, 9 becomes 4 and -1 becomes 0, so the state "connected to an unlisted
    // port" cannot be chosen from outside while notices are on.
    value = value < 0 ? 0 : (value > max ? max : value);
    if (value == value_)
        return;
    value_ = value;
    changed(kHintChanged);
}

void getPortRowText(const PPort* port, CmStr& text)
{
    text = port->getPortName();
    if (!port->isA("PMidiInput") || !port->getOwner() || !port->getOwner()->isA("PMidiParameterDevice"))
        return;
    const PDevice* device = port->getOwner();
    // Input and output are paired by equal index. An input "Arp 1" whose output is connected to
    // "Piano" reads "Arp 1 (Piano)"; if no output has the index, the plain name stays.
    const int32_t pair = static_cast<const PMidiInput*>(port)->getInputIndex();
    for (int32_t i = 0; i < device->getNumOutputs(); ++i) {
        PPort* output = device->getOutput(i);
        if (!output || !output->isA("PParamDeviceOutput") ||
            static_cast<const PParamDeviceOutput*>(output)->getIndex() != pair)
            continue;
        PPort* partner = output->isConnected() > 0 ? output->getConnection(0) : nullptr;
        text += " (";
        if (partner)
            text += partner->getPortName();
        else
            text += kNotConnected.getText();
        text += ")";
        return;
    }
}

void PPortValue::getString(CmStr& text) const
{
    if ((flags_ & kMuted) && value_ >= 0) {
        if (value_ == 0) {
            text = kNotConnected.getText();
            return;
        }
        // A row without a candidate reads as a separator, which is the text step looks for.
        if (PPort* port = candidateOfRow(value_))
            getPortRowText(port, text);
        else
            text = kSeparator;
        return;
    }
    PStudio* studio = PStudio::getStudio();
    PPort* connected = studio ? studio->findConnectedPort(port_) : nullptr;
    if (connected)
        text = connected->getPortName();
    else
        text = kNotConnected.getText();
}

// Notices are off during the search so that getString answers for the row in value_ and not for
// the real connection. With rows 0, 0, 2, 0, 1, a step up from row 2 passes the separator at 3 and
// lands on 4; a step down passes 1 and lands on 0.
void PPortValue::step(int32_t direction)
{
    setNotifying(false);
    const int32_t bound = direction > 0 ? getMax() : 0;
    int32_t row = value_;
    bool found = false;
    CmStr text;
    while (direction > 0 ? row < bound : row > bound) {
        row += direction;
        value_ = row;
        getString(text);
        if (std::strcmp(text.text(), kSeparator) != 0) {
            found = true;
            break;
        }
    }
    if (found) {
        // Stored apart from the row first, so that the change is always announced.
        value_ = -1;
        // Must come before changeValue, since a muted setValue only stores the row and announces
        // nothing.
        setNotifying(true);
        changeValue(row);
        return;
    }
    setNotifying(true);
}

void PPortValue::decrement() { step(-1); }
void PPortValue::increment() { step(1); }

void PPortValue::synchronize()
{
    PStudio* studio = PStudio::getStudio();
    PPort* connected = studio ? studio->findConnectedPort(port_) : nullptr;
    if (!connected) {
        value_ = 0;
        return;
    }
    // Such a port has no row, so -1 sends getSelectedPort to the studio for the real connection.
    if (connected->getFlags() & PPort::kUnlisted) {
        value_ = -1;
        return;
    }
    std::vector<PPort*> candidates;
    std::vector<int32_t> rows;
    buildRows(candidates, rows);
    const int32_t max = getMax();
    for (int32_t row = 1; row <= max; ++row) {
        value_ = row;
        // The maximum may exceed the rows built, so the position is checked before it is read.
        const int32_t index = row < int32_t(rows.size()) ? rows[size_t(row)] : -1;
        if (index > 0 && candidates[size_t(index - 1)] == connected)
            return;
    }
    value_ = max;
}

void PPortValue::update(CmObject* sender, int32_t hint)
{
    PStudio* studio = PStudio::getStudio();
    const bool fromStudio = studio && sender == studio;
    if (!fromStudio && sender != port_)
        return;
    // A port change at an equal total would leave the shared maximum stale.
    if (fromStudio && hint == PStudio::kHintPortsChanged)
        clearMaxCache();
    synchronize();
}

bool portMenuMouseDown(UValue* value, const std::function<bool()>& optionMenuMouseDown)
{
    // A proxy's target may be null, which the next test catches.
    if (value && value->isA("UValueProxy"))
        value = static_cast<UValueProxy*>(value)->getTarget();
    PPortValue* portValue = value && value->isA("PPortValue") ? static_cast<PPortValue*>(value) : nullptr;
    if (portValue)
        portValue->synchronize();
    const bool answer = optionMenuMouseDown ? optionMenuMouseDown() : false;
    if (portValue)
        portValue->synchronize();
    return answer;
}

void registerPortValueClasses()
{
    registerClass<PPortValue>(UIntValue::classRecord(), &createDefaultInstance<PPortValue>);
}

} // namespace lumetra
