#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "CPPToolTip.h"
#include "TestFolder.h"

namespace {

// The mouse rests far from every balloon unless a test puts it elsewhere.
void ParkCursor() { QCursor::setPos(QPoint(2, 2)); }

struct Placement {
    CPPToolTip tip;
    QRect body = QRect(0, 0, 100, 40);
    QRect window, text = QRect(12, 12, 76, 16);
    QPoint anchor;
    int Place(int direction, QPoint pt, QRect screen = QRect(0, 0, 800, 600)) {
        body = QRect(0, 0, 100, 40);
        text = QRect(12, 12, 76, 16);
        return tip.PlaceTooltip(direction, pt, screen, anchor, body, window, text);
    }
    QRect OnScreen(QPoint pt) const { return window.translated(pt - anchor); }
};

void SaveShot(CPPToolTip& tip, const char* name) {
    tip.RenderFrame().save(ScreenshotPath(QString::fromLatin1(name)));
}

}  // namespace

TEST(PPToolTip, PlacementNearEachEdge) {
    Placement p;
    const QRect screen(0, 0, 800, 600);
    const struct {
        int direction;
        QPoint pt;
        int expect;
    } cases[] = {
        {0x10, {400, 300}, 0x10},  // above, anchor near the left end
        {0x10, {790, 300}, 0x11},  // near the right edge: extends to the left
        {0x10, {400, 20}, 0x00},   // near the top: below the point
        {0x00, {400, 590}, 0x10},  // near the bottom: above
        {0x11, {5, 300}, 0x10},    // near the left edge: extends to the right
        {0x12, {5, 300}, 0x10},   {0x12, {795, 300}, 0x11},
        {0x20, {780, 300}, 0x30},  // right of the point, no room: left of it
        {0x30, {10, 300}, 0x20},  {0x20, {400, 590}, 0x21},  // near the bottom: extends upwards
        {0x21, {400, 5}, 0x20},   {0x77, {400, 300}, 0x10},  // invalid: the default direction
    };
    for (const auto& c : cases) {
        const int got = p.Place(c.direction, c.pt, screen);
        EXPECT_EQ(got, c.expect) << std::hex << c.direction << " at " << c.pt.x() << ","
                                 << c.pt.y();
        const QRect r = p.OnScreen(c.pt);
        EXPECT_TRUE(screen.contains(r)) << std::hex << c.direction << " " << r.x() << "," << r.y();
    }
    // Both sides too narrow: centred, and still on the screen.
    Placement wide;
    wide.tip.SetSize(CPPToolTip::SizeAnchorMargin, 16);
    QRect body(0, 0, 500, 40), window, text;
    QPoint anchor;
    const int d = wide.tip.PlaceTooltip(0x10, QPoint(400, 300), QRect(0, 0, 600, 600), anchor, body,
                                        window, text);
    EXPECT_EQ(d, 0x12);
    EXPECT_TRUE(QRect(0, 0, 600, 600).contains(window.translated(QPoint(400, 300) - anchor)));

    // Below the point the body and the text move down by the anchor's height.
    p.Place(0x00, {400, 300});
    EXPECT_EQ(p.body.top(), 16);
    EXPECT_EQ(p.text.top(), 28);
    EXPECT_EQ(p.window.height(), 56);
    EXPECT_EQ(p.anchor, QPoint(16, 0));
    p.Place(0x10, {400, 300});
    EXPECT_EQ(p.anchor, QPoint(16, 56));

    // With the plain sizes the window is the text's rectangle.
    CPPToolTip plain;
    plain.SetDefaultSizes(false);
    body = QRect(0, 0, 100, 40);
    plain.PlaceTooltip(0x10, QPoint(400, 300), screen, anchor, body, window, text);
    EXPECT_EQ(window.size(), QSize(100, 40));

    // Other screens than the first: the balloon stays on the screen of its point.
    const QRect second(800, 0, 640, 480);
    for (const QPoint pt : {QPoint(805, 5), QPoint(1435, 475), QPoint(1435, 5), QPoint(805, 475)}) {
        for (int dir : {0x00, 0x10, 0x12, 0x20, 0x31}) {
            p.Place(dir, pt, second);
            EXPECT_TRUE(second.contains(p.OnScreen(pt))) << dir << " " << pt.x() << "," << pt.y();
        }
    }
}

TEST(PPToolTip, RegionHasBodyAndAnchor) {
    CPPToolTip tip;
    const QRegion r = tip.MakeTooltipRegion(0x10, 16, 56, 100, 56);
    EXPECT_TRUE(r.contains(QPoint(50, 20)));
    EXPECT_TRUE(r.contains(QPoint(17, 45)));   // the anchor below the body
    EXPECT_FALSE(r.contains(QPoint(80, 50)));  // beside the anchor: cut away
    EXPECT_FALSE(r.contains(QPoint(0, 0)));    // a rounded corner
    tip.SetSize(CPPToolTip::SizeAnchorWidth, 0);
    EXPECT_FALSE(tip.MakeTooltipRegion(0x10, 16, 56, 100, 56).contains(QPoint(17, 45)));
}

TEST(PPToolTip, HelpBalloonShowsAtOnceAndIsReplaced) {
    ParkCursor();
    CPPToolTip tip;
    ASSERT_TRUE(tip.Create(nullptr, true));
    tip.SetTimeValue(CPPToolTip::TimeAutoPop, 200);
    tip.ShowHelpTooltip(QPoint(300, 300), QStringLiteral("金额不能为空！"));
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.State(), CPPToolTip::StateShown);
    EXPECT_EQ(tip.ShownType(), CPPToolTip::KindHelp);
    EXPECT_EQ(tip.ShownInfo().behaviour, CPPToolTip::BehaviourKeepOverTip);
    EXPECT_TRUE(tip.IsTimerActive(CPPToolTip::TimerHide));
    // The anchor's tip touches the point; the balloon lies above it.
    EXPECT_EQ(tip.geometry().top() + tip.WindowRect().height() - 1, 300);
    SaveShot(tip, "tooltip_help_above.png");

    // The mouse over the balloon keeps it, even for a new hint: that replaces it at once.
    QCursor::setPos(tip.geometry().center());
    tip.HideTooltip();
    EXPECT_TRUE(tip.isVisible());
    tip.ShowHelpTooltip(QPoint(300, 400), QStringLiteral("请输入非零数值"));
    EXPECT_EQ(tip.PendingInfo().text, QStringLiteral("请输入非零数值"));
    EXPECT_EQ(tip.State(), CPPToolTip::StateShown);
    EXPECT_EQ(tip.geometry().bottom(), 400);
    ParkCursor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tip.isVisible(); }, 30000));
    EXPECT_EQ(tip.State(), CPPToolTip::StateHidden);
    EXPECT_EQ(tip.ShownType(), CPPToolTip::KindTool);

    // Without an auto-pop a balloon stays until something pops it.
    tip.SetTimeValue(CPPToolTip::TimeAutoPop, 0);
    tip.ShowHelpTooltip(QPoint(300, 300), QStringLiteral("x"));
    EXPECT_FALSE(tip.IsTimerActive(CPPToolTip::TimerHide));
    tip.ShowHelpTooltip(QPoint(310, 300), QStringLiteral("y"));
    EXPECT_EQ(tip.ShownInfo().text, QStringLiteral("y"));
    tip.Pop();
    EXPECT_FALSE(tip.isVisible());

    // Two key presses in a row both count, wherever their events lie.
    tip.ShowHelpTooltip(QPoint(300, 300), QStringLiteral("z"));
    QWidget target;
    for (int i = 0; i < 2; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &press);
        EXPECT_FALSE(tip.isVisible()) << i;
        tip.ShowHelpTooltip(QPoint(300, 300), QStringLiteral("z"));
    }
    tip.Pop();
}

// Looks at the balloon between any two events of the program, so that a step of its fade is
// seen however late the machine delivers the fade's timer.
class FadeWatch : public QObject {
public:
    explicit FadeWatch(CPPToolTip& tip) : m_tip(tip) { qApp->installEventFilter(this); }
    ~FadeWatch() override { qApp->removeEventFilter(this); }
    QImage mid;   // a repaint halfway through the fade in
    QImage full;  // the repaint once the balloon is shown
    int shownTransparency = -1;

protected:
    bool eventFilter(QObject*, QEvent*) override {
        if (m_bInside) return false;
        m_bInside = true;
        const int t = m_tip.Transparency();
        if (mid.isNull() && m_tip.State() == CPPToolTip::StateShowing && t > 0 && t < 100)
            mid = m_tip.RenderFrame();
        if (full.isNull() && m_tip.State() == CPPToolTip::StateShown) {
            shownTransparency = t;
            full = m_tip.RenderFrame();
        }
        m_bInside = false;
        return false;
    }

private:
    CPPToolTip& m_tip;
    bool m_bInside = false;
};

TEST(PPToolTip, FadesAndTheirRepaints) {
    ParkCursor();
    CPPToolTip tip;
    tip.Create(nullptr, true);
    tip.SetTimeValue(CPPToolTip::TimeFadeIn, 10);
    tip.SetTimeValue(CPPToolTip::TimeFadeOut, 10);
    tip.SetTimeValue(CPPToolTip::TimeAutoPop, 100);
    FadeWatch watch(tip);
    tip.ShowHelpTooltip(QPoint(300, 300), QStringLiteral("<b>淡入</b>"));
    EXPECT_EQ(tip.State(), CPPToolTip::StateShowing);
    EXPECT_EQ(tip.Transparency(), 100);
    // Mid-fade, a repaint shows the balloon at the fade's strength.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.full.isNull(); }, 30000));
    ASSERT_FALSE(watch.mid.isNull()) << "the balloon came without fading in";
    EXPECT_EQ(watch.shownTransparency, 0);
    EXPECT_NE(watch.mid.pixel(QPoint(30, 8)), watch.full.pixel(QPoint(30, 8)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.State() == CPPToolTip::StateHidden; }, 30000));
    EXPECT_FALSE(tip.isVisible());
}

TEST(PPToolTip, ToolsShowAfterTheInitialDelay) {
    ParkCursor();
    QWidget window;
    window.resize(300, 200);
    window.move(100, 100);
    QWidget* area = new QWidget(&window);
    area->setGeometry(20, 20, 100, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CPPToolTip tip;
    tip.Create(&window, true);
    // A delay no pause of a loaded machine between two lines of the test comes near: the
    // checks that the tip waits for it run while it still does.
    tip.SetTimeValue(CPPToolTip::TimeInitial, 2000);
    tip.SetTimeValue(CPPToolTip::TimeAutoPop, 60000);
    tip.AddTool(area, QStringLiteral("工具提示"));
    CTipToolInfo ti;
    EXPECT_TRUE(tip.GetToolById(ti, area, 0));
    const QPoint over = area->mapToGlobal(QPoint(30, 30));
    QCursor::setPos(over);
    QTest::mouseMove(area, QPoint(30, 30));
    EXPECT_FALSE(tip.isVisible());
    EXPECT_TRUE(tip.IsTimerActive(CPPToolTip::TimerShow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 30000));
    EXPECT_EQ(tip.ShownType(), CPPToolTip::KindTool);
    // A key press pops it at once; so does the application losing the focus.
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_FALSE(tip.isVisible());
    // Without the show-again bit the tip stays away until the mouse leaves the tool.
    QCursor::setPos(over + QPoint(1, 0));
    QTest::mouseMove(area, QPoint(31, 30));
    EXPECT_FALSE(tip.IsTimerActive(CPPToolTip::TimerShow));
    QCursor::setPos(window.mapToGlobal(QPoint(250, 150)));
    QTest::mouseMove(&window, QPoint(250, 150));
    QCursor::setPos(over);
    QTest::mouseMove(area, QPoint(30, 30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 30000));
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(tip.State(), CPPToolTip::StateHidden);
    // Moving off the tool stops a tip that waits for its delay.
    QCursor::setPos(window.mapToGlobal(QPoint(251, 150)));
    QTest::mouseMove(&window, QPoint(251, 150));
    QCursor::setPos(over + QPoint(2, 0));
    QTest::mouseMove(area, QPoint(32, 30));
    EXPECT_TRUE(tip.IsTimerActive(CPPToolTip::TimerShow));
    QCursor::setPos(window.mapToGlobal(QPoint(250, 150)));
    QTest::mouseMove(&window, QPoint(250, 150));
    EXPECT_FALSE(tip.IsTimerActive(CPPToolTip::TimerShow));
    tip.RemoveTool(area);
    EXPECT_FALSE(tip.GetToolById(ti, area, 0));
    tip.DestroyWindow();
}

TEST(PPToolTip, LinkClicksReachTheCallback) {
    ParkCursor();
    CPPToolTip tip;
    tip.Create(nullptr, true);
    QObject receiver;
    tip.SetCallbackHyperlink(&receiver, 2038, 7);
    QSignalSpy spy(&tip, &CPPToolTip::HyperlinkMessage);
    tip.ShowHelpTooltip(QPoint(300, 300), QStringLiteral("详情见 <a msg=\"open-entry\">这里</a>"));
    const QImage frame = tip.RenderFrame();
    ASSERT_EQ(tip.Drawer().LinkAreas().size(), 1u);
    const CHtmlLinkArea a = tip.Drawer().LinkAreas()[0];
    const QPoint local((a.left + a.right) / 2, (a.top + a.bottom) / 2);
    QTest::mouseMove(&tip, local);
    EXPECT_EQ(tip.Drawer().HoveredLink(), 0);
    SaveShot(tip, "tooltip_link_hover.png");
    QTest::mouseClick(&tip, Qt::LeftButton, {}, local);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toUInt(), 2038u);
    EXPECT_EQ(spy[0][1].toString(), QStringLiteral("open-entry"));
    EXPECT_EQ(spy[0][2].value<qintptr>(), 7);
    EXPECT_FALSE(tip.isVisible());
}

TEST(PPToolTip, Screenshots) {
    ParkCursor();
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xE0, 0x40, 0x30));
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 28, 28);
        p.setPen(QPen(Qt::white, 4));
        p.drawLine(16, 8, 16, 19);
        p.drawPoint(16, 24);
    }
    CPPToolTip tip;
    tip.Create(nullptr, true);
    const struct {
        int direction;
        const char* name;
    } sides[] = {
        {0x00, "below"}, {0x10, "above"}, {0x20, "right"}, {0x30, "left"}, {0x12, "above_centre"}};
    for (const auto& s : sides) {
        tip.SetDirection(s.direction);
        tip.ShowHelpTooltip(QPoint(400, 300), QStringLiteral("金额不能为空！"));
        EXPECT_EQ(tip.ActualDirection(), s.direction);
        SaveShot(tip, (std::string("tooltip_side_") + s.name + ".png").c_str());
    }
    tip.SetDirection(0x10);
    tip.ShowHelpTooltip(QPoint(400, 300), QStringLiteral("密码错误，请重新输入"),
                        QPixmap::fromImage(icon));
    SaveShot(tip, "tooltip_icon.png");
    tip.ShowHelpTooltip(
        QPoint(400, 300),
        QStringLiteral("<h2>库存不足</h2><table border=1 cellpadding=3 bgcolor=#f4f8ff>"
                       "<tr><td bgcolor=#dde8f8><b>商品</b></td><td bgcolor=#dde8f8><b>库存</b>"
                       "</td></tr><tr><td>矿泉水</td><td align=right>3</td></tr>"
                       "<tr><td>方便面</td><td align=right>0</td></tr></table>"
                       "<a href=\"http://127.0.0.1/\">查看库存</a>"));
    SaveShot(tip, "tooltip_table.png");
    tip.SetBkEffect(2);
    tip.SetBkColors(TipRgb(255, 255, 255), TipRgb(240, 245, 255), TipRgb(220, 232, 250));
    tip.ShowHelpTooltip(QPoint(400, 300), QStringLiteral("<center>渐变背景<br><i>第二行</i>"
                                                         "</center>"));
    SaveShot(tip, "tooltip_gradient.png");
    tip.Pop();
}

TEST(PPToolTip, BalloonsOnEachSideOfAField) {
    ParkCursor();
    QWidget form;
    form.resize(420, 260);
    form.move(150, 150);
    auto* edit = new QLineEdit(&form);
    edit->setGeometry(130, 115, 160, 26);
    edit->setText(QStringLiteral("12.5x"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect field(edit->mapToGlobal(QPoint(0, 0)), edit->size());
    const struct {
        int direction;
        QPoint pt;
    } sides[] = {
        {0x10, QPoint(field.left() + 16, field.top())},
        {0x00, QPoint(field.left() + 16, field.bottom() + 1)},
        {0x20, QPoint(field.right() + 1, field.center().y())},
        {0x30, QPoint(field.left(), field.center().y())},
    };
    QImage canvas = form.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QPoint origin = form.mapToGlobal(QPoint(0, 0));
    std::vector<CPPToolTip*> tips;
    for (const auto& s : sides) {
        auto* tip = new CPPToolTip;
        tip->Create(&form, true);
        tip->SetDirection(s.direction);
        tip->ShowHelpTooltip(s.pt, QStringLiteral("请输入数字"));
        EXPECT_EQ(tip->ActualDirection(), s.direction);
        const QRect r = tip->geometry();
        // Beside the field, never over it.
        EXPECT_FALSE(
            tip->TipRegion().translated(r.topLeft()).intersects(field.adjusted(1, 1, -1, -1)))
            << s.direction;
        QPainter p(&canvas);
        p.drawImage(r.topLeft() - origin, tip->RenderFrame());
        tips.push_back(tip);
    }
    canvas.save(ScreenshotPath(QStringLiteral("tooltip_field_sides.png")));
    for (CPPToolTip* t : tips) delete t;
}

TEST(PPToolTip, SettingsAndTheNotification) {
    ParkCursor();
    CPPToolTip tip;
    tip.Create(nullptr, true);
    EXPECT_EQ(tip.GetSize(CPPToolTip::SizeMarginCX), 12);
    tip.SetSize(9, 5);
    EXPECT_EQ(tip.GetSize(9), 0);
    EXPECT_EQ(tip.GetTimeValue(CPPToolTip::TimeAutoPop), 5000u);
    EXPECT_EQ(tip.GetTimeValue(CPPToolTip::TimeInitial), 500u);
    EXPECT_EQ(tip.GetTimeValue(CPPToolTip::TimeAnimation), 0u);
    EXPECT_TRUE(tip.IsTimerActive(CPPToolTip::TimerAnimation));
    tip.SetTimeValue(CPPToolTip::TimeAnimation, 0);
    EXPECT_FALSE(tip.IsTimerActive(CPPToolTip::TimerAnimation));
    tip.SetTimeValue(CPPToolTip::TimeAnimation, 50);
    EXPECT_TRUE(tip.IsTimerActive(CPPToolTip::TimerAnimation));
    EXPECT_TRUE(tip.HasBorder());
    tip.SetBorderColor(0, 0, 1);
    EXPECT_FALSE(tip.HasBorder());
    tip.SetDirection(0x45);
    EXPECT_EQ(tip.GetDirection(), 0x10);

    // The receiver of the notification may change the record before it is laid out.
    QObject receiver;
    tip.SetNotify(&receiver);
    QObject::connect(&tip, &CPPToolTip::PrepareNotify, &receiver,
                     [](QWidget*, QPoint*, CTipToolInfo* ti) { ti->text += QStringLiteral("！"); });
    tip.ShowHelpTooltip(QPoint(300, 300), QStringLiteral("改过"));
    EXPECT_EQ(tip.ShownInfo().text, QStringLiteral("改过！"));
    // An empty text shows no window; the states still run their course.
    QObject::disconnect(&tip, &CPPToolTip::PrepareNotify, nullptr, nullptr);
    tip.Pop();
    tip.ShowHelpTooltip(QPoint(300, 300), QString());
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(tip.State(), CPPToolTip::StateShown);
    tip.SetTimeValue(CPPToolTip::TimeAutoPop, 20);
    tip.HideTooltip();
    EXPECT_EQ(tip.State(), CPPToolTip::StateHidden);

    // Animated pictures step while the balloon is shown.
    QImage strip(40, 10, QImage::Format_RGB32);
    for (int f = 0; f < 4; ++f)
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y) strip.setPixelColor(f * 10 + x, y, QColor(f * 60, 0, 0));
    CHtmlDrawer::RegisterPicture(9001, strip);
    tip.SetTimeValue(CPPToolTip::TimeAutoPop, 0);
    tip.ShowHelpTooltip(QPoint(300, 300), QStringLiteral("<ilst handle=9001 speed=1>"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.Drawer().Animations()[0].frame >= 2; }, 30000));
    tip.Pop();
    CHtmlDrawer::UnregisterPicture(9001);
}
