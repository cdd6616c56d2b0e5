#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "CFieldHint.h"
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
