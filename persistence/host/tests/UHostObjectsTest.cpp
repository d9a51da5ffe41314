#include <gtest/gtest.h>

#include "foundation/misc/FHostClassEntry.h"
#include "persistence/host/FHostClasses.h"
#include "persistence/host/UHostListWindow.h"

namespace lumetra {
namespace {

class UserHostObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        FHostClassEntry::resetForTesting();
        UHostListWindow::resetForTesting();
        ASSERT_TRUE(registerUserHostClasses());
    }
    void TearDown() override
    {
        FHostClassEntry::resetForTesting();
        UHostListWindow::resetForTesting();
    }

    template <class Interface>
    static Interface* make()
    {
        return static_cast<Interface*>(FHostClassEntry::createByUID(Interface::iidBytes));
    }
};

TEST_F(UserHostObjects, TheListWindowAnswersNotInitialisedUntilOpenedAndKeepsItsFirstWindow)
{
    auto* list = make<UHostListWindowInterface>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->show(1), 5);
    EXPECT_EQ(list->addLine("early"), 5);
    EXPECT_EQ(list->clear(), 5);
    EXPECT_EQ(list->count(), 0);

    EXPECT_EQ(list->open("Plug-in Information"), 0);
    EXPECT_EQ(list->open("Another"), 1);
    const UHostListWindowRecord* window = UHostListWindow::fromInterface(list)->getWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title, "Plug-in Information");
    EXPECT_EQ(list->addLine("one"), 0);
    EXPECT_EQ(list->addLine(nullptr), 0);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(window->lines, (std::vector<std::string>{"one", ""}));
    EXPECT_EQ(list->clear(), 0);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->show(0), 0);
    EXPECT_FALSE(window->shown);
    EXPECT_EQ(list->release(), 0u);
    EXPECT_TRUE(UHostListWindow::windowsLeftOnScreen().empty()); // a hidden window closes
}

TEST_F(UserHostObjects, AShownListWindowStaysOnScreenAfterItsObjectIsGone)
{
    auto* list = make<UHostListWindowInterface>();
    ASSERT_EQ(list->open("Log"), 0);
    list->addLine("kept");
    list->show(1);
    list->release();
    ASSERT_EQ(UHostListWindow::windowsLeftOnScreen().size(), 1u);
    EXPECT_EQ(UHostListWindow::windowsLeftOnScreen()[0]->lines, std::vector<std::string>{"kept"});
}

TEST_F(UserHostObjects, EachObjectAnswersTheBaseIdentifierAndItsOwnOnly)
{
    auto* list = make<UHostListWindowInterface>();
    ASSERT_NE(list, nullptr);
    void* out = nullptr;
    EXPECT_EQ(list->queryInterface(CmUnknownInterface::iidBytes, &out), 0);
    EXPECT_NE(out, nullptr);
    static_cast<CmUnknownInterface*>(out)->release();
    EXPECT_EQ(list->queryInterface(UHostListWindowInterface::iidBytes, &out), 0);
    EXPECT_EQ(out, list);
    list->release();
    EXPECT_EQ(list->queryInterface(UHostProgressInterface::iidBytes, &out), -1);
    EXPECT_EQ(out, nullptr);
    list->release();
}

} // namespace
} // namespace lumetra
