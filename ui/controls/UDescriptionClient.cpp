/*
 * Passes a builder's call-backs on, either to one target or to several clients. Without a target
 * the forwarder gives a neutral answer: null, false or, from verifyView, the view it was handed.
 * The list goes through its clients in insertion order and stops at the first useful answer, but
 * viewCreated reaches every client and getObject asks only the first.
 */
#include "ui/controls/UDescriptionClient.h"

#include <algorithm>

namespace lumetra {

// The forwarder keeps no count of its own: references taken through it land on the target, so a
// retain and its release balance only while the target stays the same.
void UDescriptionClientForwarder::retain()
{
    if (target_)
        target_->retain();
}

void UDescriptionClientForwarder::release()
{
    if (target_)
        target_->release();
}

CmObject* UDescriptionClientForwarder::getObject() { return target_ ? target_->getObject() : nullptr; }

bool UDescriptionClientForwarder::handleMessage(FMessage* message)
{
    return target_ && target_->handleMessage(message);
}

UValue* UDescriptionClientForwarder::getValue(const char* name) { return target_ ? target_->getValue(name) : nullptr; }

bool UDescriptionClientForwarder::testCondition(const char* name) { return target_ && target_->testCondition(name); }

UView* UDescriptionClientForwarder::createCustomView(UIElement* element, UIDescription* description)
{
    return target_ ? target_->createCustomView(element, description) : nullptr;
}

UView* UDescriptionClientForwarder::verifyView(UView* view, UIElement* element)
{
    return target_ ? target_->verifyView(view, element) : view;
}

void UDescriptionClientForwarder::viewCreated(UView* view, UIElement* element)
{
    if (target_)
        target_->viewCreated(view, element);
}

UDescriptionClientList::UDescriptionClientList(UDescriptionClient* first, bool owning) : owning_(owning)
{
    if (first)
        addClient(first);
}

UDescriptionClientList::~UDescriptionClientList()
{
    // Emptied before any release, so a client that calls back into the list while it is going
    // finds no entries.
    std::vector<UDescriptionClient*> clients;
    clients.swap(clients_);
    if (owning_)
        for (UDescriptionClient* client : clients)
            client->release();
}

void UDescriptionClientList::release()
{
    if (--count_ <= 0)
        delete this;
}

void UDescriptionClientList::addClient(UDescriptionClient* client)
{
    if (!client)
        return;
    // Duplicates are accepted: a client added twice is asked twice and needs two removals.
    clients_.push_back(client);
    if (owning_)
        client->retain();
}

void UDescriptionClientList::removeClient(UDescriptionClient* client)
{
    auto it = std::find(clients_.begin(), clients_.end(), client);
    if (it == clients_.end())
        return;
    // Erased before the release, which may destroy the client, so the list never keeps a dangling
    // entry.
    clients_.erase(it);
    if (owning_)
        client->release();
}

CmObject* UDescriptionClientList::getObject() { return clients_.empty() ? nullptr : clients_.front()->getObject(); }

bool UDescriptionClientList::handleMessage(FMessage* message)
{
    return std::any_of(clients_.begin(), clients_.end(),
                       [message](UDescriptionClient* client) { return client->handleMessage(message); });
}

UValue* UDescriptionClientList::getValue(const char* name)
{
    for (UDescriptionClient* client : clients_)
        if (UValue* value = client->getValue(name))
            return value;
    return nullptr;
}

bool UDescriptionClientList::testCondition(const char* name)
{
    return std::any_of(clients_.begin(), clients_.end(),
                       [name](UDescriptionClient* client) { return client->testCondition(name); });
}

UView* UDescriptionClientList::createCustomView(UIElement* element, UIDescription* description)
{
    for (UDescriptionClient* client : clients_)
        if (UView* view = client->createCustomView(element, description))
            return view;
    return nullptr;
}

UView* UDescriptionClientList::verifyView(UView* view, UIElement* element)
{
    // The first client to return something other than the view it was given, null included, ends
    // the search; later clients never see the replacement.
    for (UDescriptionClient* client : clients_)
        if (UView* kept = client->verifyView(view, element); kept != view)
            return kept;
    return view;
}

void UDescriptionClientList::viewCreated(UView* view, UIElement* element)
{
    // A snapshot: a client may change the list while it is told.
    const std::vector<UDescriptionClient*> clients = clients_;
    for (UDescriptionClient* client : clients)
        client->viewCreated(view, element);
}

} // namespace lumetra
