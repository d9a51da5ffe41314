/*
 * Supplies the searches, copying, printing and archiving that containers share, written against
 * newIterator, add and getCount so that they need no knowledge of how elements are stored. The
 * ownership mode steers the rest: a concrete container such as the hash table calls retainElement
 * and releaseElement as elements enter and leave, and copying asks copyOfElement what to insert.
 * Both copying and reading therefore depend on when mode_ is set relative to the add calls.
 */
#include "foundation/containers/CmContainer.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

namespace lumetra {

CmIterator::~CmIterator() = default;

int32_t CmContainer::getSize() const { return size_; }
int32_t CmContainer::getCount() const { return size_; }
bool CmContainer::isEmpty() const { return size_ == 0; }

CmObject* CmContainer::at(int32_t index) const
{
    if (index < 0 || index >= getSize())
        return nullptr;
    std::unique_ptr<CmIterator> it(newIterator());
    // getSize may count slots or buckets, so passing the range check does not promise an element:
    // with size 8 and 3 elements, at(5) walks off the end and answers null.
    for (int32_t i = 0; !it->isDone(); ++i) {
        CmObject* element = it->next();
        if (i == index)
            return element;
    }
    return nullptr;
}

CmObject* CmContainer::find(const CmObject* object) const
{
    if (!object)
        return nullptr;
    std::unique_ptr<CmIterator> it(newIterator());
    while (!it->isDone()) {
        CmObject* element = it->next();
        if (object->isEqual(element))
            return element;
    }
    return nullptr;
}

bool CmContainer::contains(const CmObject* object) const { return find(object) != nullptr; }

bool CmContainer::containsIdentical(const CmObject* object) const
{
    if (!object)
        return false;
    std::unique_ptr<CmIterator> it(newIterator());
    while (!it->isDone()) {
        if (it->next() == object)
            return true;
    }
    return false;
}

int32_t CmContainer::occurrencesOf(const CmObject* object) const
{
    if (!object)
        return 0;
    int32_t n = 0;
    std::unique_ptr<CmIterator> it(newIterator());
    while (!it->isDone()) {
        if (object->isEqual(it->next()))
            ++n;
    }
    return n;
}

int32_t CmContainer::indexOf(const CmObject* object) const
{
    if (!object)
        return -1;
    std::unique_ptr<CmIterator> it(newIterator());
    for (int32_t i = 0; !it->isDone(); ++i) {
        if (object->isEqual(it->next()))
            return i;
    }
    return -1;
}

CmObject* CmContainer::copyOfElement(CmObject* element) const
{
    return mode_ == kModeOwned ? element->clone() : element;
}

void CmContainer::addCopiesOf(const CmContainer& other)
{
    // Taken first: a container copied into itself must not walk what it is adding.
    std::vector<CmObject*> elements;
    elements.reserve(size_t(std::max(other.getCount(), 0)));
    std::unique_ptr<CmIterator> it(other.newIterator());
    while (!it->isDone())
        elements.push_back(it->next());
    for (CmObject* element : elements) {
        CmObject* copy = copyOfElement(element);
        // A refused clone still carries the reference made for it and must be given back; a
        // refused element of the source was never this container's to release.
        if (copy && !add(copy) && copy != element)
            copy->release();
    }
}

void CmContainer::copyFrom(const CmContainer& other)
{
    // The mode goes first because copyOfElement and the retain inside add both consult it.
    mode_ = other.mode_;
    addCopiesOf(other);
}

void CmContainer::copyClonesOnly(const CmContainer& other)
{
    mode_ = other.mode_;
    if (mode_ == kModeOwned)
        addCopiesOf(other);
}

bool CmContainer::addAll(const CmContainer& other)
{
    addCopiesOf(other);
    return true;
}

CmObject* CmContainer::detect(bool (*predicate)(CmObject*, void*), void* argument) const
{
    if (!predicate)
        return nullptr;
    std::unique_ptr<CmIterator> it(newIterator());
    while (!it->isDone()) {
        CmObject* element = it->next();
        if (predicate(element, argument))
            return element;
    }
    return nullptr;
}

// Not the mirror of retainElement: in mode 1 the container takes over the reference its caller
// already holds, so there is a release on leaving but no retain on entering.
void CmContainer::releaseElement(CmObject* element) const
{
    if (element && (mode_ == kModeOwned || mode_ == kModeShared))
        element->release();
}

bool CmContainer::givesBack(Mode mode, const CmObject*) const { return mode != kModeNone; }

void CmContainer::retainElement(CmObject* element) const
{
    if (element && mode_ == kModeShared)
        element->retain();
}

bool CmContainer::readOwnershipMode(FByteStream& stream)
{
    int16_t mode = 0;
    // Read into a local so that a bad value leaves the current mode standing.
    if (!stream.readInt16(mode) || !isValidMode(mode))
        return false;
    mode_ = mode;
    return true;
}

std::ostream& CmContainer::printOn(std::ostream& out) const
{
    out << getClassName() << " contains -" << std::endl;
    std::unique_ptr<CmIterator> it(newIterator());
    while (!it->isDone())
        it->next()->printOn(out);
    return out;
}

bool CmContainer::writeElements(FArchive& archive) const
{
    FByteStream* stream = archive.getStream();
    // The count is getCount, not getSize, because the reading loop expects one record per element.
    if (!stream || !stream->writeInt16(mode_) || !stream->writeInt32(getCount()))
        return false;
    std::unique_ptr<CmIterator> it(newIterator());
    while (!it->isDone()) {
        if (!archive.writeObject(it->next(), true))
            return false;
    }
    return true;
}

bool CmContainer::readElements(FArchive& archive)
{
    // Mode 0 keeps add from retaining. In stored mode 2, for instance, readObject hands over one
    // reference, add adds none, and the later removal releases that one; with mode 2 already set
    // the count would stay one too high.
    mode_ = kModeNone;
    FByteStream* stream = archive.getStream();
    int16_t storedMode = 0;
    int32_t count = 0;
    if (!stream || !stream->readInt16(storedMode) || !stream->readInt32(count))
        return false;
    // A stored mode outside 0..2 is not guessed at: nothing is read.
    if (!isValidMode(storedMode))
        return false;
    // A count beyond what the stream holds ends at the first record that does not come.
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        CmObject* element = archive.readObject("CmObject", true);
        if (!element) {
            ok = false;
        } else if (element == this || (givesBack(storedMode, element) && archive.isBeingRead(element)) ||
                   chainsAlready(element) || (chainsItsElements() && archive.isChainedByARead(element)) ||
                   !add(element)) {
            // Refused (a full array, a set's duplicate, a link already in this chain or in
            // another read from the same file), or the container itself or an object
            // enclosing it, which would keep each other alive for ever: the file does not
            // fit the container, and the reference goes back.
            element->release();
            ok = false;
        } else {
            // Noted only after add has succeeded, so that a refused element is not taken for a
            // chained one.
            if (chainsItsElements())
                archive.noteChained(element);
            // This container will not count the reference readObject handed over.
            if (!givesBack(storedMode, element))
                archive.lendObject(element);
        }
    }
    // Set even after a failed read: in modes 1 and 2 the elements added before the failure came
    // with references that their removal must release.
    mode_ = storedMode;
    return ok;
}

void registerContainerClasses()
{
    // No factory is given, because the class has pure virtual methods and cannot be instantiated.
    registerClass<CmContainer>(FShared::classRecord(), nullptr);
}

} // namespace lumetra
