// The preset's stored form and preset data, the script readers and the token factories they
// use, the current preset, the default preset and the filter made from a set of events.
#include "midi/logical/LogicalPreset.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/text/UTranslator.h"
#include "midi/data/MMidiEvent.h"
#include "model/MEvent.h"
#include "foundation/presets/FPresetPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FFileType.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/Alerts.h"
#include "ui/controls/UValue.h"

#include <cstring>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// The six characters C's isspace accepts in the "C" locale, listed so that neither the locale nor
// a negative char value matters.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A script read word by word; positions are byte offsets into the text.
class Words {
public:
    // The text is borrowed and must outlive this object. It must not be null, so both parsers
    // return on a null script before they build one.
    explicit Words(const char* text) : text_(text), length_(std::strlen(text)) {}

    size_t skipBlanks(size_t at) const
    {
        while (at < length_ && isBlank(text_[at]))
            ++at;
        return at;
    }
    // From a blank position this returns the same position, so word() there is an empty string.
    size_t endOf(size_t at) const
    {
        while (at < length_ && !isBlank(text_[at]))
            ++at;
        return at;
    }
    bool atEnd(size_t at) const { return at >= length_; }
    std::string word(size_t at) const { return std::string(text_ + at, endOf(at) - at); }
    // The start of the word after the one at `at`; the text's length when there is none.
    size_t next(size_t at) const { return skipBlanks(endOf(at)); }
    // The whole rest of the script, not just one word: the operand parsers take as much of it as
    // they need.
    const char* from(size_t at) const { return text_ + at; }

private:
    const char* text_;
    size_t length_;
};

// A word shorter than the keyword never matches, because compare then takes only the characters
// there are. An empty keyword is refused, since it would match every word.
bool beginsWith(const std::string& word, const char* keyword)
{
    const size_t n = std::strlen(keyword);
    return n > 0 && word.compare(0, n, keyword) == 0;
}

// The row of the first keyword the word begins with.
const LeTableRow* findPrefix(const LeTable& table, const std::string& word)
{
    // Table order decides when several keywords fit. Only the start is compared and case counts,
    // so "Types" still finds "Type" while "type" finds nothing.
    for (int32_t i = 0; i < table.count; ++i)
        if (table.rows[i].keyword && beginsWith(word, table.rows[i].keyword))
            return &table.rows[i];
    return nullptr;
}

// A word that is neither target nor logic keeps code -1 with both flags false. At most one flag is
// set.
struct Head {
    int32_t code = -1;
    bool isTarget = false;
    bool isLogic = false;
};

// Targets are tried before logic words. "Channel" gives 4005 as a target, "(" gives 101 as logic,
// and "144" gives neither, which is how nextToken tells operands from the start of a new token.
Head classify(const std::string& word)
{
    Head head;
    if (const LeTableRow* target = findPrefix(leTargetTable(), word)) {
        head.code = target->code;
        head.isTarget = true;
    } else if (const LeTableRow* logic = findPrefix(leLogicTable(), word)) {
        head.code = logic->code;
        head.isLogic = true;
    }
    return head;
}

// Unlike classify this needs the whole word. A prefix match would take ">=" for ">", whose row
// comes first, and give 202 instead of 203. A word not in the table gives -1.
int32_t codeOf(const LeTable& table, const std::string& word)
{
    const LeTableRow* row = leFindKeyword(table, word.c_str());
    return row ? row->code : -1;
}

// From the word at `at`, the next word that is a target or logic word.
size_t nextToken(const Words& words, size_t at)
{
    for (size_t i = words.next(at); !words.atEnd(i); i = words.next(i)) {
        const Head head = classify(words.word(i));
        if (head.isTarget || head.isLogic)
            return i;
    }
    // SIZE_MAX is the end mark that stops the loops of both parsers; no offset into a text reaches
    // it.
    return SIZE_MAX;
}

void showScriptError(const char* message)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = tr(message);
    request.buttons.emplace_back(tr("OK"));
    dialogs::alertBackend().run(request);
}

bool readList(FArchive& archive, CmArray& list, bool conditions)
{
    // The old tokens go first, so after a false return the list no longer holds its former content
    // and the caller must treat the whole read as failed.
    list.removeAll();
    if (!list.read(archive))
        return false;
    // Tokens must belong to the list: a list stored as not owning would leave them unowned.
    if (list.getOwnershipMode() == CmContainer::kModeNone)
        return false;
    list.setOwnershipMode(CmContainer::kModeOwned);
    for (int32_t i = 0; i < list.getCount(); ++i) {
        CmObject* element = list.at(i);
        // The class filter also lets value classes such as LeUIntValue through, so each element is
        // checked for being a token of this list's kind. A null element fails the cast too and
        // rejects the list.
        const bool fits = conditions ? dynamic_cast<leToken*>(element) != nullptr
                                     : dynamic_cast<leActionBase*>(element) != nullptr;
        if (!fits)
            return false;
    }
    return true;
}

// The length is checked after the string has been read, so a text that is too long has already
// been put into `text` when this returns false.
bool readText(FArchive& archive, CmStr& text)
{
    return archive.readString(text) && text.length() <= logicalPreset::kMaxText;
}

void appendNumber(CmStr& out, int32_t number) { out += std::to_string(number).c_str(); }

} // namespace

// A null script leaves its list as the default constructor made it. A script error is shown but
// does not stop construction: the preset keeps the tokens that were added before the error, and
// the kind hint and brackets are still brought up to date.
logicalPreset::logicalPreset(const char* conditionText, const char* actionText, int32_t functionCode, int32_t flagValue)
    : logicalPreset()
{
    function->setValue(functionCode);
    flag = flagValue;
    if (conditionText && !parseConditions(conditionText))
        showScriptError("Script Error Select");
    if (actionText && !parseActions(actionText))
        showScriptError("Script Error Action");
    updateKindHint();
    normalizeBrackets();
}

// The order is function, switch, text2, actions, conditions, text1. There are no field marks, so
// read must take them in exactly this order; the first failure ends the chain.
bool logicalPreset::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream->writeInt32(function->getValue()) && stream->writeInt32(switchValue->getValue()) &&
           archive.writeString(text2) && actions().write(archive) && conditions().write(archive) &&
           archive.writeString(text1);
}

bool logicalPreset::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t functionCode = 0;
    int32_t switchOn = 0;
    if (!stream->readInt32(functionCode) || !stream->readInt32(switchOn))
        return false;
    // Values are taken over as they arrive, so a later failure leaves the preset partly replaced.
    // leReadPresetData discards such a preset; a caller that reads into an existing one must
    // expect it.
    function->setValue(functionCode);
    switchValue->setValue(switchOn);
    if (!readText(archive, text2) || !readList(archive, actions(), false) || !readList(archive, conditions(), true) ||
        !readText(archive, text1))
        return false;
    // These steps look at the tokens, so they wait until both lists have been read.
    distributeContext();
    updateKindHint();
    normalizeBrackets();
    return true;
}

// Each action gets a pointer back to this preset, which the stored form does not carry. It must
// run again whenever the actions have been replaced by a read.
void logicalPreset::distributeContext()
{
    refreshContext();
    CmArray& list = actions();
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* action = dynamic_cast<leActionBase*>(list.at(i)))
            action->setPreset(this);
}

// Detaches the editors from the tokens. loadAttributes calls this before reading, because the read
// empties both lists. Brackets and logic words give null from asCondition and are skipped.
void logicalPreset::closeEditors()
{
    const CmArray& list = conditions();
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* token = dynamic_cast<leToken*>(list.at(i)))
            if (leConditionTarget* condition = token->asCondition())
                condition->setEditor(nullptr);
    CmArray& acting = actions();
    for (int32_t i = 0; i < acting.getCount(); ++i)
        if (auto* action = dynamic_cast<leActionBase*>(acting.at(i)))
            action->setEditor(nullptr);
}

// Replaces the conditions with those of the script. Null or blank text gives an empty list and
// true. A false return can leave the tokens parsed up to that point in the list.
bool logicalPreset::parseConditions(const char* text)
{
    conditions().removeAll();
    if (!text)
        return true;
    if (std::strlen(text) > size_t(kMaxScript))
        return false;
    const Words words(text);
    size_t at = words.skipBlanks(0);
    if (words.atEnd(at))
        return true;
    while (at != SIZE_MAX) {
        const Head head = classify(words.word(at));
        if (head.isLogic) {
            addCondition(new leToken(head.code));
        } else if (head.isTarget) {
            // A target needs an operator and at least one more word. That holds even for an
            // operator without operands, where the following word can be the closing bracket.
            const size_t opAt = words.next(at);
            if (words.atEnd(opAt))
                return false;
            // An unknown operator is passed on as -1; null comes back only for a target code that
            // the factory has no case for.
            leConditionTarget* token = leCreateConditionToken(this, head.code, codeOf(leOperatorTable(), words.word(opAt)));
            if (!token)
                return false;
            // The token joins the list before its operands are parsed, so the early return below
            // does not leave it without an owner.
            addCondition(token);
            const size_t operandAt = words.next(opAt);
            if (words.atEnd(operandAt) || !token->parseOperands(words.from(operandAt)))
                return false;
        } else {
            return false;
        }
        // Starts from the target word and steps over operator and operands. In "( Type is 144 ) "
        // the search from "Type" passes "is" and "144" and stops at ")".
        at = nextToken(words, at);
    }
    return true;
}

// Reads a sequence of target, action and operands. Null or empty text gives an empty list and
// true. Logic words are not allowed here and end the parse with false.
bool logicalPreset::parseActions(const char* text)
{
    actions().removeAll();
    if (!text)
        return true;
    if (std::strlen(text) > size_t(kMaxScript))
        return false;
    const Words words(text);
    size_t at = 0;
    if (words.atEnd(at))
        return true;
    while (at != SIZE_MAX) {
        const Head head = classify(words.word(at));
        if (head.isLogic)
            return false;
        const size_t actionAt = words.next(at);
        if (words.atEnd(actionAt))
            return false;
        // Only the first word can be something other than a target, since nextToken stops at
        // nothing but targets and logic words. It is passed as -1, for which the factory returns
        // null.
        leActionBase* token = leCreateActionToken(this, head.isTarget ? head.code : -1,
                                                  codeOf(leActionTable(), words.word(actionAt)));
        if (!token)
            return false;
        const size_t operandAt = words.next(actionAt);
        if (words.atEnd(operandAt)) {
            // Here the token is not yet in the list, unlike in parseConditions, so it has to be
            // released by hand.
            token->release();
            return false;
        }
        (void)token->parseOperands(words.from(operandAt));
        // The result of parsing the operands is not used, so an action whose operands could not be
        // read is still added, with the values its factory gave it.
        addAction(token);
        at = nextToken(words, at);
    }
    return true;
}

// The caller owns the new token. The operator code is passed on unchecked, and without a preset
// the token keeps its own default context.
leConditionTarget* leCreateConditionToken(logicalPreset* preset, int32_t targetCode, int32_t operatorCode)
{
    leConditionTarget* token = nullptr;
    switch (targetCode) {
    case kLeTargetPosition: token = new lePositionTarget(operatorCode); break;
    case kLeTargetLength: token = new leLengthTarget(operatorCode); break;
    case kLeTargetValue1: token = new leValue1Target(operatorCode); break;
    case kLeTargetValue2: token = new leValue2Target(operatorCode); break;
    case kLeTargetValue3: token = new leValue3Target(operatorCode); break;
    case kLeTargetChannel: token = new leChannelTarget(operatorCode); break;
    case kLeTargetType: token = new leTypesTarget(operatorCode, 0); break;
    case kLeTargetFlag: token = new leFlagsTarget(operatorCode); break;
    default: return nullptr;
    }
    if (preset)
        token->setContext(preset->context);
    return token;
}

// Builds the action with two operand values whose limits suit the target, then sets its code and
// lets the action swap in better fitting values. The caller owns the result; a target without a
// case gives null.
leActionBase* leCreateActionToken(logicalPreset* preset, int32_t targetCode, int32_t actionCode)
{
    leActionBase* token = nullptr;
    UValue* first = nullptr;
    UValue* second = nullptr;
    switch (targetCode) {
    case kLeTargetPosition:
        token = new leActionTargetStart;
        // 2147483648 is 2^31, which a float holds exactly; 2147483647 would be rounded to it
        // anyway.
        first = new LeUFloatValue(0.0f, 2147483648.0f);
        second = new LeUFloatValue(0.0f, 2147483648.0f);
        break;
    case kLeTargetLength:
    case kLeTargetFlag:
        token = targetCode == kLeTargetLength ? static_cast<leActionBase*>(new leActionTargetLength)
                                              : new leActionTargetFlags;
        first = new LeUIntValue(0, INT32_MAX);
        second = new LeUIntValue(0, INT32_MAX);
        break;
    case kLeTargetValue1:
    case kLeTargetValue2:
    case kLeTargetValue3:
        token = targetCode == kLeTargetValue1   ? static_cast<leActionBase*>(new leActionTargetValue1)
                : targetCode == kLeTargetValue2 ? static_cast<leActionBase*>(new leActionTargetValue2)
                                                : new leActionTargetValue3;
        // MIDI data bytes have seven bits, hence 0 to 127.
        first = new LeUIntValue(0, 127);
        second = new LeUIntValue(0, 127);
        break;
    case kLeTargetChannel:
        token = new leActionTargetChannel;
        // Channels are counted from 0 here; LEMidiChannelValue shows them as 1 to 16.
        first = new LeUIntValue(0, 15);
        second = new LeUIntValue(0, 15);
        break;
    // This action takes the preset and its code in the constructor, so it skips the shared setup
    // below.
    case kLeTargetType: return new leActionTargetTypes(preset, actionCode, 0);
    default: return nullptr;
    }
    first->setValue(0);
    second->setValue(0);
    token->setOperands(first, second);
    token->setActionCode(actionCode);
    // A known action reads its numbers into the values the editor makes for it, so that
    // what the editor writes reads back whole (signed ranges, times, whole ticks).
    int32_t offered[32];
    // The offered codes end with kLeActionEnd, and the loop also stops at the array's size. A code
    // that is not offered, such as -1, keeps the plain values made above.
    token->getActions(offered);
    for (int32_t i = 0; i < 32 && offered[i] != kLeActionEnd; ++i)
        if (offered[i] == actionCode) {
            token->setAction(0, actionCode);
            break;
        }
    token->setPreset(preset);
    return token;
}

// Returns the slot itself, so callers can assign to it. Nothing here retains or releases the
// preset it points to.
logicalPreset*& leCurrentPreset()
{
    static logicalPreset* current = nullptr;
    return current;
}

// The slot must be null or own a reference, which is given up here. The scripts parse to "(", Type
// is 144, ")" and one action adding 0.0 to Value1; 144 is 0x90, the "Note" row of the type table.
void leMakeDefaultPreset(logicalPreset*& slot)
{
    if (slot)
        slot->release();
    slot = new logicalPreset("( Type is 144 ) ", "Value1 add 0.0", 1, 0);
}

// Writes one bracketed term per event, joined by OR. A controller event of class MMidiController
// with data byte 7 gives "( Type is MMidiController AND Value1 = 7 ) ". Equal events repeat their
// term, and no events give an empty script.
CmStr leSelectionFilterScript(const std::vector<MEvent*>& events, bool typesOnly, bool byChannel)
{
    CmStr script;
    bool first = true;
    for (MEvent* event : events) {
        if (!event)
            continue;
        // A flag and not the index, because skipped null events must not leave an OR at the front.
        if (!first)
            script += " OR ";
        first = false;
        script += "( ";
        auto* midi = dynamic_cast<MMidiEvent*>(event);
        // System exclusive messages carry no channel, so they are matched by type, as are events
        // that are not MIDI events.
        if (byChannel && midi && midi->getStatus() != 0xF0) {
            script += "Channel = ";
            appendNumber(script, midi->getChannel());
        } else {
            script += "Type is ";
            script += event->getClassName();
            if (!typesOnly && midi && event->isA("MMidiController")) {
                script += " AND Value1 = ";
                appendNumber(script, midi->getData1());
            }
        }
        script += " ) ";
    }
    return script;
}

// The caller owns the new preset. Without events it has no conditions. A script longer than
// kMaxScript is refused whole by parseConditions, which shows the script error and leaves the
// conditions empty.
logicalPreset* leBuildSelectionFilter(const std::vector<MEvent*>& events, bool typesOnly, bool byChannel)
{
    const CmStr script = leSelectionFilterScript(events, typesOnly, byChannel);
    return new logicalPreset(script.text(), nullptr, 1, 0);
}

bool leWritePresetData(logicalPreset& preset, FStream& stream)
{
    // leReadPresetDataInto sets the same value before reading; the two must stay equal or stored
    // numbers read back differently.
    stream.byteOrder = 0;
    FBinaryArchive archive(&stream, true);
    return preset.write(archive);
}

// Copies by writing the preset to memory and reading it back, so the copy has tokens of its own.
// Null when either step fails; otherwise the caller owns the copy.
logicalPreset* leLiveCopy(logicalPreset& preset)
{
    auto* stream = new FMemoryStream;
    logicalPreset* copy = nullptr;
    if (leWritePresetData(preset, *stream)) {
        // Writing left the position at the end of the data.
        stream->rewind();
        copy = leReadPresetData(*stream);
    }
    stream->release();
    if (!copy)
        return nullptr;
    // These two are not part of the stored form, so they are carried over by hand. The operands
    // are cached last, when each action has its preset.
    copy->context = preset.context;
    copy->balanced = preset.balanced;
    copy->distributeContext();
    for (int32_t i = 0; i < copy->actions().getCount(); ++i)
        if (auto* action = dynamic_cast<leActionBase*>(copy->actions().at(i)))
            action->cacheOperands();
    return copy;
}

// A failed write never reaches the attributes, because the chain stops first. The stream is
// released in both cases.
bool logicalPreset::saveAttributes(FAttributes& attributes)
{
    auto* stream = new FMemoryStream;
    const bool ok = leWritePresetData(*this, *stream) &&
                    attributes.setBinary(kDataMember, stream->getBuffer(), int32_t(stream->getSize()), true);
    stream->release();
    return ok;
}

// Missing or unreadable data returns before anything is touched, so the preset and its editors
// stay as they were.
bool logicalPreset::loadAttributes(FAttributes& attributes)
{
    const int32_t size = attributes.getBinarySize(kDataMember);
    if (size <= 0)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!attributes.getBinary(kDataMember, bytes.data(), size))
        return false;
    // The stream is made over `bytes`, so it is released while that vector still exists.
    auto* stream = new FMemoryStream(bytes.data(), size);
    closeEditors();
    const bool ok = leReadPresetDataInto(*this, *stream);
    stream->release();
    if (ok) {
        distributeContext();
        updateKindHint();
    }
    return ok;
}

// The class names that may appear in stored preset data. A new token or value class that a preset
// stores has to be added here as well as registered.
const FClassAllowList& leStoredClasses()
{
    static const FClassAllowList classes{
        "leToken",          "leConditionTarget",    "lePositionTarget",     "leValue1Target",
        "leValue2Target",   "leValue3Target",       "leChannelTarget",      "leLengthTarget",
        "leFlagsTarget",    "leTypesTarget",        "LeUIntValue",          "LeUFloatValue",
        "LeTTimeValue",     "LeTypeValue",          "LEMidiChannelValue",   "LeFlagsValue",
        "UIntValue",        "leActionBase",         "leActionTargetStart",  "leActionTargetLength",
        "leActionTargetValue1", "leActionTargetValue2", "leActionTargetValue3", "leActionTargetChannel",
        "leActionTargetTypes",  "leActionTargetFlags"};
    return classes;
}

// Only a memory stream is accepted. Reading starts at the stream's current position, so a stream
// just written must be rewound first.
bool leReadPresetDataInto(logicalPreset& preset, FStream& stream)
{
    if (!stream.isA("FMemoryStream"))
        return false;
    stream.byteOrder = 0;
    FBinaryArchive archive(&stream, false);
    archive.setClassFilter(&leStoredClasses());
    return preset.read(archive);
}

// Returns a new preset owned by the caller, or null. A partly read preset is released and never
// handed out.
logicalPreset* leReadPresetData(FStream& stream)
{
    if (!stream.isA("FMemoryStream"))
        return nullptr;
    auto* preset = new logicalPreset;
    if (!leReadPresetDataInto(*preset, stream)) {
        preset->release();
        return nullptr;
    }
    return preset;
}

void registerLogicalPresetFileTypes()
{
    // Stored presets are preset data in a memory stream.
    FPresetPool::allowPresetClass("FMemoryStream");
    // Both types use the same type code and differ in name and extension.
    FFileType::registerType(FFileType("Lumetra5 Logical Preset", "blLG", "log"));
    FFileType::registerType(FFileType("Logical Preset", "blLG", "lpr"));
}

} // namespace lumetra
