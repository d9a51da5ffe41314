#include "persistence/attributes/FXmlArchive.h"

#include "persistence/archives/ArchiveSupport.h"
#include "persistence/archives/SettingsFile.h"
#include "persistence/attributes/FAttributeValue.h"
#include "persistence/attributes/FAttributeValueLists.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/StoredMemberForms.h"
#include "persistence/files/FFileType.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/xml/FXmlReader.h"

#include "foundation/containers/CmArray.h"
#include "foundation/containers/CmHashTable.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/CmString.h"
#include "foundation/text/FormattedNumbers.h"
#include "foundation/text/HexDigits.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_set>
#include <vector>

namespace lumetra {

namespace {

constexpr int32_t kIdBuckets = 50;
// Objects written inline deeper than this are deferred to the end of the document.
constexpr int32_t kDeferDepth = 6;
constexpr size_t kFlushSize = 64 * 1024;

// Reading contexts: what the content of the element being read fills.
enum ContextKind : int32_t {
    kObjectTree = 0,
    kMemberTree = 1,
    kBinary = 2,
    kIntItems = 3,
    kFloatItems = 4,
    kStringItems = 5,
    kObjectItems = 6,
    kTreeItems = 7,
    kItemTree = 8,
    kDocument = 9,
};

struct Context {
    int32_t kind;
    void* value;
};

thread_local FXmlArchive* currentReading = nullptr;
thread_local std::vector<CmObject*> heldObjects;
// How many placeholders are making their objects inside one another on this thread.
thread_local int32_t resolveDepth = 0;

// --- Numbers, locale-independent ----------------------------------------------------------

// A signed decimal as formatted input reads it: 0 without digits, saturated when it does
// not fit.
int64_t readInt64(const char* text)
{
    int64_t value = 0;
    bool outOfRange = false;
    return text && scanInt64(text, value, outOfRange) ? value : 0;
}

// An ID: the whole text a number (white space around it aside); 0 (refused by the
// callers) for anything else or outside the signed 32-bit range, so that "1rrrr51" names
// no object.
int32_t readId(const char* text)
{
    if (!text)
        return 0;
    text = skipFormattedSpace(text);
    const char* end = text + std::strlen(text);
    while (end > text && (end[-1] == ' ' || (end[-1] >= '\t' && end[-1] <= '\r')))
        --end;
    if (text < end && *text == '+')
        ++text;
    int32_t value = 0;
    const auto [rest, error] = std::from_chars(text, end, value);
    return error == std::errc() && rest == end ? value : 0;
}

double readDouble(const char* text)
{
    if (!text)
        return 0;
    text = skipFormattedSpace(text);
    if (*text == '+')
        ++text;
    double value = 0;
    const auto [rest, error] = std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
    (void)rest;
    // Out of range: from_chars leaves the value alone; formatted input gives the limit.
    if (error == std::errc::result_out_of_range)
        return *text == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return error == std::errc() ? value : 0;
}

void appendInt64(std::string& out, int64_t value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// As "%.50g" formats it in the C locale, whatever the process's locale.
void appendDouble(std::string& out, double value)
{
    char digits[128];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 50);
    out.append(digits, result.ptr);
}

void appendEscaped(std::string& out, const char* text)
{
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += *p; break;
        }
    }
}

const char* storedClassName(const CmObject& object)
{
    const FClass* record = object.getClassInfo();
    return record ? record->getStorageName() : object.getClassName();
}

// Hands what was written to the stream; false when the stream refused any of it.
bool flushTo(FStream* stream, std::string& out, bool& failed)
{
    if (!stream)
        return false;
    if (!out.empty() && stream->write(out.data(), int64_t(out.size())) != int64_t(out.size()))
        failed = true;
    out.clear();
    return !failed;
}

// --- Reading ------------------------------------------------------------------------------

const char* attributeValue(const CmArray& attributes, const char* name)
{
    for (int32_t i = 0; i < attributes.getCount(); ++i) {
        auto* attribute = static_cast<const FXmlAttribute*>(attributes.at(i));
        if (attribute->name.compare(name) == 0)
            return attribute->value.text();
    }
    return nullptr;
}

} // namespace

// The reader of XML object files: element by element into the trees, lists and blocks of
// the contexts; every element it does not expect stops the read.
class FXmlArchiveReader : public FXmlReader {
public:
    FXmlArchiveReader(FStream* stream, CmHashTable& idTable, FStringIDAttributeList* rootReferences,
                      FStringIDAttributeList* rootTrees, FAttributes* currentTree, const FClassFilter* filter,
                      const char* documentTag)
        : FXmlReader(stream, true), idTable_(idTable), rootReferences_(rootReferences), rootTrees_(rootTrees),
          currentTree_(currentTree), filter_(filter), documentTag_(documentTag)
    {
    }

    bool startElement(const char* name, const CmArray& attributes, bool isEmpty, void* context) override;
    bool endElement(const char* name, void* context) override;
    void characters(const char* text, int32_t length, void* context) override;

    bool documentClosed() const { return documentClosed_; }

private:
    FAttributes* targetTree(const Context& context) const;
    // The content of the element just started, read into the context; nothing for an
    // element without content.
    void fill(bool isEmpty, int32_t kind, void* value)
    {
        if (isEmpty)
            return;
        Context inner{kind, value};
        parse(&inner); // its result shows in the status
    }
    bool readMemberElement(const char* name, const CmArray& attributes, bool isEmpty, const Context& context);
    bool readList(const CmArray& attributes, bool isEmpty, FAttributes* target);
    bool readItem(const CmArray& attributes, bool isEmpty, const Context& context);
    bool readObjectElement(const CmArray& attributes, bool isEmpty, const Context& context, FAttributes* target);
    bool readRoot(const CmArray& attributes, bool isEmpty);

    CmHashTable& idTable_;
    FStringIDAttributeList* rootReferences_;
    FStringIDAttributeList* rootTrees_;
    FAttributes* currentTree_;
    const FClassFilter* filter_;
    const char* documentTag_;
    // The first digit of a pair whose second has not come yet; -1: none.
    int32_t pendingDigit_ = -1;
    bool documentClosed_ = false;
};

FAttributes* FXmlArchiveReader::targetTree(const Context& context) const
{
    if (context.kind == kDocument)
        return currentTree_;
    auto* value = static_cast<CmObject*>(context.value);
    return value && value->isA("FAttributes") ? static_cast<FAttributes*>(value) : nullptr;
}

bool FXmlArchiveReader::startElement(const char* name, const CmArray& attributes, bool isEmpty, void* contextPointer)
{
    const Context& context = *static_cast<const Context*>(contextPointer);
    // The first character selects the group of names; within a group only its names.
    switch (name[0]) {
    case 'b':
    case 'f':
    case 'i':
    case 'm':
    case 's':
        if (std::strcmp(name, "item") == 0)
            return readItem(attributes, isEmpty, context);
        return readMemberElement(name, attributes, isEmpty, context);
    case 'l':
        return std::strcmp(name, "list") == 0 && readList(attributes, isEmpty, targetTree(context));
    case 'o':
        return std::strcmp(name, "obj") == 0 && readObjectElement(attributes, isEmpty, context, targetTree(context));
    case 'r':
        if (std::strcmp(name, "rootObjects") == 0)
            return true;
        return std::strcmp(name, "root") == 0 && readRoot(attributes, isEmpty);
    default:
        if (context.kind == kDocument && std::strcmp(name, documentTag_) == 0)
            return true;
        if (context.kind == kDocument)
            setStatus(kMalformed);
        return false;
    }
}

bool FXmlArchiveReader::readMemberElement(const char* element, const CmArray& attributes, bool isEmpty,
                                          const Context& context)
{
    FAttributes* target = targetTree(context);
    if (!target)
        return false;
    const char* name = attributeValue(attributes, "name");
    if (std::strcmp(element, "int") == 0) {
        if (name)
            target->setInt(name, readInt64(attributeValue(attributes, "value")));
        return true;
    }
    if (std::strcmp(element, "float") == 0) {
        if (name)
            target->setFloat(name, readDouble(attributeValue(attributes, "value")));
        return true;
    }
    if (std::strcmp(element, "string") == 0) {
        const char* value = attributeValue(attributes, "value");
        if (name && value)
            target->setString(name, value, true);
        return true;
    }
    if (!name)
        return false;
    if (std::strcmp(element, "bin") == 0) {
        auto* block = new FMemoryStream();
        pendingDigit_ = -1;
        fill(isEmpty, kBinary, block);
        stored_forms::storeOwned(*target, name, block);
        return true;
    }
    if (std::strcmp(element, "member") == 0) {
        auto* tree = new FAttributes();
        fill(isEmpty, kMemberTree, tree);
        stored_forms::storeOwned(*target, name, tree);
        return true;
    }
    return false;
}

bool FXmlArchiveReader::readList(const CmArray& attributes, bool isEmpty, FAttributes* target)
{
    const char* name = attributeValue(attributes, "name");
    const char* type = attributeValue(attributes, "type");
    if (!name || !type || !target)
        return false;
    CmObject* list = nullptr;
    int32_t kind = 0;
    if (std::strcmp(type, "obj") == 0 || std::strcmp(type, "string") == 0) {
        list = stored_forms::newOwningList();
        kind = type[0] == 'o' ? kObjectItems : kStringItems;
    } else if (std::strcmp(type, "list") == 0) {
        list = new FSubList();
        kind = kTreeItems;
    } else if (std::strcmp(type, "int") == 0) {
        list = new FIntList();
        kind = kIntItems;
    } else if (std::strcmp(type, "float") == 0) {
        list = new FFloatList();
        kind = kFloatItems;
    } else {
        return true; // a list of another type is left alone
    }
    fill(isEmpty, kind, list);
    stored_forms::storeOwned(*target, name, list);
    return true;
}

bool FXmlArchiveReader::readItem(const CmArray& attributes, bool isEmpty, const Context& context)
{
    static constexpr const char* kListClasses[] = {"FIntList", "FFloatList", "CmLinkedList", "CmLinkedList",
                                                   "FSubList"};
    if (context.kind < kIntItems || context.kind > kTreeItems)
        return true;
    auto* list = static_cast<CmObject*>(context.value);
    if (!list || !list->isA(kListClasses[context.kind - kIntItems]))
        return false;
    // Only the items of lists of trees have content.
    if (isEmpty != (context.kind != kTreeItems))
        return false;
    const char* value = attributeValue(attributes, "value");
    switch (context.kind) {
    case kIntItems: static_cast<FIntList*>(list)->append(readInt64(value)); return true;
    case kFloatItems: static_cast<FFloatList*>(list)->append(readDouble(value)); return true;
    case kStringItems:
        if (value)
            stored_forms::appendOwned(*static_cast<CmLinkedList*>(list), new CmString(value));
        return true;
    case kObjectItems: {
        const int32_t id = readId(value);
        if (id == 0)
            return false;
        stored_forms::appendOwned(*static_cast<CmLinkedList*>(list), new FXmlReference(id));
        return true;
    }
    default: {
        auto* tree = new FAttributes();
        fill(isEmpty, kItemTree, tree);
        if (!static_cast<FSubList*>(list)->append(tree))
            tree->release();
        return true;
    }
    }
}

bool FXmlArchiveReader::readObjectElement(const CmArray& attributes, bool isEmpty, const Context& context,
                                          FAttributes* target)
{
    if (attributes.getCount() == 0)
        return false;
    const char* className = attributeValue(attributes, "class");
    const char* name = attributeValue(attributes, "name");
    const int32_t id = readId(attributeValue(attributes, "ID"));
    if (id == 0)
        return false;
    CmLinkedList* list = nullptr;
    if (context.kind == kObjectItems && context.value && static_cast<CmObject*>(context.value)->isA("CmLinkedList"))
        list = static_cast<CmLinkedList*>(context.value);
    if (!className) {
        // A reference to an object written elsewhere in the file.
        if (!(name && target) && !list)
            return false;
        auto* reference = new FXmlReference(id);
        if (name && target)
            stored_forms::storeOwned(*target, name, reference);
        else
            stored_forms::appendOwned(*list, reference);
        return true;
    }
    auto* tree = new FAttributes();
    fill(isEmpty, kObjectTree, tree);
    auto* placeholder = new FXmlObject(id, tree, className, filter_);
    // Trees keep a reference of their own, so that none outlives its placeholder.
    if (target && name)
        FAttributes::setObjectCreating(target->getMembers(), name, placeholder, CmContainer::kModeShared, false);
    else if (list && list->addLast(placeholder))
        placeholder->retain();
    // The table owns the creation reference.
    if (!idTable_.add(placeholder)) {
        placeholder->release();
        return false;
    }
    if (idTable_.getCount() > idTable_.getSize() * 8)
        idTable_.rehash(idTable_.getSize() * 8);
    return true;
}

bool FXmlArchiveReader::readRoot(const CmArray& attributes, bool isEmpty)
{
    // Roots belong to documents read by readElement; parseElement has no place for them.
    if (!rootReferences_ || !rootTrees_)
        return false;
    const char* name = attributeValue(attributes, "name");
    if (!name)
        return false;
    if (!isEmpty) {
        auto* tree = new FAttributes();
        fill(isEmpty, kObjectTree, tree);
        if (!rootTrees_->setObjectAttributeByName(name, tree, CmContainer::kModeOwned))
            tree->release();
        return true;
    }
    const int32_t id = readId(attributeValue(attributes, "ID"));
    if (id == 0)
        return false;
    auto* reference = new FXmlReference(id);
    if (!rootReferences_->setObjectAttributeByName(name, reference, CmContainer::kModeOwned))
        reference->release();
    return true;
}

bool FXmlArchiveReader::endElement(const char* name, void* contextPointer)
{
    const Context& context = *static_cast<const Context*>(contextPointer);
    if (context.kind == kDocument && getDepth() == 0 && std::strcmp(name, documentTag_) == 0)
        documentClosed_ = true;
    return true;
}

void FXmlArchiveReader::characters(const char* text, int32_t length, void* contextPointer)
{
    const Context& context = *static_cast<const Context*>(contextPointer);
    auto* value = static_cast<CmObject*>(context.value);
    if (context.kind != kBinary || !value || !value->isA("FMemoryStream"))
        return;
    auto* block = static_cast<FMemoryStream*>(value);
    if (length == 0) {
        block->compact();
        block->rewind();
        pendingDigit_ = -1;
        return;
    }
    uint8_t bytes[2048];
    int32_t count = 0;
    auto flush = [&] {
        if (count == 0)
            return;
        // Doubling, so that a long block is not copied again for every piece.
        const int64_t needed = block->getSize() + count;
        if (needed > block->getCapacity())
            block->reserve(std::max(needed, block->getCapacity() * 2));
        block->seek(0, kSeekFromEnd);
        block->write(bytes, count);
        count = 0;
    };
    for (int32_t i = 0; i < length; ++i) {
        const int32_t digit = hexDigitValue(static_cast<uint8_t>(text[i]));
        if (digit < 0)
            continue;
        if (pendingDigit_ < 0) {
            pendingDigit_ = digit;
            continue;
        }
        bytes[count++] = static_cast<uint8_t>((pendingDigit_ << 4) | digit);
        pendingDigit_ = -1;
        if (count == static_cast<int32_t>(sizeof bytes))
            flush();
    }
    flush();
}

// --- Placeholders -----------------------------------------------------------------------------

FXmlObject::FXmlObject(int32_t id, FAttributes* tree, const char* className, const FClassFilter* filter)
    : id_(id), tree_(tree), className_(className), filter_(filter)
{
}

FXmlObject::~FXmlObject()
{
    if (object_)
        object_->release();
    if (tree_)
        tree_->release();
}

bool FXmlObject::isEqual(const CmObject* other) const
{
    return other && other->isA("FXmlObject") && static_cast<const FXmlObject*>(other)->id_ == id_;
}

int32_t FXmlObject::compare(const CmObject* other) const
{
    if (!other || !other->isA("FXmlObject"))
        return 1;
    const int64_t difference = int64_t(id_) - static_cast<const FXmlObject*>(other)->id_;
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

namespace {

// The bucket of an ID: the remainder by the bucket count, never negative; 0 for a count
// of 0 or -1.
int32_t bucketOfId(int32_t id, int32_t tableSize)
{
    if (tableSize == -1 || tableSize == 0)
        return 0;
    const int32_t remainder = id % tableSize;
    return remainder < 0 ? remainder + (tableSize < 0 ? -tableSize : tableSize) : remainder;
}

} // namespace

int32_t FXmlObject::hash(int32_t tableSize) const { return bucketOfId(id_, tableSize); }

void FXmlObject::detachFromArchive()
{
    // Without its archive (and the archive's filter) nothing more is made.
    tried_ = true;
    filter_ = nullptr;
    if (tree_)
        tree_->release();
    tree_ = nullptr;
}

CmObject* FXmlObject::getObject()
{
    // While its loadAttributes runs, the object answers for itself: cycles of references
    // resolve to the object being made.
    if (object_ || tried_)
        return object_;
    tried_ = true;
    FAttributes* tree = tree_;
    tree_ = nullptr;
    if (!tree)
        return nullptr;
    const FClass* record = FClassRegistry::getRegistry().findClass(className_.text());
    CmObject* object = nullptr;
    // The class is checked before anything is made: a file from elsewhere must not get to
    // construct objects its reader never allowed.
    if (record && (!filter_ || filter_->allows(*record)) && resolveDepth < kMaxNestingDepth)
        object = record->createInstance();
    // Trees and lists share the object with this placeholder: one that keeps no count
    // could not be shared, and is not made at all.
    if (object && !archive_support::tableReference(object)) {
        object->release();
        object = nullptr;
    }
    if (object) {
        object->release(); // the probe's reference; the creation reference stays
        object_ = object;
        ++resolveDepth;
        const bool loaded = object->loadAttributes(*tree);
        --resolveDepth;
        if (!loaded) {
            object_ = nullptr;
            object->release();
        }
    }
    tree->release();
    return object_;
}

// --- The archive ------------------------------------------------------------------------------

struct FXmlArchive::WriteState {
    std::unordered_set<const CmObject*> written;
    // Written objects keep one reference here until the write ends, so that none goes away
    // with a temporary tree while its address still stands for it.
    std::vector<CmObject*> held;
    std::deque<CmObject*> pending;

    ~WriteState()
    {
        for (CmObject* object : held)
            object->release();
    }
    // False when the object was already written.
    bool markWritten(CmObject* object)
    {
        if (!written.insert(object).second)
            return false;
        // An object that keeps no count is only pointed to (it cannot be held).
        if (CmObject* reference = archive_support::tableReference(object))
            held.push_back(reference);
        return true;
    }
};

FXmlArchive::FXmlArchive(FStream* stream, bool writing) : stream_(stream), writing_(writing)
{
    if (writing_) {
        idWatch_.emplace(ids_);
        return;
    }
    idTable_ = new CmHashTable(kIdBuckets);
    idTable_->setOwnershipMode(CmContainer::kModeOwned);
    previousReading_ = currentReading;
    currentReading = this;
}

FXmlArchive::~FXmlArchive()
{
    if (!writing_ && currentReading == this)
        currentReading = previousReading_;
    if (idTable_) {
        // Trees that outlive the archive keep their placeholders, which make nothing more.
        CmIterator* it = idTable_->newIterator();
        for (; !it->isDone(); it->next())
            static_cast<FXmlObject*>(it->current())->detachFromArchive();
        delete it;
        idTable_->release();
    }
    // Released one at a time: an object released may hold another.
    std::vector<CmObject*> held;
    held.swap(heldObjects);
    for (CmObject* object : held)
        object->release();
}

FXmlArchive* FXmlArchive::getCurrentReadingArchive() { return currentReading; }

void FXmlArchive::holdObject(CmObject* object)
{
    if (object)
        heldObjects.push_back(object);
}

void FXmlArchive::addRoot(const char* name, CmObject* object)
{
    rootTrees_.setObjectAttributeByName(name, object, CmContainer::kModeNone);
}

void FXmlArchive::addRootReference(const char* name, CmObject* object)
{
    rootReferences_.setObjectAttributeByName(name, object, CmContainer::kModeNone);
}

int32_t FXmlArchive::idOf(CmObject* object)
{
    const auto [entry, added] = ids_.emplace(object, nextId_);
    if (added)
        ++nextId_;
    return entry->second;
}

namespace {

class LineWriter {
public:
    LineWriter(std::string& out, bool& unreadable) : out_(out), unreadable_(unreadable) {}

    std::string& begin(int32_t depth)
    {
        out_.append(size_t(depth) * 3, ' ');
        return out_;
    }
    void end() { out_ += '\n'; }

    // A tag opened at the depth; attributes follow, then close or the end of the line.
    void tag(int32_t depth, const char* open, const char* element)
    {
        begin(depth) += open;
        out_ += element;
    }
    // A value escaped.
    void attribute(const char* name, const char* value)
    {
        const size_t start = openValue(name);
        appendEscaped(out_, value);
        // The reader takes values below this many bytes: a longer one could not be read.
        if (out_.size() - start >= size_t(FXmlReader::kValueLimit))
            unreadable_ = true;
        out_ += '"';
    }
    // A value written as it is.
    void plainAttribute(const char* name, const char* value)
    {
        openValue(name);
        out_ += value;
        out_ += '"';
    }
    void intAttribute(const char* name, int64_t value)
    {
        openValue(name);
        appendInt64(out_, value);
        out_ += '"';
    }
    void doubleAttribute(const char* name, double value)
    {
        openValue(name);
        appendDouble(out_, value);
        out_ += '"';
    }
    void close(bool selfClosing)
    {
        out_ += selfClosing ? "/>" : ">";
        end();
    }
    // A start tag without attributes on a line of its own.
    void startTag(int32_t depth, const char* element)
    {
        tag(depth, "<", element);
        close(false);
    }
    void endTag(int32_t depth, const char* element)
    {
        begin(depth) += "</";
        out_ += element;
        out_ += '>';
        end();
    }
    // A start tag with a name and, when given, a type.
    void namedStart(int32_t depth, const char* element, const char* name, const char* type = nullptr)
    {
        tag(depth, "<", element);
        attribute("name", name);
        if (type)
            attribute("type", type);
        close(false);
    }
    // A list of count values, each a self-closing item whose attributes value(i) writes.
    template <class Value>
    void itemList(int32_t depth, const char* name, const char* type, int32_t count, Value value)
    {
        namedStart(depth, "list", name, type);
        for (int32_t i = 0; i < count; ++i) {
            tag(depth + 1, "<", "item");
            value(i);
            close(true);
        }
        endTag(depth, "list");
    }

private:
    // Opens the attribute's value; answers where the value starts.
    size_t openValue(const char* name)
    {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        return out_.size();
    }

    std::string& out_;
    bool& unreadable_;
};

} // namespace

bool FXmlArchive::writeMembers(FAttributes& tree, WriteState& state, int32_t depth)
{
    // A tree that holds itself (unowned) somewhere below would never end.
    if (depth > kMaxNestingDepth) {
        tooDeep_ = true;
        return false;
    }
    CmArray* array = FAttributes::namedArray(tree.getMembers());
    for (int32_t i = 0; i < array->getCount(); ++i) {
        auto* cell = static_cast<FStringIDAttribute*>(array->at(i));
        if (!cell || !writeMember(*cell, state, depth))
            return false;
        if (out_.size() >= kFlushSize)
            flushTo(stream_, out_, outFailed_);
    }
    return true;
}

bool FXmlArchive::writeMember(FStringIDAttribute& cell, WriteState& state, int32_t depth)
{
    // Lists are written by index; their cursors are at the start afterwards.
    struct Rewind {
        CmObject* object = nullptr;
        ~Rewind() { FAttributes::rewindValue(object); }
    } rewind;
    LineWriter line(out_, unreadable_);
    const char* name = cell.getName().text();
    switch (cell.getValueKind()) {
    case FAttributeValue::kKindInt64:
        line.tag(depth, "<", "int");
        line.attribute("name", name);
        line.intAttribute("value", cell.getInt());
        line.close(true);
        return true;
    case FAttributeValue::kKindDouble:
        line.tag(depth, "<", "float");
        line.attribute("name", name);
        line.doubleAttribute("value", cell.getDouble());
        line.close(true);
        return true;
    case FAttributeValue::kKindString:
        line.tag(depth, "<", "string");
        line.attribute("name", name);
        line.attribute("value", cell.getString());
        line.close(true);
        return true;
    case FAttributeValue::kKindObject: break;
    default: return true; // no value: nothing to write
    }
    CmObject* object = cell.getObject();
    if (!object)
        return true;
    rewind.object = object;
    if (object->isTypeOf("FObjectList")) {
        auto* list = static_cast<FObjectList*>(object);
        line.namedStart(depth, "list", name, "obj");
        for (int32_t i = 0; i < list->getCount(); ++i) {
            CmObject* element = FAttributes::resolveObject(list->at(i));
            if (!element)
                continue;
            if (state.markWritten(element)) {
                writeObject(element, state, depth + 1, nullptr);
            } else {
                line.tag(depth + 1, "<", "item");
                line.intAttribute("value", idOf(element));
                line.close(true);
            }
        }
        line.endTag(depth, "list");
        return true;
    }
    if (object->isTypeOf("FSubList")) {
        auto* list = static_cast<FSubList*>(object);
        line.namedStart(depth, "list", name, "list");
        for (int32_t i = 0; i < list->getCount(); ++i) {
            line.startTag(depth + 1, "item");
            if (FAttributes* tree = list->at(i))
                writeMembers(*tree, state, depth + 2);
            line.endTag(depth + 1, "item");
        }
        line.endTag(depth, "list");
        return true;
    }
    if (object->isTypeOf("FAttributes")) {
        line.namedStart(depth, "member", name);
        writeMembers(*static_cast<FAttributes*>(object), state, depth + 1);
        line.endTag(depth, "member");
        return true;
    }
    const uint8_t* bytes = nullptr;
    int64_t size = 0;
    if (stored_forms::blockBytes(*object, bytes, size)) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        line.namedStart(depth, "bin", name);
        for (int64_t at = 0; at < size; at += 32) {
            out_.append(size_t(depth) + 1, '\t');
            const int64_t end = std::min<int64_t>(size, at + 32);
            for (int64_t i = at; i < end; ++i) {
                out_ += kDigits[bytes[i] >> 4];
                out_ += kDigits[bytes[i] & 15];
            }
            line.end();
        }
        line.endTag(depth, "bin");
        return true;
    }
    if (object->isTypeOf("FIntList")) {
        auto* list = static_cast<FIntList*>(object);
        line.itemList(depth, name, "int", list->getCount(),
                      [&](int32_t i) { line.intAttribute("value", list->at(i)); });
        return true;
    }
    if (object->isTypeOf("FFloatList")) {
        auto* list = static_cast<FFloatList*>(object);
        line.itemList(depth, name, "float", list->getCount(),
                      [&](int32_t i) { line.doubleAttribute("value", list->at(i)); });
        return true;
    }
    if (object->isTypeOf("FStringList")) {
        auto* list = static_cast<FStringList*>(object);
        line.itemList(depth, name, "string", list->getCount(),
                      [&](int32_t i) { line.attribute("value", list->at(i)); });
        return true;
    }
    if (stored_forms::isTextList(*object)) {
        const std::vector<const char*> texts = stored_forms::textsOf(*static_cast<CmLinkedList*>(object));
        line.itemList(depth, name, "string", int32_t(texts.size()),
                      [&](int32_t i) { line.attribute("value", texts[size_t(i)]); });
        return true;
    }
    // Any other object: inline, deferred to the end of the document, or by reference.
    object = FAttributes::resolveObject(object);
    if (!object)
        return true;
    if (state.markWritten(object)) {
        if (depth < kDeferDepth) {
            writeObject(object, state, depth, name);
            return true;
        }
        state.pending.push_back(object);
    }
    line.tag(depth, "<", "obj");
    line.attribute("name", name);
    line.intAttribute("ID", idOf(object));
    line.close(true);
    return true;
}

bool FXmlArchive::writeObject(CmObject* object, WriteState& state, int32_t depth, const char* name)
{
    auto* tree = new FAttributes();
    if (!object->saveAttributes(*tree)) {
        tree->release();
        return false;
    }
    LineWriter line(out_, unreadable_);
    line.tag(depth, "<", "obj");
    line.plainAttribute("class", storedClassName(*object));
    line.intAttribute("ID", idOf(object));
    if (name)
        line.attribute("name", name);
    line.close(false);
    const bool ok = writeMembers(*tree, state, depth + 1);
    // The end tag goes in any case, so that the document stays well-formed.
    line.endTag(depth, "obj");
    tree->release();
    return ok;
}

void FXmlArchive::writePending(WriteState& state)
{
    while (!state.pending.empty()) {
        CmObject* object = state.pending.front();
        state.pending.pop_front();
        writeObject(object, state, 1, nullptr);
        out_ += '\n';
    }
}

bool FXmlArchive::endWrite(bool completed)
{
    const bool flushed = flushTo(stream_, out_, outFailed_);
    return completed && flushed && !tooDeep_ && !unreadable_;
}

bool FXmlArchive::writeElement(const char* tag, FAttributes& tree)
{
    if (!writing_ || !stream_ || !tag)
        return false;
    LineWriter line(out_, unreadable_);
    line.startTag(0, tag);
    WriteState state;
    if (!writeMembers(tree, state, 1)) {
        return endWrite(false);
    }
    if (!state.pending.empty()) {
        out_ += '\n';
        writePending(state);
    }
    line.endTag(0, tag);
    return endWrite(true);
}

bool FXmlArchive::writeRoots(const char* tag)
{
    if (!writing_ || !stream_ || !tag)
        return false;
    LineWriter line(out_, unreadable_);
    line.startTag(0, tag);
    line.startTag(1, "rootObjects");
    WriteState state;
    for (int32_t i = 0; i < rootReferences_.getCount(); ++i) {
        FStringIDAttribute* root = rootReferences_.at(i);
        if (!root->getObject()) {
            return endWrite(false);
        }
        line.tag(2, "<", "root");
        line.attribute("name", root->getName().text());
        line.intAttribute("ID", idOf(root->getObject()));
        line.close(true);
    }
    for (int32_t i = 0; i < rootTrees_.getCount(); ++i) {
        FStringIDAttribute* root = rootTrees_.at(i);
        CmObject* object = root->getObject();
        auto* tree = object ? new FAttributes() : nullptr;
        bool ok = tree && object->saveAttributes(*tree);
        if (ok) {
            line.namedStart(2, "root", root->getName().text());
            ok = writeMembers(*tree, state, 3);
            if (ok)
                line.endTag(2, "root");
        }
        if (tree)
            tree->release();
        if (!ok) {
            return endWrite(false);
        }
    }
    line.endTag(1, "rootObjects");
    out_ += '\n';
    if (!rootTrees_.isEmpty())
        writePending(state);
    for (int32_t i = 0; i < rootReferences_.getCount(); ++i) {
        CmObject* object = rootReferences_.at(i)->getObject();
        if (state.markWritten(object)) {
            state.pending.push_back(object);
            writePending(state);
        }
    }
    line.endTag(0, tag);
    return endWrite(true);
}

bool FXmlArchive::read(const char* tag, FAttributes* tree)
{
    if (writing_ || !idTable_ || !stream_ || !tag)
        return false;
    FXmlArchiveReader reader(stream_, *idTable_, tree ? nullptr : &rootReferences_, tree ? nullptr : &rootTrees_,
                             tree, classFilter_, tag);
    Context context{kDocument, const_cast<char*>(tag)};
    bool ok = reader.parse(&context);
    // A document cut short is no document: what was read stays, but the read fails.
    if (ok && !reader.documentClosed()) {
        reader.setStatus(FXmlReader::kUnexpectedEnd);
        ok = false;
    }
    readStatus_ = reader.getStatus();
    return ok;
}

bool FXmlArchive::readElement(const char* tag) { return read(tag, nullptr); }

bool FXmlArchive::parseElement(const char* tag, FAttributes& tree) { return read(tag, &tree); }

bool FXmlArchive::restoreRoot(const char* name, CmObject* object)
{
    auto* tree = static_cast<FAttributes*>(rootTrees_.getObjectAttributeByName(name, "FAttributes"));
    if (!tree || !object)
        return false;
    const bool loaded = object->loadAttributes(*tree);
    rootTrees_.removeAttributeByName(name);
    return loaded;
}

CmObject* FXmlArchive::getRootReference(const char* name)
{
    auto* reference = static_cast<FXmlReference*>(rootReferences_.getObjectAttributeByName(name, "FXmlReference"));
    return reference ? resolveId(*reference) : nullptr;
}

CmObject* FXmlArchive::resolveId(const FXmlReference& reference) const
{
    if (!idTable_ || idTable_->getSize() < 1)
        return nullptr;
    // The placeholders of the ID share its bucket, the first read first.
    const int32_t bucket = bucketOfId(reference.getID(), idTable_->getSize());
    for (const CmHashNode* node = idTable_->getBucket(bucket)->first; node; node = node->next) {
        auto* placeholder = static_cast<FXmlObject*>(node->element);
        if (placeholder->getID() == reference.getID())
            return placeholder->getObject();
    }
    return nullptr;
}

bool FXmlArchive::saveFile(const char* name, const char* tag, CmObject* object, std::string* reason)
{
    if (reason)
        *reason = "The data could not be written.";
    if (!name || !*name || !tag || !object)
        return false;
    auto* tree = new FAttributes();
    // A refusal leaves the old file as it was.
    bool ok = object->saveAttributes(*tree);
    if (ok) {
        ok = saveSettingsFile(
            settingsFilePath(name, FProgramType::kBrevantXml),
            [&](FStream& stream) {
                FXmlArchive archive(&stream, true);
                return archive.writeElement(tag, *tree);
            },
            reason);
    }
    tree->release();
    return ok;
}

std::string FXmlArchive::fileNameOf(const char* name)
{
    return std::string(name ? name : "") + "." + programFileType(FProgramType::kBrevantXml).getExtension();
}

bool FXmlArchive::loadFile(const char* name, const char* tag, CmObject* object)
{
    if (!name || !*name || !tag || !object)
        return false;
    return loadSettingsFile(settingsFilePath(name, FProgramType::kBrevantXml), [&](FStream& stream) {
        FXmlArchive archive(&stream, false);
        auto* tree = new FAttributes();
        const bool ok = archive.parseElement(tag, *tree) && object->loadAttributes(*tree);
        // The tree holds placeholders of the archive: it goes first.
        tree->release();
        return ok;
    });
}

// --- The trees' view of placeholders ------------------------------------------------------------

namespace {

bool isReadingXml() { return currentReading != nullptr; }

CmObject* resolvePlaceholder(CmObject* object, bool& isPlaceholder)
{
    isPlaceholder = false;
    if (!object)
        return nullptr;
    if (object->isTypeOf("FXmlReference")) {
        isPlaceholder = true;
        return currentReading ? currentReading->resolveId(*static_cast<FXmlReference*>(object)) : nullptr;
    }
    if (object->isTypeOf("FXmlObject")) {
        isPlaceholder = true;
        return static_cast<FXmlObject*>(object)->getObject();
    }
    return object;
}

} // namespace

void registerXmlArchiveClasses()
{
    FAttributes::setPlaceholders({&isReadingXml, &resolvePlaceholder});
}

} // namespace lumetra
