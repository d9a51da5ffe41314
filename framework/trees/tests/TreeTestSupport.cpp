/*
 * Supplies what the tree tests run on: models released together, an informer that answers from a
 * map and from switches the test sets, and a view that records its updates. The informer updates
 * its counters and log before it answers, so vetoed removals and moves are recorded as well.
 */
#include "framework/trees/tests/TreeTestSupport.h"

namespace lumetra::test {

Models::~Models()
{
    // Gives back the reference each model was created with. Tests declare Models first, so it is
    // destroyed after their other locals.
    for (GModel* m : all)
        m->release();
}

GModel* Models::make(const char* name)
{
    all.push_back(new GModel(name));
    return all.back();
}

bool CountingInformer::getChildren(CmObject* object, CmContainer& list, int32_t& flags)
{
    ++getChildrenCalls;
    // Uses find() because operator[] would add a key and so turn the object into a folder for
    // hasChildren().
    auto found = children.find(object);
    if (found == children.end())
        return false;
    for (CmObject* child : found->second)
        list.add(child);
    flags = outFlags;
    return true;
}

int32_t CountingInformer::countChildren(CmObject* object, bool)
{
    ++countCalls;
    if (!countKnown)
        return -1;
    auto found = children.find(object);
    return found == children.end() ? 0 : int32_t(found->second.size());
}

bool CountingInformer::removeObjects(CmContainer& objects, CmObject*)
{
    ++removeCalls;
    log.push_back("remove " + std::to_string(objects.getCount()));
    return allowRemove;
}

bool CountingInformer::moveObjects(CmContainer& objects, CmObject*, CmObject*)
{
    ++moveCalls;
    log.push_back("move " + std::to_string(objects.getCount()));
    return allowMove;
}

bool CountingInformer::insertObjects(CmContainer&, GTreeEntry*) { return allowInsert; }

void LoggingView::update(CmObject* sender, int32_t hint)
{
    auto* entry = sender && sender->isA("GTreeEntry") ? static_cast<GTreeEntry*>(sender) : nullptr;
    CmStr name;
    if (entry)
        tree->getEntryName(entry, name);
    if (log)
        log->push_back(std::string(name.text()) + ":" + std::to_string(hint));
    flagsSeen.push_back(entry ? entry->getFlags() : int16_t(0));
}

std::string childNames(GTree* tree, GTreeEntry* entry)
{
    std::string out;
    for (GTreeEntry* c = entry ? entry->getFirstChild() : nullptr; c; c = c->getNextSibling()) {
        CmStr name;
        // A child without a usable name still leaves a mark in the result.
        if (!tree->getEntryName(c, name) || name.isEmpty())
            name = "?";
        if (!out.empty())
            out += ' ';
        out += name.text();
    }
    return out;
}

} // namespace lumetra::test
