/*
 * Supplies small classes for archive tests: linked nodes that may form cycles, a base and a
 * derived version, a record read short, a body that fails, and a box with one member.
 * registerArchiveTestClasses has to run before a reader meets them, since stored class names are
 * looked up in the registry. Members are held by one reference each and released on destruction,
 * so a cycle must be cut with unlink first.
 */
#include "persistence/archives/tests/ArchiveTestClasses.h"

#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

#include <algorithm>

namespace lumetra {

void registerArchiveTestClasses()
{
    using namespace testing;
    registerClass<TNode>(FShared::classRecord(), &createDefaultInstance<TNode>, 3);
    registerClass<TBase>(FShared::classRecord(), &createDefaultInstance<TBase>, 1);
    registerClass<TDerived>(TBase::classRecord(), &createDefaultInstance<TDerived>, 2);
    registerClass<TShortReader>(FShared::classRecord(), &createDefaultInstance<TShortReader>);
    registerClass<TFailing>(FShared::classRecord(), &createDefaultInstance<TFailing>);
    registerClass<TBox>(FShared::classRecord(), &createDefaultInstance<TBox>);
}

namespace testing {

TNode::~TNode() { unlink(); }

void TNode::unlink()
{
    // Copied out and cleared before any release, because a release can lead back through a cycle
    // to this node, whose unlink then finds nothing to release twice. The locals stay usable even
    // if the node itself is destroyed.
    CmObject* l = left;
    CmObject* r = right;
    left = right = nullptr;
    if (l)
        l->release();
    if (r)
        r->release();
}

bool TNode::write(FArchive& archive)
{
    return archive.getStream()->writeInt32(value) && archive.writeString(name) &&
           archive.writeSharedObject(left) && archive.writeSharedObject(right);
}

bool TNode::read(FArchive& archive)
{
    if (!archive.getStream()->readInt32(value) || !archive.readString(name))
        return false;
    left = archive.readSharedObject(nullptr);
    // A null left may be a stored null, so only the archive's error tells a failure.
    if (archive.getError() == 0)
        right = archive.readSharedObject(nullptr);
    if (archive.getError() == 0)
        return true;
    unlink(); // a failed object lets go of what it read, so no cycle outlives it
    return false;
}

bool TBase::write(FArchive& archive) { return archive.getStream()->writeInt32(base); }

bool TBase::read(FArchive& archive) { return archive.getStream()->readInt32(base); }

bool TDerived::write(FArchive& archive) { return TBase::write(archive) && archive.getStream()->writeInt32(derived); }

bool TDerived::read(FArchive& archive)
{
    seenVersion = archive.getClassVersion();
    // FSimpleArchive answers 0 here, as it stores no version for a base class.
    seenBaseVersion = archive.getStoredClassVersion("TBase");
    return TBase::read(archive) && archive.getStream()->readInt32(derived);
}

bool TShortReader::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // Writes 12 bytes of which read takes 4, leaving 8 unread in the record.
    return s->writeInt32(first) && s->writeInt32(-1) && s->writeInt32(-2);
}

bool TShortReader::read(FArchive& archive) { return archive.getStream()->readInt32(first); }

int32_t TFailing::destroyed = 0;
TFailing* TFailing::lastRead = nullptr;

TFailing::~TFailing()
{
    ++destroyed;
    if (member)
        member->release();
}

bool TFailing::write(FArchive& archive)
{
    archive.writeSharedObject(member);
    return false; // the record is complete, but the object reports a failure
}

bool TFailing::read(FArchive& archive)
{
    // Takes no reference, so lastRead does not keep the object alive.
    lastRead = this;
    member = archive.readSharedObject(nullptr);
    return false;
}

TBox::~TBox()
{
    if (member)
        member->release();
}

bool TBox::write(FArchive& archive)
{
    return archive.getStream()->writeInt32(value) && archive.writeObject(member, true);
}

bool TBox::read(FArchive& archive)
{
    if (!archive.getStream()->readInt32(value))
        return false;
    member = archive.readObject(nullptr, true);
    return archive.getError() == 0;
}

std::vector<uint8_t> renamed(std::vector<uint8_t> bytes, const std::string& from, const std::string& to)
{
    auto at = bytes.begin();
    while ((at = std::search(at, bytes.end(), from.begin(), from.end())) != bytes.end()) {
        // Overwrites in place without resizing, so to must be as long as from: TNode to XNode
        // changes 5 bytes and moves none.
        std::copy(to.begin(), to.end(), at);
        at += std::ptrdiff_t(to.size());
    }
    return bytes;
}

} // namespace testing
} // namespace lumetra
