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

TEST(FieldHint, ShowsBesideTheFieldAndIsReplaced) {
    Form form;
    ShowFieldHint(form.amount, QStringLiteral("金额不能为空！"));
    EXPECT_EQ(CurrentFieldHintText(), QStringLiteral("金额不能为空！"));
    const QRect r = CurrentFieldHintRect();
    const QRect field(form.amount->mapToGlobal(QPoint(0, 0)), form.amount->size());
    EXPECT_FALSE(r.isEmpty());
    // Above the field, its anchor reaching the field's top edge.
    EXPECT_LE(r.bottom(), field.top());
    EXPECT_GE(r.bottom(), field.top() - 2);
    EXPECT_LT(r.left(), field.left() + 20);

    ShowFieldHint(form.name, QStringLiteral("<b>名称</b>不能为空"));
    EXPECT_EQ(CurrentFieldHintText(), QStringLiteral("<b>名称</b>不能为空"));
    EXPECT_GT(CurrentFieldHintRect().top(), r.top());

    HideFieldHint();
    EXPECT_TRUE(CurrentFieldHintText().isEmpty());
    EXPECT_TRUE(CurrentFieldHintRect().isEmpty());
}

TEST(FieldHint, KeyRemovesTheHint) {
    Form form;
    form.amount->setFocus();
    ShowFieldHint(form.amount, QStringLiteral("请输入非零数值"));
    ASSERT_FALSE(CurrentFieldHintText().isEmpty());
    QTest::keyClick(form.amount, Qt::Key_A);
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
        connect(ok, &QPushButton::clicked, this, [this] {
            if (amount->text().isEmpty())
                ShowFieldHint(amount, QStringLiteral("金额不能为空！"));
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
    QCursor::setPos(QPoint(2, 2));
    AmountDialog dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.amount->setFocus();
    // Enter in the edit reaches the default button; the hint must outlive that key's way up.
    QTest::keyClick(dlg.amount, Qt::Key_Return);
    ASSERT_EQ(CurrentFieldHintText(), QStringLiteral("金额不能为空！"));
    const QRect hint = CurrentFieldHintRect();
    const QRect field(dlg.amount->mapToGlobal(QPoint(0, 0)), dlg.amount->size());
    EXPECT_LE(hint.bottom(), field.top());
    EXPECT_GE(hint.bottom(), field.top() - 2);
    EXPECT_LE(hint.left(), field.left() + 16);
    EXPECT_TRUE(dlg.amount->hasFocus());  // the balloon takes no focus

    // The form with its balloon, as the user sees it.
    QImage shot = dlg.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage canvas(shot.width() + 40, shot.height() + 40, QImage::Format_ARGB32);
    canvas.fill(QColor(0x40, 0x40, 0x40));
    {
        QPainter p(&canvas);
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
    window.move(100, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ShowFieldHint(edit, QStringLiteral("名称不能为空"));
    const QRect hint = CurrentFieldHintRect();
    const QRect field(edit->mapToGlobal(QPoint(0, 0)), edit->size());
    EXPECT_GE(hint.top(), field.bottom());
    EXPECT_GE(hint.top(), 0);
    HideFieldHint();
}
