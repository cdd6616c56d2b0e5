// The suggestion list under an edit and its owner-drawn rows: keys in the edit (wrap-around,
// pick, close) while the edit keeps the focus, clicks, the height rule, the hot row by mouse,
// and the looks.
#define QTEST_QPA_MOUSE_HANDLING
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "CSelectListCtrl.h"
#include "CSuggestListDlg.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// Linked once during static initialisation; each test asserts the result first so that a failed
// link fails every test.
const bool kSkinLinked = LinkGeneratedSkin();

// Ids start at 100 and names count from 1, so index 1 shows "2 月".
std::vector<CIdNameItem> Names(int n) {
    std::vector<CIdNameItem> items;
    for (int i = 0; i < n; ++i) items.emplace_back(100 + i, QString::fromUtf8("%1 月").arg(i + 1));
    return items;
}

struct Form {
    QWidget window;
    QLineEdit* edit;
    QLineEdit* other;
    // Declared after window, so the list is built with the window already there and destroyed
    // before it.
    CSuggestListDlg list{&window};
    Form() {
        // The static local runs QuietMaskWarnings once per process, although every test builds its
        // own Form.
        static const bool quiet = (QuietMaskWarnings(), true);
        (void)quiet;
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit;
        other = new QLineEdit;
        // The fixed width 120 gives the popup a width of 156 in the height test.
        edit->setFixedWidth(120);
        layout->addWidget(edit);
        layout->addWidget(other);
        layout->addStretch();
        window.resize(300, 300);
        window.move(100, 100);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        EXPECT_SOON(edit->hasFocus());
    }
    void Open(int rows, int current) {
        list.SetItems(Names(rows), current);
        list.ShowUnder(edit);
        EXPECT_SOON(list.isVisible());
    }
    // On failure, names the class of the focus widget and of the active window, then returns the
    // same condition.
    bool EditKeepsFocus() const {
        if (QApplication::focusWidget() != edit || QApplication::activeWindow() != &window)
            ADD_FAILURE()
                << "focus "
                << (QApplication::focusWidget()
                        ? qPrintable(QApplication::focusWidget()->metaObject()->className())
                        : "none")
                << " active "
                << (QApplication::activeWindow()
                        ? qPrintable(QApplication::activeWindow()->metaObject()->className())
                        : "none");
        return QApplication::focusWidget() == edit && QApplication::activeWindow() == &window;
    }
};

}  // namespace

TEST(SuggestList, HeightRuleAndPlace) {
    ASSERT_TRUE(kSkinLinked);
    Form f;
    const QPoint under = f.edit->mapToGlobal(QPoint(0, f.edit->height()));
    struct Case {
        int rows;
        int height;
    };
    // Height is 10 plus 24 per row, capped at 160: 5 rows give 130, 6 give 154, 7 would give 178
    // and are cut to 160, and 0 rows give 10.
    for (const Case& c : {Case{8, 160}, Case{5, 130}, Case{6, 154}, Case{7, 160}, Case{0, 10}}) {
        SCOPED_TRACE(c.rows);
        f.Open(c.rows, 0);
        // Top-left lies at the edit's bottom-left in global coordinates, and the width is the
        // edit's plus 36.
        EXPECT_EQ(f.list.geometry(), QRect(under, QSize(f.edit->width() + 36, c.height)));
    }
}

TEST(SuggestList, KeysInTheEditWhileItKeepsTheFocus) {
    ASSERT_TRUE(kSkinLinked);
    Form f;
    QSignalSpy picked(&f.list, &CSuggestListDlg::ItemPicked);
    f.Open(3, 2);
    EXPECT_TRUE(f.EditKeepsFocus());
    EXPECT_FALSE(f.list.isActiveWindow());

    // Wraps around: from current 2 of 3, Down goes to 0, Up goes back to 2, and a second Up goes
    // to 1.
    QTest::keyClick(f.edit, Qt::Key_Down);
    EXPECT_EQ(f.list.GetCurrent(), 0);
    QTest::keyClick(f.edit, Qt::Key_Up);
    EXPECT_EQ(f.list.GetCurrent(), 2);
    QTest::keyClick(f.edit, Qt::Key_Up);
    EXPECT_EQ(f.list.GetCurrent(), 1);
    EXPECT_EQ(f.list.GetList()->GetHotRow(), 1);
    EXPECT_TRUE(f.EditKeepsFocus());
    EXPECT_EQ(picked.count(), 0);

    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_FALSE(f.list.isVisible());
    // Index 1 carries the name "2 月".
    EXPECT_EQ(f.edit->text(), QString::fromUtf8("2 月"));
    ASSERT_EQ(picked.count(), 1);
    // The signal's first argument is the edit the list was shown under.
    EXPECT_EQ(picked[0][0].value<QWidget*>(), f.edit);
    EXPECT_TRUE(f.EditKeepsFocus());

    // Closed, the keys are the edit's own again.
    f.edit->setText("abc");
    f.edit->setCursorPosition(3);
    QTest::keyClick(f.edit, Qt::Key_Left);
    EXPECT_EQ(f.edit->cursorPosition(), 2);

    f.Open(3, 0);
    // Escape closes the list without picking, so the count stays at 1.
    QTest::keyClick(f.edit, Qt::Key_Escape);
    EXPECT_FALSE(f.list.isVisible());
    EXPECT_EQ(picked.count(), 1);
    EXPECT_TRUE(f.EditKeepsFocus());
}

TEST(SuggestList, OutOfRangeRowsDoNothing) {
    ASSERT_TRUE(kSkinLinked);
    Form f;
    QSignalSpy picked(&f.list, &CSuggestListDlg::ItemPicked);
    f.Open(0, 0);
    QTest::keyClick(f.edit, Qt::Key_Down);
    QTest::keyClick(f.edit, Qt::Key_Up);
    EXPECT_EQ(f.list.GetCurrent(), 0);
    f.list.PickCurrent();
    EXPECT_EQ(picked.count(), 0);

    // With no current row, Return closes the list but emits nothing.
    f.Open(3, -1);
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_FALSE(f.list.isVisible());
    EXPECT_EQ(picked.count(), 0);

    // A current row of 7 lies past the 3 rows, so picking emits nothing.
    f.Open(3, 7);
    f.list.PickCurrent();
    EXPECT_EQ(picked.count(), 0);
}

TEST(SuggestList, ClicksPickAndItemsAreHeldByValue) {
    ASSERT_TRUE(kSkinLinked);
    Form f;
    QSignalSpy picked(&f.list, &CSuggestListDlg::ItemPicked);
    {
        std::vector<CIdNameItem> items = Names(4);
        f.list.SetItems(items, 0);
        // The caller's vector is emptied after handing it in; the later click relies only on what
        // the list holds.
        items.clear();
        f.list.SetItems(Names(4), 0);  // handed in again
    }
    f.list.ShowUnder(f.edit);
    EXPECT_SOON(f.list.isVisible());
    CSelectListCtrl* rows = f.list.GetList();
    const QRect third = rows->visualItemRect(rows->item(2));
    // A single click on index 2 picks "3 月" and makes it current.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_FALSE(f.list.isVisible());
    EXPECT_EQ(f.edit->text(), QString::fromUtf8("3 月"));
    EXPECT_EQ(f.list.GetCurrent(), 2);
    EXPECT_EQ(picked.count(), 1);
    EXPECT_TRUE(f.EditKeepsFocus());

    f.list.ShowUnder(f.edit);
    EXPECT_SOON(f.list.isVisible());
    const QRect fourth = rows->visualItemRect(rows->item(3));
    // A double click picks too, here index 3 and "4 月".
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, fourth.center());
    EXPECT_EQ(f.edit->text(), QString::fromUtf8("4 月"));
    EXPECT_FALSE(f.list.isVisible());

    // Below the last row there is no row to pick.
    f.list.ShowUnder(f.edit);
    EXPECT_SOON(f.list.isVisible());
    const int before = int(picked.count());
    // By the height rule a four-row list is 106 pixels high; the click goes 2 pixels above the
    // viewport's bottom.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      QPoint(10, rows->viewport()->height() - 2));
    EXPECT_EQ(picked.count(), before);
    EXPECT_TRUE(f.list.isVisible());
}

TEST(SelectList, HotRowFollowsTheMouseWithoutGrabbing) {
    ASSERT_TRUE(kSkinLinked);
    // A bare list, shown as a window of its own and not inside the popup.
    CSelectListCtrl list;
    for (const CIdNameItem& item : Names(5)) list.addItem(item.m_strName);
    list.resize(160, 130);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QRect second = list.visualItemRect(list.item(1));
    QTest::mouseMove(list.viewport(), second.center());
    EXPECT_SOON(list.GetHotRow() == 1);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // The test expects a point 5 pixels from the viewport's right edge, on the same row, to give
    // no hot row.
    QTest::mouseMove(list.viewport(), QPoint(list.viewport()->width() - 5, second.center().y()));
    EXPECT_SOON(list.GetHotRow() == -1);

    // The selected row that is also hot shows the selection picture with white text.
    list.setCurrentRow(1);
    QTest::mouseMove(list.viewport(), second.center());
    EXPECT_SOON(list.GetHotRow() == 1);
    const QImage shot = list.viewport()->grab().toImage();
    // Sampled 100 pixels into the row and 2 pixels below its top.
    const QColor fill = shot.pixelColor(second.left() + 100, second.top() + 2);
    EXPECT_LT(fill.red(), 0x80);  // the blue selection picture
    const QColor idle =
        shot.pixelColor(second.left() + 100, list.visualItemRect(list.item(3)).top() + 2);
    // Row 3 is neither selected nor hot.
    EXPECT_EQ(idle, QColor(0xFA, 0xFA, 0xFA));

    list.SetShowDelete(1);
    // The mark's top-left sits 20 pixels in from the row's right edge and 4 pixels below its top;
    // right() + 1 is used because QRect::right() is inclusive.
    EXPECT_EQ(list.DeleteMarkRect(1).topLeft(), QPoint(second.right() + 1 - 20, second.top() + 4));
    list.SetShowDelete(0);
    EXPECT_TRUE(list.DeleteMarkRect(1).isNull());
}

TEST(SuggestList, Looks) {
    ASSERT_TRUE(kSkinLinked);
    Form f;
    f.Open(8, 0);
    // Down moves the current row from 0 to 1, so the shot shows row 1 selected and row 3 hot.
    QTest::keyClick(f.edit, Qt::Key_Down);
    CSelectListCtrl* rows = f.list.GetList();
    QTest::mouseMove(rows->viewport(), rows->visualItemRect(rows->item(3)).center());
    EXPECT_SOON(rows->GetHotRow() == 3);
    EXPECT_TRUE(SaveShapedShot(&f.list, "SuggestList_open.png"));

    f.Open(3, 0);
    rows->SetShowDelete(1);
    QTest::mouseMove(rows->viewport(), rows->visualItemRect(rows->item(2)).center());
    EXPECT_SOON(rows->GetHotRow() == 2);
    EXPECT_TRUE(SaveShapedShot(&f.list, "SuggestList_short_delete.png"));
}
