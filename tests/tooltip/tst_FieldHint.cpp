/*
 * Tests the field hint, a single balloon tooltip shown beside an input. It covers where each
 * FieldHintSpot puts its point and the balloon relative to it, and that a new hint replaces the
 * old one. It also covers typing or a click removing the hint, its use inside a dialog, and its
 * flip below its point near the screen top. The CurrentFieldHint queries read the one live hint;
 * after HideFieldHint, its text and rect are empty.
 */
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "CFieldHint.h"
#include "CPPToolTip.h"
#include "TestFolder.h"

namespace {

// A shown window whose two edits sit under 80 pixels of space, leaving room above the first edit
// for a balloon drawn above it.
struct Form {
    QWidget window;
    QLineEdit* amount;
    QLineEdit* name;
    Form() {
        auto* lay = new QVBoxLayout(&window);
        lay->addSpacing(80);
        amount = new QLineEdit(&window);
        name = new QLineEdit(&window);
        lay->addWidget(amount);
        lay->addWidget(name);
        window.resize(320, 200);
        window.move(200, 200);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

}  // namespace

TEST(FieldHint, ShowsAtTheFormsSpotAndIsReplaced) {
    Form form;
    ShowFieldHint(form.amount, QStringLiteral("金额不能为空！"),
                  FieldHintSpot::BottomLeft(20, 10, 2000));
    EXPECT_EQ(CurrentFieldHintText(), QStringLiteral("金额不能为空！"));
    const QRect r = CurrentFieldHintRect();
    const QRect field(form.amount->mapToGlobal(QPoint(0, 0)), form.amount->size());
    // BottomLeft(20, 10, …) puts the point 20 pixels in from the field's left and 10 up from its
    // bottom. The third value is the auto-pop time in milliseconds, read back as 2000.
    const QPoint at(field.left() + 20, field.top() + field.height() - 10);
    EXPECT_EQ(CurrentFieldHintPoint(), at);
    EXPECT_EQ(CurrentFieldHintAutoPop(), 2000u);
    EXPECT_FALSE(r.isEmpty());
    // Above the point, its anchor reaching down to it.
    EXPECT_LE(r.bottom(), at.y());
    EXPECT_GE(r.bottom(), at.y() - 2);
    EXPECT_LT(r.left(), at.x());

    ShowFieldHint(form.name, QStringLiteral("<b>名称</b>不能为空"),
                  FieldHintSpot::TopLeft(5, 5, 3000));
    EXPECT_EQ(CurrentFieldHintText(), QStringLiteral("<b>名称</b>不能为空"));
    // The second call replaces the first hint: text, timeout and place are now the name field's.
    // That field lies below the amount field, so the balloon is lower.
    EXPECT_GT(CurrentFieldHintRect().top(), r.top());
    EXPECT_EQ(CurrentFieldHintAutoPop(), 3000u);

    HideFieldHint();
    EXPECT_TRUE(CurrentFieldHintText().isEmpty());
    EXPECT_TRUE(CurrentFieldHintRect().isEmpty());
}

TEST(FieldHint, EachSpotPointsWhereItSays) {
    Form form;
    const QRect field(form.amount->mapToGlobal(QPoint(0, 0)), form.amount->size());
    struct Case {
        const char* name;
        FieldHintSpot spot;
        QPoint at;
        bool below;
    };
    // TopLeft's fourth argument, true, hangs the balloon below its point. TopRight's point is the
    // field's right edge at its top. AboveAt(0.8, 10) gives (left + round(0.8 × width), top − 10).
    const Case cases[] = {
        {"top-left, hanging below", FieldHintSpot::TopLeft(5, 5, 3000, true),
         field.topLeft() + QPoint(5, 5), true},
        {"bottom-left, above", FieldHintSpot::BottomLeft(5, 10, 5000),
         QPoint(field.left() + 5, field.top() + field.height() - 10), false},
        {"top-right corner", FieldHintSpot::TopRight(3000),
         QPoint(field.left() + field.width(), field.top()), false},
        {"above a share of the width", FieldHintSpot::AboveAt(0.8, 10, 2000),
         QPoint(field.left() + qRound(0.8 * field.width()), field.top() - 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFieldHint(form.amount, QStringLiteral("请输入非零数值"), c.spot);
        EXPECT_EQ(CurrentFieldHintPoint(), c.at);
        EXPECT_EQ(CurrentFieldHintAutoPop(), c.spot.autoPopMs);
        const QRect r = CurrentFieldHintRect();
        if (c.below)
            EXPECT_GE(r.top(), c.at.y());
        else
            EXPECT_LE(r.bottom(), c.at.y());
    }
    HideFieldHint();
}

TEST(FieldHint, KeyRemovesTheHint) {
    Form form;
    form.amount->setFocus();
    ShowFieldHint(form.amount, QStringLiteral("请输入非零数值"),
                  FieldHintSpot::AboveAt(0.8, 10, 2000));
    ASSERT_FALSE(CurrentFieldHintText().isEmpty());
    QTest::keyClick(form.amount, Qt::Key_A);
    // The hint is gone as soon as the key reaches the edit, with no wait for events.
    EXPECT_TRUE(CurrentFieldHintText().isEmpty());
}

namespace {

// A small form that checks its amount when it is confirmed.
class AmountDialog : public QDialog {
public:
    AmountDialog() {
        auto* lay = new QVBoxLayout(this);
        lay->addSpacing(70);
        amount = new QLineEdit(this);
        ok = new QPushButton(QStringLiteral("确定"), this);
        ok->setDefault(true);
        lay->addWidget(amount);
        lay->addWidget(ok);
        // An empty amount shows the hint instead of accepting, so the dialog stays open; any text
        // lets the click accept.
        connect(ok, &QPushButton::clicked, this, [this] {
            if (amount->text().isEmpty())
                ShowFieldHint(amount, QStringLiteral("金额不能为空！"),
                              FieldHintSpot::BottomLeft(20, 10, 2000));
            else
                accept();
        });
        resize(260, 160);
        move(300, 200);
    }
    QLineEdit* amount;
    QPushButton* ok;
};

}  // namespace

TEST(FieldHint, DialogShowsTheHintBesideTheEdit) {
    // The cursor is parked at the screen corner, away from the dialog, before it opens.
    QCursor::setPos(QPoint(2, 2));
    AmountDialog dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.amount->setFocus();
    // Enter in the edit reaches the default button; the hint must outlive that key's way up.
    QTest::keyClick(dlg.amount, Qt::Key_Return);
    ASSERT_EQ(CurrentFieldHintText(), QStringLiteral("金额不能为空！"));
    const QRect hint = CurrentFieldHintRect();
    // This is the same BottomLeft(20, 10) point, worked out in the edit's own coordinates, then
    // mapped to the screen.
    const QPoint at = dlg.amount->mapToGlobal(QPoint(20, dlg.amount->height() - 10));
    EXPECT_LE(hint.bottom(), at.y());
    EXPECT_GE(hint.bottom(), at.y() - 2);
    EXPECT_LE(hint.left(), at.x());
    EXPECT_TRUE(dlg.amount->hasFocus());  // the balloon takes no focus

    // The form with its balloon, as the user sees it.
    QImage shot = dlg.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage canvas(shot.width() + 40, shot.height() + 40, QImage::Format_ARGB32);
    canvas.fill(QColor(0x40, 0x40, 0x40));
    {
        QPainter p(&canvas);
        // Canvas (0,0) lies at the dialog's screen position less (20,20), so tip->pos() − origin
        // is the balloon's place on the canvas.
        const QPoint origin = dlg.mapToGlobal(QPoint(0, 0)) - QPoint(20, 20);
        p.drawImage(20, 20, shot);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* tip = qobject_cast<CPPToolTip*>(w);
            if (tip && tip->isVisible()) p.drawImage(tip->pos() - origin, tip->RenderFrame());
        }
    }
    canvas.save(ScreenshotPath(QStringLiteral("fieldhint_dialog.png")));

    // A mouse click on the button shows it again after the press popped the old one.
    QTest::mouseClick(dlg.ok, Qt::LeftButton);
    EXPECT_EQ(CurrentFieldHintText(), QStringLiteral("金额不能为空！"));
    // The keypress removes the hint, and with the amount now filled the next click accepts the
    // dialog.
    QTest::keyClick(dlg.amount, Qt::Key_5);
    EXPECT_TRUE(CurrentFieldHintText().isEmpty());
    QTest::mouseClick(dlg.ok, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(FieldHint, NearTheScreenTopTheHintGoesBelow) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(10, 2, 150, 24);
    window.resize(200, 60);
    // The window sits at screen y 0 and the edit at y 2, so there is no room above. The TopLeft
    // balloon goes below its point and never above the screen's top.
    window.move(100, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ShowFieldHint(edit, QStringLiteral("名称不能为空"), FieldHintSpot::TopLeft(5, 5, 2000));
    const QRect hint = CurrentFieldHintRect();
    EXPECT_GE(hint.top(), edit->mapToGlobal(QPoint(5, 5)).y());
    EXPECT_GE(hint.top(), 0);
    HideFieldHint();
}
