/*
 * Tests the pick list that opens under a field. It checks the pure placement math of PlaceRect,
 * then uses a fixture to load rows, click them, wrap the selection, use the add bar and use the
 * delete marks. The fixture shows a 400×300 owner with one edit as the anchor, focuses that edit
 * and stores three customers, so every fixture test starts from a focused field and known rows.
 * customerPicker configures a picker and calls ShowPicker. LoadQuery or LoadStringList then fills
 * the list, places it against the anchor and shows it. Clicks go to the list's viewport at a row's
 * vertical centre.
 */
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "BookFixture.h"
#include "CBaseDataPickerDlg.h"
#include "CImageTextBtn.h"
#include "CSaleBill.h"
#include "CSelectListCtrl.h"
#include "CSkinEdit.h"
#include "CSkinMsgDlg.h"
#include "PopupTestKit.h"

namespace {

class PickerTest : public BookFixture {
protected:
    // The owner is shown and exposed before the anchor takes focus, so the later checks that focus
    // stays on the anchor start from a field that really holds the keyboard.
    PickerTest() {
        m_owner.resize(400, 300);
        m_anchor = new CSkinEdit(&m_owner);
        m_anchor->setGeometry(20, 20, 120, 30);
        m_owner.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_owner));
        m_anchor->setFocus();
        // The three customers have every optional field left empty; the unfiltered customer query
        // below returns three rows.
        for (const char* name : {"张三", "李四", "王五"})
            CSaleBill().addCustomer(db(), QString::fromUtf8(name), 0, {}, {}, {}, {}, {}, {}, {},
                                    {}, {}, {}, {}, {});
    }

    // The picker is parented to m_owner and goes away with the fixture; the mode set here is what
    // PickedForAnchor reports as its first argument.
    CBaseDataPickerDlg* customerPicker() {
        auto* picker = new CBaseDataPickerDlg(&m_owner);
        picker->m_nReplyKind = 1;
        picker->m_strMode = QStringLiteral("customer");
        picker->m_strOwnerName = QStringLiteral("FuncIncome");
        picker->ShowPicker(1, true);
        return picker;
    }

    // Only at.x() is used, and the y is always the row's vertical centre from visualItemRect. The
    // default x of 20 lands on the row's text, while the delete test passes the centre of
    // DeleteMarkRect to hit the mark.
    void clickRow(CBaseDataPickerDlg* picker, int row, QPoint at = QPoint(20, 0)) {
        const QRect r = picker->List()->visualItemRect(picker->List()->item(row));
        QTest::mouseClick(picker->List()->viewport(), Qt::LeftButton, {},
                          QPoint(at.x(), r.center().y()));
    }

    QWidget m_owner;
    CSkinEdit* m_anchor;
};

}  // namespace

// Where the list opens: below the anchor, above it when the screen ends, never outside.
TEST(PickerPlacement, FollowsTheScreen) {
    const QRect screen(0, 0, 1024, 768);
    // lower is the top the list takes when it opens below, and upper is the y its bottom meets
    // when it opens above; the expected rects bear this out, for example 670 − 157 = 513.
    struct Case {
        const char* what;
        int left, width, lower, upper, height;
        QRect expected;
    } cases[] = {
        {"room below", 100, 150, 200, 170, 157, QRect(100, 200, 150, 157)},
        {"flips above", 100, 150, 700, 670, 157, QRect(100, 513, 150, 157)},
        {"exact fit stays below", 100, 150, 611, 581, 157, QRect(100, 611, 150, 157)},
        {"one pixel too low flips", 100, 150, 612, 582, 157, QRect(100, 425, 150, 157)},
        {"kept left of the right edge", 950, 150, 200, 170, 157, QRect(874, 200, 150, 157)},
        {"kept right of the left edge", -40, 150, 200, 170, 157, QRect(0, 200, 150, 157)},
        {"no room either way keeps the top", 10, 100, 700, 60, 193, QRect(10, 0, 100, 193)},
    };
    // Traced: 200 + 157 = 357 fits in 768, so the top stays at 200. 700 + 157 = 857 does not fit,
    // so the top becomes 670 − 157 = 513. 611 + 157 = 768 still fits, while 612 + 157 = 769 flips
    // to 582 − 157 = 425. 950 + 150 = 1100 passes 1024, so left becomes 874, and −40 clamps to 0.
    // Last case: 700 + 193 overflows and 60 − 193 = −133 would leave the screen, so the top is
    // pinned at 0.
    for (const Case& c : cases)
        EXPECT_EQ(
            CBaseDataPickerDlg::PlaceRect(c.left, c.width, c.lower, c.upper, c.height, screen),
            c.expected)
            << c.what;
    // A second screen to the right: the list stays on the anchor's screen.
    EXPECT_EQ(CBaseDataPickerDlg::PlaceRect(2000, 150, 1000, 970, 157, QRect(1024, 0, 1280, 1024)),
              QRect(2000, 813, 150, 157));
}

TEST_F(PickerTest, LoadsUnderTheAnchorWithTheCurrentRowAndReportsAClick) {
    CBaseDataPickerDlg* picker = customerPicker();
    // The anchor's text set before loading is what makes the matching row current after LoadQuery.
    m_anchor->SetValueText(QStringLiteral("李四"));
    const int rows = picker->LoadQuery(CSaleBill().QueryCustomerList(db(), QString(), 0), m_anchor,
                                       QString(), false);
    EXPECT_EQ(rows, 3);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->CurrentText(), QStringLiteral("李四"));
    const QPoint below = m_anchor->mapToGlobal(QPoint(0, m_anchor->height()));
    EXPECT_EQ(picker->geometry().topLeft(), below);
    EXPECT_EQ(picker->width(), m_anchor->width() + 31);
    EXPECT_EQ(picker->height(), 157 + 36);
    // The list never takes the keyboard from the field it serves.
    EXPECT_EQ(QApplication::focusWidget(), m_anchor);
    SaveShapedShot(picker, QStringLiteral("picker_customers.png"));

    // The spy is created before the click so the single report is caught. Its arguments are the
    // mode and the clicked row's text.
    QSignalSpy spy(picker, &CBaseDataPickerDlg::PickedForAnchor);
    clickRow(picker, 2);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), QStringLiteral("customer"));
    EXPECT_EQ(spy[0][1].toString(), picker->RowTexts()[2]);
    EXPECT_EQ(m_anchor->text(), picker->RowTexts()[2]);
    // The chosen text is written back into the anchor fully selected, and the list hides.
    EXPECT_EQ(m_anchor->selectedText(), m_anchor->text());
    EXPECT_FALSE(picker->isVisible());
}

// A query with no rows hides the list and leaves focus on the anchor. With the same empty query
// but a non-empty fourth argument, LoadQuery reports one row and the list shows again.
TEST_F(PickerTest, EmptyResultHidesAndFirstRowStillShows) {
    CBaseDataPickerDlg* picker = customerPicker();
    picker->LoadQuery(CSaleBill().QueryCustomerList(db(), QString(), 0), m_anchor, QString(),
                      false);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->LoadQuery(CSaleBill().QueryCustomerList(db(), QStringLiteral("没有"), 0),
                                m_anchor, QString(), false),
              0);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), m_anchor);
    EXPECT_EQ(picker->LoadQuery(CSaleBill().QueryCustomerList(db(), QStringLiteral("没有"), 0),
                                m_anchor, QStringLiteral("全部客户"), false),
              1);
    EXPECT_TRUE(picker->isVisible());
}

// Up and Down wrap around; with no rows nothing is current.
TEST_F(PickerTest, MoveSelectionWraps) {
    CBaseDataPickerDlg* picker = customerPicker();
    // The repeated 乙 is dropped, leaving three rows, and after loading no row is current (−1).
    picker->LoadStringList(m_anchor, QStringLiteral("甲~乙~丙~乙"), QString(), QString(), false);
    EXPECT_EQ(picker->RowTexts(), QStringList({"甲", "乙", "丙"}));
    EXPECT_EQ(picker->m_nCurSel, -1);
    // Step 0 moves up and step 1 moves down. From −1, up goes to the last row, 2; down from 2
    // wraps to 0; up from 0 wraps to 2. Every call returns 1.
    struct Step {
        int step;
        int expected;
    } steps[] = {{0, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 0}, {0, 2}, {0, 1}};
    for (const Step& s : steps) {
        EXPECT_EQ(picker->MoveSelection(s.step), 1);
        EXPECT_EQ(picker->m_nCurSel, s.expected);
    }
    // After an empty list is loaded, MoveSelection still returns 1, but nothing becomes current.
    picker->LoadStringList(m_anchor, QString(), QString(), QString(), false);
    EXPECT_EQ(picker->MoveSelection(1), 1);
    EXPECT_EQ(picker->m_nCurSel, -1);
}

// The add button gives way to the name edit. A name of only spaces is refused with a hint and
// nothing stored. A padded name is stored trimmed, written to the anchor, cleared from the edit
// and listed.
TEST_F(PickerTest, AddBarSavesACleanedCustomerAndRefusesAnEmptyOne) {
    CBaseDataPickerDlg* picker = customerPicker();
    picker->LoadQuery(CSaleBill().QueryCustomerList(db(), QString(), 0), m_anchor, QString(),
                      false);
    QTest::mouseClick(picker->AddButton(), Qt::LeftButton);
    ASSERT_TRUE(picker->NameEdit()->isVisible());
    EXPECT_FALSE(picker->AddButton()->isVisible());
    // The add bar takes the keyboard while it is open.
    QTRY_VERIFY(picker->NameEdit()->hasFocus());
    TypeText(picker->NameEdit(), QStringLiteral("   "));
    QTest::keyClick(picker->NameEdit(), Qt::Key_Return);
    EXPECT_EQ(BookHost::CurrentHintText(), QStringLiteral("客户不能为空！"));
    EXPECT_EQ(count("select count(*) from Customer"), 5);

    picker->NameEdit()->clear();
    // The surrounding spaces are dropped before saving; both the query on the bare name and the
    // anchor's text show this.
    TypeText(picker->NameEdit(), QStringLiteral(" 赵六 "));
    QTest::mouseClick(picker->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(count("select count(*) from Customer where customerName='赵六'"), 1);
    EXPECT_EQ(m_anchor->text(), QStringLiteral("赵六"));
    EXPECT_TRUE(picker->NameEdit()->text().isEmpty());
    EXPECT_TRUE(picker->RowTexts().contains(QStringLiteral("赵六")));
}

// Against a plain button the picker takes the button's width of 150 with no added margin.
// m_bShowDelete is set before ShowPicker, and the mode is set before LoadQuery.
TEST_F(PickerTest, DeleteMarksGuardTheReservedProjectAndResetTheOwner) {
    auto* button = new QPushButton(QStringLiteral("房租"), &m_owner);
    button->setGeometry(200, 20, 150, 30);
    button->show();
    CSaleBill().addProject(db(), QStringLiteral("房租"), 1);
    auto* picker = new CBaseDataPickerDlg(&m_owner);
    picker->m_nReplyKind = 1;
    picker->m_bShowDelete = true;
    picker->ShowPicker(1, true);
    picker->m_strMode = QStringLiteral("project");
    picker->LoadQuery(CSaleBill().QueryProjectList(db(), QString(), 1, 0), button, QString(), true);
    EXPECT_EQ(picker->width(), 150);
    const QStringList before = picker->RowTexts();
    ASSERT_TRUE(before.contains(QStringLiteral("卖货收款")));
    ASSERT_TRUE(before.contains(QStringLiteral("房租")));
    SaveShapedShot(picker, QStringLiteral("picker_projects_delete.png"));
    QSignalSpy reports(picker, &CBaseDataPickerDlg::PickedForAnchor);

    // The reserved project: refused with a message, nothing deleted.
    bool failed = false;
    QString message;
    {
        // wait answers the next message box with yes and records its text. Its block limits it to
        // this one click, so the second click gets its own answer.
        auto wait = AnswerMessageBox(true, &message, &failed);
        // Rows are found by text, since the test does not fix their order.
        const int reserved = int(before.indexOf(QStringLiteral("卖货收款")));
        clickRow(picker, reserved, picker->DeleteMarkRect(reserved).center());
    }
    EXPECT_FALSE(failed);
    EXPECT_EQ(message, QStringLiteral("系统预留项，请不要删除"));
    EXPECT_EQ(picker->RowTexts(), before);

    // Another project, confirmed: removed, nothing reported, the owner's field reset.
    {
        auto wait = AnswerMessageBox(true, &message, &failed);
        const int rent = int(picker->RowTexts().indexOf(QStringLiteral("房租")));
        clickRow(picker, rent, picker->DeleteMarkRect(rent).center());
    }
    EXPECT_FALSE(failed);
    EXPECT_EQ(message, QStringLiteral("是否确定删除项目:房租"));
    EXPECT_FALSE(picker->RowTexts().contains(QStringLiteral("房租")));
    EXPECT_EQ(count("select count(*) from Project where projectName='房租' and IsDelete='0'"), 0);
    EXPECT_EQ(reports.count(), 0);
    // The owner's button showed 房租. Once that project is deleted, the button's text is reset to
    // the reserved project's name.
    EXPECT_EQ(button->text(), QStringLiteral("卖货收款"));
}
