// The popup-menu skin: item sizes, the frame and its shape, hot, disabled, checked and sub-menu
// items, accelerators, switching on and off, and the look of a skinned menu.
#define QTEST_QPA_MOUSE_HANDLING
#include <QActionGroup>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QProxyStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "CNumberEdit.h"
#include "CSkinDraw.h"
#include "CSkinMenu.h"
#include "CSkinMenuWnd.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"

namespace {

// The skin is one shared object. Every test uses it through this accessor.
CSkinMenu* Skin() { return CSkinMenu::GetInstance(); }

// The edit menu of the skinned edits.
void FillEditMenu(QMenu& menu) {
    // The menu's actions() list holds six entries: the two separators take indices 2 and 4, so
    // index 3 is the third labelled item.
    menu.addAction(QStringLiteral("剪切"));
    menu.addAction(QStringLiteral("复制"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("粘帖"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("全部选择"));
}

void PopupAndWait(QMenu& menu, const QPoint& at = QPoint(120, 100)) {
    // ASSERT in a helper returns only from the helper, so the calling test goes on after a failed
    // exposure.
    menu.popup(at);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
}

// Acts on the popup menu that opens next, from its own event loop once it is up. A menu that
// does not open within thirty seconds sets failed and whatever popup is up then is closed, so
// a late menu cannot hang the test. Keep the result until the menu has run.
[[nodiscard]] ModalWait WhenMenuOpens(std::function<void(QMenu*)> action, bool* failed) {
    // Polling is needed because TrackPopupMenu and context menus block the caller until the menu
    // closes. The timer's slot runs inside that menu's own event loop.
    auto* poll = new QTimer;
    const QDeadlineTimer deadline(30000);
    // The connection's context is the timer itself. Stopping the timer before calling the action
    // makes the action run at most once.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, action, failed] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu && menu->isVisible()) {
            poll->stop();
            action(menu);
        } else if (deadline.hasExpired()) {
            poll->stop();
            *failed = true;
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        }
    });
    poll->start(5);
    return ModalWait(poll);
}

// Converting to RGB32 keeps pixel() values comparable between grabs whatever format the grab
// produced.
QImage Grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

class MenusTest : public ::testing::Test {
protected:
    // Linking the skin and loading its default bitmaps happens once for the whole suite. Each test
    // then switches the skin on for its own menus.
    static void SetUpTestSuite() {
        QuietMaskWarnings();
        ASSERT_TRUE(LinkGeneratedSkin());
        Skin()->SetDefaultBitmaps();
    }
    // Switching the skin off with no menu after every test makes each test start with it disabled.
    void TearDown() override { Skin()->Enable(0, nullptr, nullptr); }
    QWidget owner;
};

}  // namespace

TEST_F(MenusTest, ItemsAreAsWideAsTheWidestLabelAndAsHighAsTheirBitmaps) {
    QMenu menu;
    FillEditMenu(menu);
    Skin()->Enable(1, &menu, &owner);
    PopupAndWait(menu);
    const int hot = Skin()->HotBitmap().height(), sep = Skin()->SeparatorBitmap().height();
    ASSERT_GT(hot, 0);
    ASSERT_GT(sep, 0);
    const QFontMetrics fm(Skin()->MenuFont());
    int height = 0, width = -1;
    // Separators must be exactly as high as the separator bitmap. Every other item must be as high
    // as the hot bitmap, share one width and start 3 pixels from the left.
    for (QAction* a : menu.actions()) {
        const QRect r = menu.actionGeometry(a);
        height += r.height();
        if (a->isSeparator()) {
            EXPECT_EQ(r.height(), sep);
            continue;
        }
        EXPECT_EQ(r.height(), hot) << a->text().toStdString();
        if (width < 0) width = r.width();
        EXPECT_EQ(r.width(), width) << a->text().toStdString();
        EXPECT_EQ(r.left(), 3);
    }
    // The four-character label is the longest here. The item must fit 26 pixels before the text
    // and 11 after it.
    EXPECT_GE(width, 26 + fm.horizontalAdvance(QStringLiteral("全部选择")) + 11);
    // The frame is 3 pixels on every side.
    EXPECT_EQ(menu.width(), width + 6);
    EXPECT_EQ(menu.height(), height + 6);
    menu.hide();
}

TEST_F(MenusTest, FrameIsCutWhereTheBackgroundIsMagentaAndGoesWithTheWindow) {
    QMenu menu;
    FillEditMenu(menu);
    Skin()->Enable(1, &menu, &owner);
    PopupAndWait(menu);
    CSkinMenuWnd* wnd = CSkinMenuWnd::Of(&menu);
    ASSERT_TRUE(wnd);
    // The client area is the menu's rectangle less the 3-pixel frame on each side.
    EXPECT_EQ(wnd->ClientRect(), menu.rect().adjusted(3, 3, -3, -3));
    const QRegion shape = menu.mask();
    // The mask cuts both corners but keeps the centre and the middle of the top edge.
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(menu.width() - 1, menu.height() - 1)));
    EXPECT_TRUE(shape.contains(menu.rect().center()));
    EXPECT_TRUE(shape.contains(QPoint(menu.width() / 2, 0)));
    // Skinned menus of this program open at once, without animation.
    EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_AnimateMenu));
    EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_FadeMenu));

    // A menu that grows while open gets a frame and a shape of its new size.
    const QSize before = menu.size();
    menu.addAction(QStringLiteral("删除选中的行"));
    // The resize happens through the event loop, so the test waits up to 30 seconds for the new
    // size before checking mask and frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.size() != before; }, 30000));
    EXPECT_EQ(menu.mask().boundingRect(), menu.rect());
    EXPECT_FALSE(menu.mask().contains(QPoint(menu.width() - 1, menu.height() - 1)));
    EXPECT_EQ(wnd->FrameImage().size(), menu.size());
    // The window's skin object goes when the window closes.
    menu.hide();
    EXPECT_EQ(CSkinMenuWnd::Of(&menu), nullptr);
    // Once hidden, the menu must keep neither the skin window nor the CSkinMenuSB property.
    EXPECT_FALSE(menu.property("CSkinMenuSB").isValid());
}

TEST_F(MenusTest, HotItemDisabledOrNotAndGreyText) {
    QMenu menu;
    QAction* cut = menu.addAction(QStringLiteral("剪切"));
    QAction* paste = menu.addAction(QStringLiteral("粘帖"));
    paste->setEnabled(false);
    menu.addAction(QStringLiteral("全部选择"));
    Skin()->Enable(1, &menu, &owner);
    PopupAndWait(menu);
    const QRect pasteRect = menu.actionGeometry(paste);
    const QPoint probe(pasteRect.right() - 8, pasteRect.center().y());
    const QRgb before = Grab(menu).pixel(probe);
    // Moving through the first item before the disabled one makes the menu see a move from one
    // item into another.
    QTest::mouseMove(&menu, menu.actionGeometry(cut).center());
    QTest::mouseMove(&menu, pasteRect.center());
    EXPECT_EQ(menu.activeAction(), paste);
    const QImage hot = Grab(menu);
    EXPECT_NE(hot.pixel(probe), before);
    // Two grabs of the hot item must agree, so the hot look does not depend on when the grab is
    // taken.
    EXPECT_EQ(hot.pixel(probe), Grab(menu).pixel(probe));
    // Its text is grey, not black: the darkest ink in the label is the disabled colour.
    int darkest = 255;
    // The scan covers the label area, which starts 29 pixels into the item, as in the accelerator
    // test.
    for (int y = pasteRect.top(); y <= pasteRect.bottom(); ++y)
        for (int x = pasteRect.left() + 29; x < pasteRect.left() + 80; ++x)
            darkest = qMin(darkest, qGray(hot.pixel(x, y)));
    EXPECT_GE(darkest, 0x60);
    EXPECT_LE(darkest, 0x90);
    menu.hide();
}

TEST_F(MenusTest, AcceleratorIsRightAligned) {
    QString label, accel;
    // The label is split at the tab. A label without a tab comes back whole with an empty
    // accelerator.
    CSkinMenu::SplitAccelerator(QStringLiteral("复制\tCtrl+C"), &label, &accel);
    EXPECT_EQ(label, QStringLiteral("复制"));
    EXPECT_EQ(accel, QStringLiteral("Ctrl+C"));
    CSkinMenu::SplitAccelerator(QStringLiteral("全部选择"), &label, &accel);
    EXPECT_EQ(label, QStringLiteral("全部选择"));
    EXPECT_TRUE(accel.isEmpty());

    QMenu menu;
    QAction* copy = menu.addAction(QStringLiteral("复制"));
    copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    menu.addAction(QStringLiteral("全部选择"));
    Skin()->Enable(1, &menu, &owner);
    PopupAndWait(menu);
    const QRect r = menu.actionGeometry(copy);
    const QImage image = Grab(menu);
    // Ink in the last 20 pixels before the right margin, none just left of them.
    auto ink = [&](int from, int to) {
        for (int y = r.top() + 4; y < r.bottom() - 4; ++y)
            for (int x = from; x < to; ++x)
                if (qGray(image.pixel(x, y)) < 100) return true;
        return false;
    };
    // The accelerator's ink must lie in the 20 pixels left of a 4-pixel right margin, and the
    // label's ink must start at 29 pixels.
    EXPECT_TRUE(ink(r.right() - 4 - 20, r.right() - 4));
    EXPECT_TRUE(ink(r.left() + 29, r.left() + 50));
    menu.hide();
}

TEST_F(MenusTest, SubMenusAndMenusOpenedMeanwhileGetTheSkin) {
    QMenu menu;
    menu.addAction(QStringLiteral("收入"));
    QMenu* sub = menu.addMenu(QStringLiteral("导出"));
    sub->addAction(QStringLiteral("导出到Excel"));
    Skin()->Enable(1, &menu, &owner);
    // Enabling the parent also skins its sub-menu.
    EXPECT_TRUE(Skin()->IsSkinned(&menu));
    EXPECT_TRUE(Skin()->IsSkinned(sub));
    PopupAndWait(menu);
    // The sub-menu item is wider by the arrow.
    QMenu alone;
    alone.addAction(QStringLiteral("收入"));
    alone.addAction(QStringLiteral("导出"));
    Skin()->Enable(1, &alone, &owner);
    PopupAndWait(alone, QPoint(400, 100));
    // The two menus differ only by the sub-menu, so the item widths must differ by exactly the
    // arrow bitmap's width.
    EXPECT_EQ(menu.actionGeometry(menu.actions().at(1)).width(),
              alone.actionGeometry(alone.actions().at(1)).width() + Skin()->ArrowBitmap().width());
    alone.hide();
    menu.hide();

    // This menu was never passed to Enable. It gets the skin only because the skin is still on
    // when it pops up.
    QMenu later;
    later.addAction(QStringLiteral("刷新"));
    later.popup(QPoint(300, 300));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
    EXPECT_TRUE(Skin()->IsSkinned(&later));
    EXPECT_TRUE(CSkinMenuWnd::Of(&later));
    later.hide();
}

TEST_F(MenusTest, SwitchingOnTwiceAndOffRestoresTheMenusAsTheyWere) {
    QProxyStyle own;
    QMenu plain, styled;
    FillEditMenu(plain);
    FillEditMenu(styled);
    styled.setStyle(&own);
    // The application style is captured before Enable replaces the menu's style.
    QStyle* const appStyle = plain.style();
    Skin()->Enable(1, &plain, &owner);
    Skin()->Enable(1, &plain, &owner);
    Skin()->Enable(1, &styled, &owner);
    EXPECT_NE(plain.style(), appStyle);
    PopupAndWait(plain);
    plain.hide();
    // Switching off through one menu turns the whole skin off. It restores the application style
    // and clears WA_SetStyle on that menu, while the menu with its own proxy style gets that style
    // back.
    Skin()->Enable(0, &plain, &owner);
    EXPECT_FALSE(Skin()->IsEnabled());
    EXPECT_EQ(plain.style(), appStyle);
    EXPECT_FALSE(plain.testAttribute(Qt::WA_SetStyle));
    EXPECT_EQ(styled.style(), &own);
    EXPECT_FALSE(Skin()->IsSkinned(&plain));
    // Opened now, the menu has the application's look: no shape, no skin object, other sizes.
    PopupAndWait(plain);
    EXPECT_TRUE(plain.mask().isEmpty());
    EXPECT_EQ(CSkinMenuWnd::Of(&plain), nullptr);
    plain.hide();
}

// TrackPopupMenu answers the clicked action and leaves the skin off afterwards. Escape makes it
// answer null.
TEST_F(MenusTest, TrackPopupMenuAnswersTheChosenItem) {
    QMenu menu;
    FillEditMenu(menu);
    // Index 3 of the edit menu is the first item after the first separator.
    QAction* wanted = menu.actions().at(3);
    bool failed = false;
    {
        auto click = WhenMenuOpens(
            [&](QMenu* shown) {
                // The move makes the item active before it is clicked.
                QTest::mouseMove(shown, shown->actionGeometry(wanted).center());
                QTest::mouseClick(shown, Qt::LeftButton, {},
                                  shown->actionGeometry(wanted).center());
            },
            &failed);
        EXPECT_EQ(Skin()->TrackPopupMenu(&menu, QPoint(200, 200), &owner), wanted);
    }
    EXPECT_FALSE(failed);
    EXPECT_FALSE(Skin()->IsEnabled());

    {
        auto escape =
            WhenMenuOpens([](QMenu* shown) { QTest::keyClick(shown, Qt::Key_Escape); }, &failed);
        EXPECT_EQ(Skin()->TrackPopupMenu(&menu, QPoint(200, 200), &owner), nullptr);
    }
    EXPECT_FALSE(failed);
}

// The menu mixes shortcuts, a disabled item, a checked item, an exclusive pair, separators and a
// sub-menu, and the screenshot is taken with the checked item hot.
TEST_F(MenusTest, ScreenshotOfASkinnedMenu) {
    QMenu menu;
    QAction* add = menu.addAction(QStringLiteral("记一笔"));
    add->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    menu.addAction(QStringLiteral("复制"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    QAction* paste = menu.addAction(QStringLiteral("粘帖"));
    paste->setEnabled(false);
    menu.addSeparator();
    QAction* detail = menu.addAction(QStringLiteral("显示商品明细"));
    detail->setCheckable(true);
    detail->setChecked(true);
    auto* group = new QActionGroup(&menu);
    for (const QString& t : {QStringLiteral("按日统计"), QStringLiteral("按月统计")}) {
        QAction* a = menu.addAction(t);
        a->setCheckable(true);
        group->addAction(a);
    }
    group->actions().at(0)->setChecked(true);
    menu.addSeparator();
    QMenu* sub = menu.addMenu(QStringLiteral("导出"));
    sub->addAction(QStringLiteral("导出到Excel"));
    sub->addAction(QStringLiteral("打印"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("退出"));
    Skin()->Enable(1, &menu, &owner);
    PopupAndWait(menu);
    QTest::mouseMove(&menu, menu.actionGeometry(add).center());
    QTest::mouseMove(&menu, menu.actionGeometry(detail).center());
    EXPECT_TRUE(SaveShapedShot(&menu, QStringLiteral("menu_skinned.png"), 12));

    // The sub-menu open beside it, its item hot.
    QTest::mouseMove(&menu, menu.actionGeometry(menu.actions().at(8)).center());
    menu.setActiveAction(menu.actions().at(8));
    QTest::keyClick(&menu, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sub));
    EXPECT_TRUE(CSkinMenuWnd::Of(sub));
    EXPECT_TRUE(SaveShapedShot(sub, QStringLiteral("menu_submenu.png"), 12));
    menu.hide();
}

// However often a menu opens, none of its frame's key colour shows: a menu that is kept and
// opened again with the skin switched on and off around each opening (as the tray's is),
// through TrackPopupMenu, with its sub-menu, and the number edit's menu that each right-click
// makes anew.
TEST_F(MenusTest, NoKeyColourShowsAtAnyOpening) {
    using Look = std::function<void(QMenu*)>;
    QMenu kept;
    FillEditMenu(kept);
    QMenu parent;
    parent.addAction(QStringLiteral("收入"));
    QMenu* sub = parent.addMenu(QStringLiteral("导出"));
    sub->addAction(QStringLiteral("导出到Excel"));
    sub->addAction(QStringLiteral("打印"));
    QWidget form;
    form.resize(300, 100);
    auto* edit = new CNumberEdit(&form);
    edit->setGeometry(10, 10, 120, 24);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    bool failed = false;
    // For the menus that run their own loop: looked at once open, then closed.
    const auto lookThenClose = [&failed](const Look& look) {
        return WhenMenuOpens(
            [look](QMenu* shown) {
                look(shown);
                shown->close();
            },
            &failed);
    };
    // Each case opens its menu and calls look once while the menu is up.
    const struct {
        const char* name;
        std::function<void(const Look&)> open;
    } cases[] = {
        {"switched_on_around",
         [&](const Look& look) {
             Skin()->Enable(1, &kept, &owner);
             PopupAndWait(kept);
             look(&kept);
             kept.hide();
             Skin()->Enable(0, &kept, &owner);
         }},
        {"track_popup",
         [&](const Look& look) {
             // The wait is created before the blocking call and lives until the case returns.
             auto wait = lookThenClose(look);
             Skin()->TrackPopupMenu(&kept, QPoint(200, 200), &owner);
         }},
        {"sub_menu",
         [&](const Look& look) {
             // The sub-menu is reached through its parent, which is skinned and switched off again
             // around each opening.
             Skin()->Enable(1, &parent, &owner);
             PopupAndWait(parent);
             parent.setActiveAction(sub->menuAction());
             QTest::keyClick(&parent, Qt::Key_Right);
             ASSERT_TRUE(QTest::qWaitForWindowExposed(sub));
             look(sub);
             parent.hide();
             Skin()->Enable(0, &parent, &owner);
         }},
        {"number_edit",
         [&](const Look& look) {
             auto wait = lookThenClose(look);
             // The edit builds a new menu on every context-menu event, so each opening checks a
             // fresh menu.
             QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 12),
                                     edit->mapToGlobal(QPoint(20, 12)));
             QApplication::sendEvent(edit, &click);
         }},
    };
    for (const auto& c : cases) {
        // Each case is opened three times, so anything that changes only on a later opening also
        // shows up.
        for (int opening = 1; opening <= 3; ++opening) {
            bool looked = false;
            c.open([&](QMenu* menu) {
                looked = true;
                // A non-empty mask shows the skin was applied. KeyPixelsShown must then find none
                // of the frame's key colour visible.
                EXPECT_FALSE(menu->mask().isEmpty()) << c.name << " opening " << opening;
                EXPECT_EQ(KeyPixelsShown(menu), 0) << c.name << " opening " << opening;
                // The scaled run keeps screenshots of its own.
                const int percent = qRound(menu->devicePixelRatioF() * 100);
                EXPECT_TRUE(SaveShapedShot(menu,
                                           QStringLiteral("menu_%1_%2_%3.png")
                                               .arg(QLatin1String(c.name))
                                               .arg(opening)
                                               .arg(percent),
                                           12));
            });
            // Looked catches a case whose menu never opened. Failed catches a poll that hit its
            // deadline.
            EXPECT_TRUE(looked) << c.name << " opening " << opening;
            EXPECT_FALSE(failed) << c.name << " opening " << opening;
        }
    }
}
