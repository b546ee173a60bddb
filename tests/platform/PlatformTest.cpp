// The platform layer's widgets: radio group and up-down events, the exception box. The
// canvas has its own tests (CanvasTest.cpp).
#include "platform/Platform.h"
#include "platform/RadioGroup.h"
#include "platform/UpDown.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QString>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

TEST(RadioGroupTest, ClickFiresOnlyWhenTheIndexChanges) {
    platform::RadioGroup g("Axis", {"a", "b", "c"});
    QSignalSpy spy(&g, &platform::RadioGroup::clicked);
    EXPECT_EQ(g.itemIndex(), -1) << "no item at start";
    g.setItemIndex(1);
    g.setItemIndex(1);
    EXPECT_EQ(spy.count(), 1);
    g.button(2)->click(); // the user
    EXPECT_EQ(g.itemIndex(), 2);
    EXPECT_FALSE(g.button(1)->isChecked());
    g.button(2)->click();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(g.button(2)->isChecked());
}

TEST(UpDownTest, ClicksOnlyWhenItsOwnPositionChanges) {
    platform::UpDown u;
    std::vector<int> seen;
    QObject::connect(&u, &platform::UpDown::clicked,
                     [&](platform::TUDBtnType b) { seen.push_back(b); });
    u.press(platform::btPrev); // at 0: nothing
    u.press(platform::btNext);
    u.press(platform::btPrev);
    EXPECT_EQ(seen, (std::vector<int>{platform::btNext, platform::btPrev}));
    for (int i = 0; i < 105; ++i)
        u.press(platform::btNext);
    EXPECT_EQ(u.position(), 100);
    EXPECT_EQ(seen.size(), 102u);
}

TEST(GuardTest, AnEscapingExceptionIsShownAndTheProgramGoesOn) {
    std::vector<QString> shown;
    auto previous = platform::SetExceptionBoxHandler([&](const QString& m) { shown.push_back(m); });
    platform::Guarded([] { throw std::runtime_error("Floating point division by zero"); });
    bool after = false;
    platform::Guarded([&] { after = true; });
    platform::SetExceptionBoxHandler(previous);
    EXPECT_EQ(shown, std::vector<QString>{"Floating point division by zero"});
    EXPECT_TRUE(after);
}
