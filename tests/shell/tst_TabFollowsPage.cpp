// The highlighted tab of the real main window names the page it shows, whatever took the user
// there: a tab, the strip's overflow menu, a guidance bubble, the settings button, closing a
// tab, or the program's next start. What is on the screen is compared with what the strip
// draws for its current tab, so a strip that was not repainted shows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "CMainTabCtrl.h"
#include "CMsgLeadDlg.h"
#include "CNumberEdit.h"
#include "CPageFactory.h"
#include "CRecordEntryDlg.h"
#include "CZelMainDlg.h"
#include "MainWindowKit.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// Answers every guidance bubble as it comes: with the button of the wanted text where the
// bubble offers it, else with its right-hand button.
class BubbleAnswerer {
public:
    explicit BubbleAnswerer(const QString& wanted) : m_wanted(wanted) {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] {
            auto* d = qobject_cast<CMsgLeadDlg*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            QPushButton* chosen = nullptr;
            for (auto* b : d->findChildren<QPushButton*>()) {
                if (!b->isVisible()) continue;
                if (b->text() == m_wanted) {
                    chosen = b;
                    break;
                }
                chosen = b;
            }
            if (chosen && chosen->text() == m_wanted) ++wantedClicks;
            if (chosen)
                QTest::mouseClick(chosen, Qt::LeftButton);
            else
                d->reject();
        });
        m_poll.start(5);
    }
    int wantedClicks = 0;

private:
    QString m_wanted;
    QTimer m_poll;
};

class TabFollowsPage : public FreshBookTest {
protected:
    // The strip as the screen shows it now, against the strip drawn afresh from its state.
    static bool ScreenShowsStrip(CMainTabCtrl* strip) {
        const QPoint at = strip->mapTo(strip->window(), QPoint(0, 0));
        const QImage onScreen = strip->screen()
                                    ->grabWindow(strip->window()->winId(), at.x(), at.y(),
                                                 strip->width(), strip->height())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        const QImage drawn = strip->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return !onScreen.isNull() && onScreen == drawn;
    }

    // The tab shown as current names the page on show, and the screen shows that tab.
    static void ExpectHighlighted(CZelMainDlg& w, const QString& name, const char* path) {
        SCOPED_TRACE(path);
        CMainTabCtrl* strip = w.TabCtrl();
        TQB_TRY_VERIFY(strip->CurrentItem() && strip->CurrentItem()->strName == name);
        TQB_TRY_VERIFY(w.GetCurrentPage() && w.GetCurrentPage()->isVisible());
        if (auto* entry = qobject_cast<CRecordEntryDlg*>(w.GetCurrentPage())) {
            EXPECT_EQ(entry->ModeText(), name);
        }
        for (QWidget* page : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (dynamic_cast<ITabPage*>(page) && page != w.GetCurrentPage()) {
                EXPECT_FALSE(page->isVisible()) << page->metaObject()->className();
            }
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return ScreenShowsStrip(strip); }))
            << "the screen still shows another tab highlighted";
        strip->grab().save(ScreenshotPath(QStringLiteral("tabfollows_%1.png").arg(path)));
    }

    static void SaveAmount(CZelMainDlg& w, const QString& amount) {
        auto* page = qobject_cast<CRecordEntryDlg*>(w.GetCurrentPage());
        ASSERT_TRUE(page);
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        page->AmountEdit()->setFocus();
        QTest::keyClicks(page->AmountEdit(), amount);
        QTest::keyClick(page->AmountEdit(), Qt::Key_Return);
    }
};

TEST_F(TabFollowsPage, EveryPathToAPageHighlightsItsTab) {
    CPageFactory pages;
    {
        CZelMainDlg w(&pages);
        StartMainWindow(w);
        CMainTabCtrl* strip = w.TabCtrl();
        ExpectHighlighted(w, QStringLiteral("收入"), "start");

        // The first saved income leads to the expense page: "现在试试".
        {
            BubbleAnswerer answer(QStringLiteral("现在试试"));
            SaveAmount(w, QStringLiteral("12"));
            TQB_TRY_VERIFY(answer.wantedClicks == 1);
            ExpectHighlighted(w, QStringLiteral("支出"), "tip_try_now");
        }

        // Back to 收入, then to 支出 with the mouse on the tabs.
        ClickTab(strip, 0);
        ExpectHighlighted(w, QStringLiteral("收入"), "tab_income");
        ClickTab(strip, 1);
        ExpectHighlighted(w, QStringLiteral("支出"), "tab_payout");

        // The first saved expense: its bubble's "我知道了" keeps the expense page.
        {
            BubbleAnswerer answer(QStringLiteral("我知道了"));
            SaveAmount(w, QStringLiteral("5"));
            TQB_TRY_VERIFY(answer.wantedClicks >= 1);
            ExpectHighlighted(w, QStringLiteral("支出"), "tip_understood");
        }

        // The settings button opens 设置 (its first-use tip read); its close mark leads back
        // to the page before it.
        ClickTab(strip, 0);
        ExpectHighlighted(w, QStringLiteral("收入"), "tab_income_again");
        {
            BubbleAnswerer answer(QStringLiteral("我知道了"));
            QTest::mouseClick(w.SettingsButton(), Qt::LeftButton);
            ExpectHighlighted(w, QStringLiteral("设置"), "settings_button");
            TQB_TRY_VERIFY(answer.wantedClicks >= 1);
        }
        const QRect mark = CMainTabCtrl::CloseMarkRect(CMainTabCtrl::SlotRect(strip->rect(), 3));
        ClickAt(strip, mark.center());
        ExpectHighlighted(w, QStringLiteral("收入"), "settings_closed");

        // A window too narrow for all tabs offers the others from the arrow.
        w.resize(w.minimumWidth(), w.height());
        if (strip->ItemCount() > strip->VisibleCount()) {
            const QString wanted = strip->ItemAt(strip->VisibleCount())->strName;
            auto* poll = new QTimer(strip);
            QObject::connect(poll, &QTimer::timeout, [poll] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu || !menu->isVisible()) return;
                poll->stop();
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            poll->start(5);
            ClickAt(strip, strip->ArrowRect().center());
            ExpectHighlighted(w, wanted, "overflow_menu");
        }
    }

    // The next start opens on 收入, highlighted.
    CZelMainDlg again(&pages);
    ASSERT_TRUE(again.OnInitDialog());
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    ExpectHighlighted(again, QStringLiteral("收入"), "restart");
}

}  // namespace
