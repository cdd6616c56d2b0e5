// The create-user and retrieve-password form stands in the middle of the screen by its own
// height in both modes: the shorter retrieval form leaves no strip of the dialog under it
// showing below its bottom edge.
#include <QScreen>

#include <gtest/gtest.h>

#include "CCreateUserDlg.h"
#include "TestPageHost.h"

namespace {

TEST(CreateUserPlacement, CentredByItsOwnHeightInBothModes) {
    TestPageHost host;
    ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
    struct Case {
        int mode;
        int height;
    } cases[] = {{CCreateUserDlg::ModeCreate, 290}, {CCreateUserDlg::ModeRetrieve, 220}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CCreateUserDlg dlg(host.BusinessDatabase(), c.mode, QStringLiteral("老板"));
        ASSERT_NE(dlg.screen(), nullptr);
        const QRect screen = dlg.screen()->geometry();
        const QRect placed = dlg.geometry();
        EXPECT_EQ(placed.size(), QSize(380, c.height));
        // Five pixels above the middle, both ways, to the pixel that integer halves allow.
        EXPECT_LE(
            std::abs((placed.top() - screen.top()) - (screen.bottom() - placed.bottom()) + 10), 1);
        EXPECT_LE(std::abs((placed.left() - screen.left()) - (screen.right() - placed.right())), 1);
    }
}

}  // namespace
