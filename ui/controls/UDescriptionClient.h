#pragma once
// The call-back interface of the object that controls a skin-built interface: the
// builder asks it for the value of a named control, for named conditions and custom
// views, lets it check or replace each view built and tells it of each view made; views
// and windows send it messages. Controllers implement it beside their CmObject base.

#include <cstdint>
#include <vector>

namespace lumetra {

class CmObject;
class FMessage;
class UIDescription;
class UIElement;
class UValue;
class UView;

class UDescriptionClient {
public:
    virtual ~UDescriptionClient() = default;
    // Counted controllers answer these with their reference counting.
    virtual void retain() {}
    virtual void release() {}
    // The object behind the interface.
    virtual CmObject* getObject() { return nullptr; }
    // True when handled.
    virtual bool handleMessage(FMessage*) { return false; }
    // The value of a named control; not retained for the caller.
    virtual UValue* getValue(const char* name) = 0;
    virtual bool testCondition(const char*) { return false; }
    virtual void* lookup(const char*) { return nullptr; }
    // A view to use instead of building the element; the caller holds its reference.
    virtual UView* createCustomView(UIElement* /*element*/, UIDescription* /*description*/) { return nullptr; }
    // The view to keep, possibly a replacement.
    virtual UView* verifyView(UView* view, UIElement* /*element*/) { return view; }
    // A template (its element) has been built into the view.
    virtual void viewCreated(UView*, UIElement*) {}
};

// Passes every call on to a target client (not retained), for controllers that answer a
// few names themselves.
class UDescriptionClientForwarder : public UDescriptionClient {
public:
    explicit UDescriptionClientForwarder(UDescriptionClient* target = nullptr) : target_(target) {}

    UDescriptionClient* getTarget() const { return target_; }
    void setTarget(UDescriptionClient* target) { target_ = target; }

    void retain() override;
    void release() override;
    CmObject* getObject() override;
    bool handleMessage(FMessage* message) override;
    UValue* getValue(const char* name) override;
    bool testCondition(const char* name) override;
    void* lookup(const char*) override { return nullptr; }
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    UView* verifyView(UView* view, UIElement* element) override;
    void viewCreated(UView* view, UIElement* element) override;

private:
    UDescriptionClient* target_;
};

// Several clients asked in insertion order. Counted: made with one reference, destroyed
// by the release that takes the count to 0; an owning list holds one reference on each
// client it keeps.
class UDescriptionClientList : public UDescriptionClient {
public:
    explicit UDescriptionClientList(UDescriptionClient* first = nullptr, bool owning = true);
    UDescriptionClientList(const UDescriptionClientList&) = delete;
    UDescriptionClientList& operator=(const UDescriptionClientList&) = delete;

    void addClient(UDescriptionClient* client);
    // The first occurrence; nothing when absent.
    void removeClient(UDescriptionClient* client);
    int32_t countClients() const { return int32_t(clients_.size()); }
    int32_t getRetainCount() const { return count_; }
    bool isOwning() const { return owning_; }

    void retain() override { ++count_; }
    void release() override;
    CmObject* getObject() override;
    bool handleMessage(FMessage* message) override;
    UValue* getValue(const char* name) override;
    bool testCondition(const char* name) override;
    void* lookup(const char*) override { return nullptr; }
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    UView* verifyView(UView* view, UIElement* element) override;
    void viewCreated(UView* view, UIElement* element) override;

protected:
    // Only release destroys a list.
    ~UDescriptionClientList() override;

private:
    int32_t count_ = 1;
    bool owning_;
    std::vector<UDescriptionClient*> clients_;
};

} // namespace lumetra
