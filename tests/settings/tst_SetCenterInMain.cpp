#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>

#include "CImageTextBtn.h"
#include "CMainTabCtrl.h"
#include "CMsgLeadDlg.h"
#include "CPageFactory.h"
#include "CProductInfoDlg.h"
#include "CSetCenterDlg.h"
#include "CSkinEdit.h"
#include "CZelMainDlg.h"
#include "PopupTestKit.h"
#include "SettingsTestKit.h"
#include "../shell/MainWindowKit.h"
#include "UiWait.h"

namespace {

TEST(SetCenterInMainWindow, SettingsTabOpensTheCentreWithItsTipAndProducts) {
    QuietMaskWarnings();
    ASSERT_TRUE(LinkSkinImages());
    QFile::remove(TestProgramFolder() + "data.info");
    QFile::remove(TestProgramFolder() + "web.info");
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    StartMainWindow(dlg);
    if (::testing::Test::HasFatalFailure()) return;

    QString tipText;
    {
        auto tip = WhenModal<CMsgLeadDlg>([&](CMsgLeadDlg* d) {
            SaveShapedShot(&dlg, "settings_main_tip.png");
            for (auto* b : d->findChildren<QPushButton*>())
                if (b->isVisible() && b->text().contains(QStringLiteral("我知道了")))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        ClickTab(dlg.TabCtrl(), 3);
        EXPECT_SOON(tip.Done());
    }
    auto* centre = qobject_cast<CSetCenterDlg*>(dlg.GetCurrentPage());
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->CurrentTask(), CSetCenterDlg::TaskClearData);
    EXPECT_SOON(!centre->TipPending());

    QTest::mouseClick(centre, Qt::LeftButton, {},
                      centre->TaskRect(CSetCenterDlg::TaskProducts).center());
    auto* products = qobject_cast<CProductInfoDlg*>(centre->ShownPage());
    ASSERT_NE(products, nullptr);
    QTest::mouseClick(products->findChild<QWidget*>("btnAdd"), Qt::LeftButton);
    TypeInto(products->NameEdit(), QStringLiteral("矿泉水"));
    QTest::keyClick(products->NameEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg.BusinessDatabase().execScalar(
                  "select count(*) from Product where productName = '矿泉水';"),
              1);
    EXPECT_EQ(products->RowCount(), 1);
    SaveShapedShot(&dlg, "settings_main_products.png");
    // Back to another tab and again: the page is kept and refreshed, the tip stays away.
    ClickTab(dlg.TabCtrl(), 0);
    ClickTab(dlg.TabCtrl(), 3);
    EXPECT_EQ(dlg.GetCurrentPage(), centre);
    EXPECT_EQ(centre->ShownPage(), products);
    EXPECT_SOON(!products->AddRowShown());
}

}  // namespace
