// The skinned push button, the image check and radio boxes and the image text button, driven
// by mouse and keyboard as a user would, plus screenshots of every look.
// Mouse input goes through the window system, so enter and leave happen as on a screen.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "CGrapChexBox.h"
#include "CGrapRadioBox.h"
#include "CImageTextBtn.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinImageCache.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// Turns a backslash-separated path relative to the program into the full path that
// CSkinDraw::ProgramPath builds. Every skin bitmap in these tests is named this way, so all of
// them depend on the generated skin that the suite links first.
QString Skin(const char* relative) { return CSkinDraw::ProgramPath(QString::fromLatin1(relative)); }

// A shown top-level page of the list background colour, where controls are placed.
class Page : public QWidget {
public:
    // Fills the background with #FAFAFA so that grabs show a known colour behind the controls;
    // SkinBtnWithoutHoverPathDrawsCaptionOnly compares pixels against exactly this colour. The
    // strong focus policy lets the page itself hold the focus, so no button starts out focused.
    Page() {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
        setPalette(pal);
        resize(400, 200);
        setFocusPolicy(Qt::StrongFocus);
    }
    // Waits until the window is active before moving the focus, because focus changes only reach
    // the buttons of an active window.
    void showAndWait() {
        show();
        activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
        // Start with the focus on the page and the mouse away from every control.
        setFocus();
        // For the default 400 x 200 page the mouse goes to (398, 198), away from the controls the
        // tests place, so each control starts out un-hovered and the first move onto it is a real
        // enter.
        QTest::mouseMove(this, QPoint(width() - 2, height() - 2));
    }
};

// The arguments are normal, hover, pressed and disabled, in that order, as SkinButton's last
// parameter shows. The normal bitmap is passed again as the disabled one.
void SetSaveBitmaps(CSkinBtn& b) {
    b.SetBitmaps(Skin("\\picfile\\Button\\saveBTN_noFont_normal.bmp"),
                 Skin("\\picfile\\Button\\saveBTN_noFont_on.bmp"),
                 Skin("\\picfile\\Button\\saveBTN_noFont_press.bmp"),
                 Skin("\\picfile\\Button\\saveBTN_noFont_normal.bmp"));
}

// Converting to RGB32 gives every grab the same opaque format, so two grabs compare equal pixel
// for pixel and pixel() returns colours without alpha.
QImage Grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Records the rectangles a widget was asked to repaint.
class PaintSpy : public QObject {
public:
    // The union of every region that paint events asked for since the test last cleared it.
    QRegion region;
    // Returns false so the watched widget still paints; the filter only looks.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

class ButtonsTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, because every test here loads skin bitmaps.
    static void SetUpTestSuite() { ASSERT_TRUE(LinkGeneratedSkin()); }
};

}  // namespace

TEST_F(ButtonsTest, SkinBtnWithoutHoverPathDrawsCaptionOnly) {
    Page page;
    CSkinBtn drawn(&page), bare(&page);
    drawn.setGeometry(10, 10, 60, 24);
    bare.setGeometry(100, 10, 60, 24);
    SetSaveBitmaps(drawn);
    // The empty second path is the hover bitmap; the test expects such a button to draw no bitmap
    // at all, in any state.
    bare.SetBitmaps(Skin("\\picfile\\Button\\saveBTN_noFont_normal.bmp"), QString(),
                    Skin("\\picfile\\Button\\saveBTN_noFont_press.bmp"),
                    Skin("\\picfile\\Button\\saveBTN_noFont_normal.bmp"));
    page.showAndWait();
    // (40, 22) lies inside the drawn button at x 10–70, and (130, 22) inside the bare one at x
    // 100–160.
    const QImage shot = Grab(page);
    const QColor bg(0xFA, 0xFA, 0xFA);
    EXPECT_NE(QColor(shot.pixel(40, 22)), bg);   // blue face of the state bitmap
    EXPECT_EQ(QColor(shot.pixel(130, 22)), bg);  // nothing but the (empty) caption
}

TEST_F(ButtonsTest, SkinBtnStatesFollowMouseFocusAndEnable) {
    Page page;
    CSkinBtn btn(QStringLiteral("设置"), &page);
    btn.setGeometry(20, 20, 80, 26);
    SetSaveBitmaps(btn);
    btn.SetTextColors(QColor(0x50, 0x50, 0x50), QColor(0xFF, 0xFF, 0xFF));
    CSkinBtn other(QStringLiteral("其它"), &page);
    other.setGeometry(200, 20, 80, 26);
    page.showAndWait();
    // The spies are made after showAndWait, so the mouse move that parks the cursor is not
    // counted.
    QSignalSpy entered(&btn, &CSkinBtn::MouseEntered), left(&btn, &CSkinBtn::MouseLeft);

    EXPECT_EQ(btn.CurrentState(), CSkinBtn::StateNormal);
    // Page (50, 30) is button-local (30, 10). The second move stays inside, so MouseEntered must
    // fire only once.
    QTest::mouseMove(&page, QPoint(50, 30));
    QTest::mouseMove(&page, QPoint(55, 32));  // still inside: no second notice
    EXPECT_EQ(btn.CurrentState(), CSkinBtn::StateHover);
    EXPECT_EQ(entered.count(), 1);
    QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(btn.CurrentState(), CSkinBtn::StatePressed);
    // Made after the press, so it counts only the click that the release produces.
    QSignalSpy clicked(&btn, &QPushButton::clicked);
    QTest::mouseRelease(&btn, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(clicked.count(), 1);
    // (300, 150) is outside both buttons, so this move is the leave that MouseLeft reports.
    QTest::mouseMove(&page, QPoint(300, 150));
    EXPECT_EQ(left.count(), 1);
    EXPECT_FALSE(btn.IsHovering());

    // A focused button that the mouse is not over shows its hover look and colour.
    btn.setFocus();
    EXPECT_EQ(btn.CurrentState(), CSkinBtn::StateHover);
    // The second colour passed to SetTextColors is the hover colour, which is why the focused
    // button's text is white.
    EXPECT_EQ(btn.TextColor(btn.CurrentState()), QColor(0xFF, 0xFF, 0xFF));
    // Moving the focus to the other button drops this one back to the normal look, since the mouse
    // is not over it.
    other.setFocus();
    EXPECT_EQ(btn.CurrentState(), CSkinBtn::StateNormal);

    // Disabled: its own bitmap and grey text; the mouse changes nothing and tells no one.
    btn.setEnabled(false);
    // The mouse was at (300, 150) and now enters the button, yet the state stays disabled and the
    // enter count stays at 1.
    QTest::mouseMove(&page, QPoint(50, 30));
    EXPECT_EQ(btn.CurrentState(), CSkinBtn::StateDisabled);
    // #BEBEBE is used although SetTextColors never set a disabled colour.
    EXPECT_EQ(btn.TextColor(btn.CurrentState()), QColor(0xBE, 0xBE, 0xBE));
    EXPECT_EQ(entered.count(), 1);
}

TEST_F(ButtonsTest, SkinBtnLeavingWhilePressedEndsTheHoverLook) {
    Page page;
    CSkinBtn btn(QStringLiteral("保存"), &page);
    btn.setGeometry(20, 20, 80, 26);
    page.showAndWait();
    QTest::mouseMove(&page, QPoint(40, 30));
    QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(&btn, QPoint(200, 100));  // the button keeps the mouse while held
    // Dragging out while held ends the hover look and the pressed look together.
    EXPECT_FALSE(btn.IsHovering());
    EXPECT_NE(btn.CurrentState(), CSkinBtn::StatePressed);
    QSignalSpy clicked(&btn, &QPushButton::clicked);
    QTest::mouseRelease(&btn, Qt::LeftButton, {}, QPoint(200, 100));
    // As with any QAbstractButton, a release outside the button gives no click.
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(ButtonsTest, SkinBtnCheckModeSwapsPicturePairs) {
    Page page;
    CSkinBtn btn(QStringLiteral("记住"), &page);
    btn.setGeometry(10, 10, 100, 20);
    const QString on = Skin("\\picfile\\Picture\\Pic_ok.png");
    const QString off = Skin("\\picfile\\Picture\\Pic_warn.png");
    // The last argument is the starting check value; GetCheck reads back 0 right after.
    btn.SetCheckBitmaps(on, on, off, off, 0);
    page.showAndWait();
    EXPECT_EQ(btn.GetCheck(), 0);
    const QImage before = Grab(btn);
    btn.ToggleCheck();
    EXPECT_EQ(btn.GetCheck(), 1);
    // ToggleCheck repaints with the other pair of pictures, so the grab differs; SetCheckState(0)
    // must then restore the first grab exactly.
    EXPECT_NE(Grab(btn), before);
    btn.SetCheckState(0);
    EXPECT_EQ(btn.GetCheckState(), 0);
    EXPECT_EQ(Grab(btn), before);
}

TEST_F(ButtonsTest, ReportStyleArrowPointsDownWhileHovered) {
    Page page;
    CSkinBtn btn(QStringLiteral("按年"), &page);
    btn.setGeometry(10, 10, 70, 24);
    btn.SetReportStyle(700, 1);
    page.showAndWait();
    auto arrowColour = [&] {
        // The arrow's 10 x 7 box lies 7 pixels from the right edge, centred vertically.
        const QImage shot = Grab(btn);
        // For this 70 x 24 button the sample is (58, 10), inside the arrow box that spans about x
        // 53–62 and y 8–14.
        return QColor(shot.pixel(btn.width() - 12, btn.height() / 2 - 2));
    };
    const QColor normal = arrowColour();
    // Page (40, 20) is button-local (30, 10), inside the button.
    QTest::mouseMove(&page, QPoint(40, 20));
    const QColor hovered = arrowColour();
    EXPECT_NE(normal, hovered);
    EXPECT_GT(hovered.blue(), hovered.red());  // the down arrow is the blue one
}

TEST_F(ButtonsTest, CheckBoxShowsPressedCellOnlyWhenHovered) {
    Page page;
    CGrapChexBox box(0, &page);
    box.setText(QStringLiteral("记住密码"));
    box.setGeometry(20, 20, 100, 16);
    // The box does not toggle itself on a click; the test does that here, so GetCheck follows the
    // clicks.
    QObject::connect(&box, &QPushButton::clicked, &box, [&] { box.ToggleCheck(); });
    page.showAndWait();

    EXPECT_EQ(box.PictureIndex(), 0);
    QTest::mouseMove(&page, QPoint(25, 25));
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 5));
    // The press follows a real hover, so the box shows its pressed cell.
    EXPECT_EQ(box.PictureIndex(), 13);  // unchecked, pressed
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(box.GetCheck(), 1);
    // After the click toggles it on, the mouse is still over the box, so the index is 39 rather
    // than 0.
    EXPECT_EQ(box.PictureIndex(), 39);
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(box.PictureIndex(), 52);  // checked, pressed
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(box.GetCheck(), 0);

    // A press that comes without a hover (the mouse never entered) shows the plain cell.
    QTest::mouseMove(&page, QPoint(300, 150));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), box.mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&box, &press);
    EXPECT_EQ(box.PictureIndex(), 0);
    // The release ends the held press, so the box is not left down when the page is destroyed.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), box.mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(&box, &release);
}

TEST_F(ButtonsTest, DoubleClickCountsTwiceOnCheckBoxOnceOnRadio) {
    Page page;
    CGrapChexBox box(0, &page);
    CGrapRadioBox radio(&page);
    box.setGeometry(10, 10, 100, 16);
    radio.setGeometry(10, 40, 100, 16);
    page.showAndWait();
    QSignalSpy boxClicks(&box, &QPushButton::clicked), radioClicks(&radio, &QPushButton::clicked);
    // No handler toggles either box here. The check box counts each half of the double click as a
    // click, while the radio counts only one.
    QTest::mouseDClick(&box, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(&radio, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(boxClicks.count(), 2);
    EXPECT_EQ(radioClicks.count(), 1);
}

TEST_F(ButtonsTest, RadioFramesFollowStateHoverAndPress) {
    struct Case {
        int checked;
        bool hover, pressed;
        int frame;
    };
    const Case cases[] = {{0, false, false, 3}, {0, true, false, 1}, {0, true, true, 2},
                          {1, false, false, 6}, {1, true, false, 4}, {1, true, true, 5}};
    // Each case builds a fresh page, so hover or press from the previous case cannot carry over.
    for (const Case& c : cases) {
        Page page;
        CGrapRadioBox radio(&page);
        radio.setGeometry(20, 20, 120, 16);
        radio.SetCheck(c.checked);
        page.showAndWait();
        if (c.hover) QTest::mouseMove(&page, QPoint(25, 25));
        if (c.pressed) QTest::mousePress(&radio, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(radio.PictureIndex(), c.frame) << c.checked << c.hover << c.pressed;
        // Releases only what was pressed, so no radio is destroyed while held.
        if (c.pressed) QTest::mouseRelease(&radio, Qt::LeftButton, {}, QPoint(5, 5));
    }
}

TEST_F(ButtonsTest, RadioStateIsStoredAndGroupedByTheOwner) {
    CGrapRadioBox early;
    // Before a window exists the value is only stored.
    early.SetChecked(1);  // no window yet: only stored
    EXPECT_EQ(early.GetCheck(), 1);
    // The stored value is not clamped to 0 or 1; 7 comes back unchanged.
    early.SetCheck(7);  // whatever is stored comes back
    EXPECT_EQ(early.GetCheck(), 7);

    Page page;
    CGrapRadioBox a(&page), b(&page);
    a.setText(QStringLiteral("最小化到托盘，不退出本程序"));
    b.setText(QStringLiteral("退出本程序"));
    a.setGeometry(10, 10, 200, 16);
    b.setGeometry(10, 40, 200, 16);
    // The radios do not exclude each other by themselves; this handler clears the one that was not
    // clicked.
    for (CGrapRadioBox* r : {&a, &b})
        QObject::connect(r, &QPushButton::clicked, &page, [&, r] {
            a.SetCheck(r == &a);
            b.SetCheck(r == &b);
        });
    a.SetCheck(1);
    page.showAndWait();
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(a.GetCheck(), 0);
    EXPECT_EQ(b.GetCheck(), 1);

    // A radio box repaints only its picture column when its state changes.
    PaintSpy spy;
    a.installEventFilter(&spy);
    // Delivers the paints still pending from the click, so the region cleared next holds only what
    // SetCheck(1) causes.
    QApplication::processEvents();
    spy.region = QRegion();
    a.SetCheck(1);
    ASSERT_SOON(!spy.region.isEmpty());
    // A right edge of 17 or less means only the columns 0–17 were repainted, not the 200-pixel
    // text.
    EXPECT_LE(spy.region.boundingRect().right(), 17);
}

TEST_F(ButtonsTest, ImageTextBtnStates) {
    Page page;
    CImageTextBtn ok(QStringLiteral("确 定"), &page), other(QStringLiteral("取 消"), &page);
    ok.setGeometry(20, 20, 75, 26);
    other.setGeometry(200, 20, 75, 26);
    page.showAndWait();
    CSkinImageCache* cache = CSkinImageCache::GetInstance();

    EXPECT_EQ(ok.CurrentState(), CImageTextBtn::StateNormal);
    // Focus without the mouse: the focus image, which is the hover image by default.
    ok.setFocus();
    EXPECT_EQ(ok.CurrentState(), CImageTextBtn::StateFocus);
    // The checks compare pointers, so they hold only while the cache returns one object per path.
    EXPECT_EQ(ok.StateImage(CImageTextBtn::StateFocus),
              cache->GetImage("\\picfile\\SourceFile\\btn_login_on.bmp"));
    EXPECT_EQ(ok.StateTextColor(CImageTextBtn::StateFocus), QColor(0x3C, 0x3C, 0x3C));

    // Held and dragged out: still pressed, but it looks normal (focused) until it comes back.
    QTest::mouseMove(&page, QPoint(40, 30));
    EXPECT_EQ(ok.CurrentState(), CImageTextBtn::StateHover);
    QTest::mousePress(&ok, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(ok.CurrentState(), CImageTextBtn::StatePressed);
    QTest::mouseMove(&ok, QPoint(200, 120));
    EXPECT_TRUE(ok.IsPressed());
    // While held outside, IsPressed stays true, but the look falls back to focused. Moving back
    // inside restores the pressed look.
    EXPECT_EQ(ok.CurrentState(), CImageTextBtn::StateFocus);
    QTest::mouseMove(&ok, QPoint(20, 10));
    EXPECT_EQ(ok.CurrentState(), CImageTextBtn::StatePressed);
    QSignalSpy clicked(&ok, &QPushButton::clicked);
    QTest::mouseRelease(&ok, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(ok.IsPressed());
    EXPECT_EQ(clicked.count(), 1);

    ok.setEnabled(false);
    // Moving into the disabled button leaves its state disabled.
    QTest::mouseMove(&page, QPoint(41, 31));
    EXPECT_EQ(ok.CurrentState(), CImageTextBtn::StateDisabled);
    EXPECT_EQ(ok.StateImage(ok.CurrentState()),
              cache->GetImage("\\picfile\\SourceFile\\btn_disable.bmp"));
    EXPECT_EQ(ok.StateTextColor(ok.CurrentState()), QColor(0xBE, 0xBE, 0xBE));
}

TEST_F(ButtonsTest, ImageTextBtnPrintHalves) {
    CSkinImageCache* cache = CSkinImageCache::GetInstance();
    CImageTextBtn right;
    // Works without a page or a shown window: the images are chosen when this is called.
    right.SetPrintImages(1);
    EXPECT_EQ(right.StateImage(CImageTextBtn::StateFocus),
              cache->GetImage("\\picfile\\SourceFile\\btn_print_right_normal.bmp"));
    EXPECT_EQ(right.StateImage(CImageTextBtn::StateHover),
              cache->GetImage("\\picfile\\SourceFile\\btn_print_right_over.bmp"));
    // With 0, the normal, hover and focus images all become the down bitmap, while disabled keeps
    // its own. With 1, the normal image comes back.
    right.SetPrintDown(0);
    CSkinImage* down = cache->GetImage("\\picfile\\SourceFile\\btn_print_right_down.bmp");
    EXPECT_EQ(right.StateImage(CImageTextBtn::StateNormal), down);
    EXPECT_EQ(right.StateImage(CImageTextBtn::StateHover), down);
    EXPECT_EQ(right.StateImage(CImageTextBtn::StateFocus), down);
    EXPECT_EQ(right.StateImage(CImageTextBtn::StateDisabled),
              cache->GetImage("\\picfile\\SourceFile\\btn_print_right_disable.bmp"));
    right.SetPrintDown(1);
    EXPECT_EQ(right.StateImage(CImageTextBtn::StateNormal),
              cache->GetImage("\\picfile\\SourceFile\\btn_print_right_normal.bmp"));
}

// Screenshots: every control in every state, on the pages' own background.
namespace {

// Sends the enter straight to the widget, so the real cursor does not move. Several controls can
// then look hovered at once, as the caption test needs.
void Hover(QWidget* w) {
    QEnterEvent enter(QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), w->mapToGlobal(QPointF(3, 3)));
    QApplication::sendEvent(w, &enter);
}

// Hovers first, because a check box shows its pressed cell only while hovered. No release follows,
// so the button stays held for the screenshot.
void Press(QWidget* w) {
    Hover(w);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)),
                      Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
}

// Grey 12-point skin-font labels for the grid's row and column headings.
QLabel* Caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(CSkinDraw::SkinFont(12));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    label->setPalette(pal);
    return label;
}

// Four copies of a button, driven into normal, hover, pressed and disabled.
template <typename Make>
void StateRow(QGridLayout* grid, int row, const QString& name, QWidget* page, Make make) {
    grid->addWidget(Caption(name, page), row, 0);
    for (int state = 0; state < 4; ++state) {
        QAbstractButton* b = make(page);
        grid->addWidget(b, row, state + 1, Qt::AlignLeft | Qt::AlignVCenter);
        if (state == 1) Hover(b);
        if (state == 2) Press(b);
        if (state == 3) b->setEnabled(false);
    }
}

// When no disabled bitmap is named, the disabled state reuses the normal one.
CSkinBtn* SkinButton(QWidget* parent, const QString& text, const char* base, const char* hover,
                     const char* press, QSize size, const char* disable = nullptr) {
    auto* b = new CSkinBtn(text, parent);
    const QString n = Skin(base);
    b->SetBitmaps(n, Skin(hover), Skin(press), disable ? Skin(disable) : n);
    b->setFixedSize(size);
    return b;
}

}  // namespace

TEST_F(ButtonsTest, ScreenshotsOfEveryState) {
    Page page;
    page.resize(640, 520);
    auto* grid = new QGridLayout(&page);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(10);
    const QStringList heads = {QString(), QStringLiteral("正常"), QStringLiteral("悬停"),
                               QStringLiteral("按下"), QStringLiteral("禁用")};
    // Starts at 1 because column 0 has no heading; the empty first entry only keeps the indices
    // equal to the grid columns.
    for (int i = 1; i < heads.size(); ++i) grid->addWidget(Caption(heads[i], &page), 0, i);
    int row = 1;
    StateRow(grid, row++, QStringLiteral("CImageTextBtn"), &page, [](QWidget* p) {
        auto* b = new CImageTextBtn(QStringLiteral("登录"), p);
        b->setFixedSize(100, 30);
        return b;
    });
    StateRow(grid, row++, QStringLiteral("保存"), &page, [](QWidget* p) {
        auto* b = SkinButton(p, QString(), "\\picfile\\Button\\saveBTN_normal.bmp",
                             "\\picfile\\Button\\saveBTN_on.bmp",
                             "\\picfile\\Button\\saveBTN_press.bmp", QSize(110, 32));
        return b;
    });
    StateRow(grid, row++, QStringLiteral("蓝色按钮"), &page, [](QWidget* p) {
        auto* b = SkinButton(p, QStringLiteral("我知道了"),
                             "\\picfile\\Button\\saveBTN_noFont_normal.bmp",
                             "\\picfile\\Button\\saveBTN_noFont_on.bmp",
                             "\\picfile\\Button\\saveBTN_noFont_press.bmp", QSize(80, 24));
        b->SetTextColors(Qt::white, Qt::white);
        return b;
    });
    StateRow(grid, row++, QStringLiteral("项目"), &page, [](QWidget* p) {
        auto* b = SkinButton(p, QStringLiteral("卖货收款"), "\\picfile\\Button\\project_normal.bmp",
                             "\\picfile\\Button\\project_on.bmp",
                             "\\picfile\\Button\\project_press.bmp", QSize(120, 30));
        b->SetTextAlignLeft(1);
        b->SetTextOffset(7, 0);
        b->SetTextColors(QColor(0x50, 0x50, 0x50), QColor(0x50, 0x50, 0x50));
        return b;
    });
    StateRow(grid, row++, QStringLiteral("日期"), &page, [](QWidget* p) {
        auto* b = SkinButton(p, QStringLiteral("2024-05-18"), "\\picfile\\Button\\date_normal.bmp",
                             "\\picfile\\Button\\date_on.bmp", "\\picfile\\Button\\date_press.bmp",
                             QSize(120, 30));
        b->SetTextAlignLeft(1);
        b->SetTextOffset(7, 0);
        return b;
    });
    StateRow(grid, row++, QStringLiteral("报表页签"), &page, [](QWidget* p) {
        auto* b = SkinButton(p, QStringLiteral("资金统计"),
                             "\\picfile\\Button\\Btn_report_left_normal.bmp",
                             "\\picfile\\Button\\Btn_report_left_on.bmp",
                             "\\picfile\\Button\\Btn_report_left_down.bmp", QSize(90, 25));
        return b;
    });
    StateRow(grid, row++, QStringLiteral("查询条件"), &page, [](QWidget* p) {
        auto* b = SkinButton(p, QStringLiteral("按月"), "\\picfile\\Button\\Btn_sel_normal.bmp",
                             "\\picfile\\Button\\Btn_sel_on.bmp",
                             "\\picfile\\Button\\Btn_sel_down.bmp", QSize(70, 24));
        b->SetTextColors(QColor(80, 80, 80), QColor(80, 80, 80));
        b->SetReportStyle(700, 1);
        return b;
    });
    StateRow(grid, row++, QStringLiteral("下拉"), &page, [](QWidget* p) {
        return SkinButton(p, QString(), "\\picfile\\SourceFile\\dropArrow_normal.bmp",
                          "\\picfile\\SourceFile\\dropArrow_on.bmp",
                          "\\picfile\\SourceFile\\dropArrow_press.bmp", QSize(18, 24),
                          "\\picfile\\SourceFile\\dropArrow_disable.bmp");
    });
    StateRow(grid, row++, QStringLiteral("关闭"), &page, [](QWidget* p) {
        auto* b = SkinButton(p, QString(), "\\picfile\\new\\close_normal.bmp",
                             "\\picfile\\new\\close_on.bmp", "\\picfile\\new\\close_press.bmp",
                             QSize(16, 16), "\\picfile\\new\\close_disable.bmp");
        b->SetToolTipText(QStringLiteral("关闭"));
        return b;
    });
    StateRow(grid, row++, QStringLiteral("链接"), &page, [](QWidget* p) {
        auto* b = new CSkinBtn(QStringLiteral("创建用户名及密码"), p);
        b->SetFontStyle(80, 1);
        b->SetTextColors(CSkinDraw::FromColorRef(0xD4601C), CSkinDraw::FromColorRef(0xD4601C));
        b->SetTextAlignLeft(1);
        b->setFixedSize(110, 24);
        return b;
    });
    StateRow(grid, row++, QStringLiteral("复选框"), &page, [](QWidget* p) {
        auto* b = new CGrapChexBox(0, p);
        b->setText(QStringLiteral("记住密码"));
        b->setFixedSize(90, 16);
        return b;
    });
    StateRow(grid, row++, QStringLiteral("已选复选框"), &page, [](QWidget* p) {
        auto* b = new CGrapChexBox(0, p);
        b->setText(QStringLiteral("不再提醒"));
        b->SetChecked(1);
        b->setFixedSize(90, 16);
        return b;
    });
    StateRow(grid, row++, QStringLiteral("单选框"), &page, [](QWidget* p) {
        auto* b = new CGrapRadioBox(p);
        b->setText(QStringLiteral("退出本程序"));
        b->setFixedSize(90, 16);
        return b;
    });
    StateRow(grid, row++, QStringLiteral("已选单选框"), &page, [](QWidget* p) {
        auto* b = new CGrapRadioBox(p);
        b->setText(QStringLiteral("导入备份文件"));
        b->SetChecked(1);
        b->setFixedSize(100, 16);
        return b;
    });
    page.showAndWait();
    // Handles events still queued after showing, such as layout requests and the synthetic hovers
    // and presses, before the grab.
    QApplication::processEvents();
    EXPECT_TRUE(page.grab().save(ScreenshotPath("Buttons_states.png")));
}

// The caption buttons of a title bar, on the main window's title area.
TEST_F(ButtonsTest, ScreenshotOfCaptionButtons) {
    QWidget bar;
    bar.resize(330, 40);
    bar.setAutoFillBackground(true);
    QPalette pal = bar.palette();
    pal.setColor(QPalette::Window, QColor(0xEE, 0xF4, 0xFC));
    bar.setPalette(pal);
    struct Look {
        const char* base;
        int w, h;
        const char* tip;
    };
    const Look looks[] = {{"\\picfile\\Button\\qq_logo", 80, 22, "QQ号码:"},
                          {"\\picfile\\Button\\btn_set", 58, 22, nullptr},
                          {"\\picfile\\Button\\btn_min", 28, 21, "最小化窗口"},
                          {"\\picfile\\Button\\btn_max", 28, 21, "最大化或恢复窗口大小"},
                          {"\\picfile\\main\\btn_close", 28, 21, "关闭"}};
    int x = 8;
    std::vector<CSkinBtn*> buttons;
    for (const Look& s : looks) {
        auto* b = new CSkinBtn(&bar);
        // Each look names a base path, and the suffixes _normal, _on and _press form its bitmaps.
        // The normal one doubles as the disabled bitmap.
        const QString n = CSkinDraw::ProgramPath(QString::fromLatin1(s.base) + "_normal.bmp");
        b->SetBitmaps(n, CSkinDraw::ProgramPath(QString::fromLatin1(s.base) + "_on.bmp"),
                      CSkinDraw::ProgramPath(QString::fromLatin1(s.base) + "_press.bmp"), n);
        if (s.tip) b->SetToolTipText(QString::fromUtf8(s.tip));
        // The buttons sit in a row 5 pixels apart: x is 8, 93, 156, 189 and 222. The last ends at
        // 250, inside the 330-wide bar.
        b->setGeometry(x, 3, s.w, s.h);
        b->setFocusPolicy(Qt::NoFocus);  // title-bar buttons never keep the focus
        x += s.w + 5;
        buttons.push_back(b);
    }
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Hovers the settings and close buttons at once, which only direct enter events allow, so both
    // hover looks appear in one screenshot.
    Hover(buttons[1]);
    Hover(buttons[4]);
    QApplication::processEvents();
    // Reads back the text given to SetToolTipText; the hover itself need not show a tip for this
    // check.
    EXPECT_EQ(buttons[4]->GetToolTipText(), QStringLiteral("关闭"));
    EXPECT_TRUE(bar.grab().save(ScreenshotPath("Buttons_caption.png")));
}
