// The two skinned combo boxes: entry records, hover frame and drawn arrow, choosing by click;
// the own drop-down (height, what closes it, focus), type-ahead completion, and the looks.
#define QTEST_QPA_MOUSE_HANDLING
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "CIconComboBox.h"
#include "CInsideListBox.h"
#include "CQuorComboBox.h"
#include "CQuorComboListBox.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// The skin is linked once, while statics are set up. Each skinned test asserts the result before
// it builds any widget.
const bool kSkinLinked = LinkGeneratedSkin();

// Draws a 16x16 transparent pixmap with an antialiased filled circle of colour c inside a 2-pixel
// margin. It is used as an icon in the image list.
QPixmap Dot(const QColor& c) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return pm;
}

// Tests add their combo boxes to the layout before calling Show. Show then appends the line edit
// and a stretch, so the boxes sit on top and the line edit below them can take the focus or the
// mouse.
struct Page {
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    QLineEdit* other = new QLineEdit;
    Page() {
        window.resize(260, 200);
        window.move(50, 50);
    }
    void Show() {
        layout->addWidget(other);
        layout->addStretch();
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

}  // namespace

TEST(IconComboBox, OneRecordPerEntry) {
    CIconComboBox box;
    // AddItem returns the new row's index.
    EXPECT_EQ(box.AddItem("甲", 0), 0);
    EXPECT_EQ(box.AddItem("乙", 1), 1);
    // CIconComboItem takes the icon first and the text second, as the m_nIcon check below shows.
    EXPECT_EQ(box.AddItemRecord(CIconComboItem(2, "甲")), 2);
    CIconComboItem record;
    ASSERT_TRUE(box.FindItem(2, &record));
    EXPECT_EQ(record.m_nIcon, 2);
    // DeleteItem returns the number of rows left. The rows after the deleted one move up, so the
    // old row 2 is now found at 1.
    EXPECT_EQ(box.DeleteItem(0), 2);
    ASSERT_TRUE(box.FindItem(1, &record));
    EXPECT_EQ(record.m_strText, QString::fromUtf8("甲"));
    EXPECT_EQ(record.m_nIcon, 2);
    EXPECT_EQ(box.DeleteItem(-1), -1);
    EXPECT_EQ(box.DeleteItem(9), -1);
    record = CIconComboItem(7, "x");
    // A failed FindItem leaves the record as it was, still holding icon 7.
    EXPECT_FALSE(box.FindItem(-1, &record));
    EXPECT_EQ(record.m_nIcon, 7);
}

TEST(IconComboBox, HoverFrameAndClickChoosesTheClickedRow) {
    ASSERT_TRUE(kSkinLinked);
    Page page;
    auto* box = new CIconComboBox;
    for (const char* t : {"0 位", "1 位", "2 位", "3 位", "4 位"})
        box->AddItem(QString::fromUtf8(t));
    box->setFixedSize(160, 26);
    page.layout->addWidget(box);
    page.Show();
    // The frame is grey at rest and blue while hovered.
    EXPECT_EQ(box->FrameColor(), QColor(0xB2, 0xB2, 0xB2));
    QTest::mouseMove(box, QPoint(20, 13));
    EXPECT_SOON(box->IsHovering());
    EXPECT_EQ(box->FrameColor(), QColor(0x57, 0xC7, 0xFF));
    EXPECT_FALSE(box->IsOverButton());
    // x 150 of the 160-pixel width is over the drawn arrow, at the right end. x 20 is not.
    QTest::mouseMove(box, QPoint(150, 13));
    EXPECT_SOON(box->IsOverButton());
    QTest::mouseMove(page.other, QPoint(5, 5));
    EXPECT_SOON(!box->IsHovering());
    EXPECT_EQ(box->FrameColor(), QColor(0xB2, 0xB2, 0xB2));

    // No selection draws nothing and breaks nothing.
    box->setCurrentIndex(-1);
    EXPECT_FALSE(box->grab().isNull());

    QSignalSpy chosen(box, &QComboBox::activated);
    // showPopup uses the standard item view. Hovering row 3 before the screenshot makes the shot
    // show the row highlight.
    box->showPopup();
    QAbstractItemView* view = box->view();
    EXPECT_SOON(view->isVisible());
    const QRect row3 = view->visualRect(box->model()->index(3, 0));
    QTest::mouseMove(view->viewport(), row3.center());
    EXPECT_TRUE(view->window()->grab().save(ScreenshotPath("IconComboBox_open.png")));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row3.center());
    EXPECT_SOON(!view->isVisible());
    EXPECT_EQ(box->currentIndex(), 3);
    ASSERT_EQ(chosen.count(), 1);
    // activated fires once, carrying the clicked row index 3.
    EXPECT_EQ(chosen[0][0].toInt(), 3);
}

TEST(QuorComboBox, OwnDropDown) {
    ASSERT_TRUE(kSkinLinked);
    Page page;
    auto* box = new CQuorComboBox;
    for (const char* t : {"现金", "银行卡", "微信"}) box->addItem(QString::fromUtf8(t));
    box->setFixedSize(160, 26);
    page.layout->addWidget(box);
    page.Show();
    box->setFocus();
    EXPECT_SOON(box->hasFocus());

    // Clicking the box opens the box's own drop-down rather than the standard popup.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(40, 13));
    EXPECT_SOON(box->IsDropDownVisible());
    CQuorComboListBox* drop = box->GetDropDown();
    CInsideListBox* list = drop->GetList();
    // The list is exactly as tall as its three items, three times kItemHeight.
    EXPECT_EQ(list->viewport()->height(), 3 * CInsideListBox::kItemHeight);
    EXPECT_EQ(drop->geometry().topLeft(), box->mapToGlobal(QPoint(2, box->height() + 2)));
    // The drop-down starts 2 pixels right of and 2 pixels below the box. It is 4 pixels narrower
    // than the box, 156 for a 160-pixel box.
    EXPECT_EQ(drop->width(), box->width() - 4);
    EXPECT_EQ(box->GetArrowState(), CQuorComboBox::ArrowPressed);
    // Focus stays on the box while the drop-down is open.
    EXPECT_TRUE(box->hasFocus());

    QTest::keyClick(box, Qt::Key_Escape);
    QTest::keyClick(box, Qt::Key_Return);
    // Escape and Return sent to the box leave the drop-down open.
    EXPECT_TRUE(box->IsDropDownVisible());

    QSignalSpy changed(box, &QComboBox::currentIndexChanged);
    const QRect row = list->visualItemRect(list->item(2));
    QTest::mouseMove(list->viewport(), row.center());
    // Hovering a row makes it the list's current row.
    EXPECT_SOON(list->currentRow() == 2);
    EXPECT_TRUE(SaveShapedShot(drop, "QuorComboBox_dropdown.png", 8));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    // A click on a row closes the drop-down at once, which is why no wait is needed. It selects
    // the row, emits currentIndexChanged once and keeps the focus on the box.
    EXPECT_FALSE(box->IsDropDownVisible());
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(box->hasFocus());

    // A second click on the box toggles it shut; the focus leaving closes it too.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(40, 13));
    EXPECT_SOON(box->IsDropDownVisible());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(40, 13));
    EXPECT_FALSE(box->IsDropDownVisible());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(40, 13));
    EXPECT_SOON(box->IsDropDownVisible());
    page.other->setFocus();
    // Moving the focus to another widget closes the drop-down.
    EXPECT_SOON(!box->IsDropDownVisible());
}

TEST(QuorComboBox, TypeAheadCompletion) {
    ASSERT_TRUE(kSkinLinked);
    Page page;
    auto* box = new CQuorComboBox;
    box->setEditable(true);
    for (const char* t : {"apple", "apple pie", "banana"}) box->addItem(QString::fromUtf8(t));
    box->setEditText(QString());
    // The edit text starts empty so that completion begins from nothing.
    box->SetAutoComplete(1);
    box->setFixedSize(160, 26);
    page.layout->addWidget(box);
    page.Show();
    QLineEdit* edit = box->lineEdit();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    EXPECT_SOON(edit->hasFocus());

    QTest::keyClick(edit, 'b');
    // 'b' completes to "banana", the only item starting with b, and selects the added "anana" so
    // the next key replaces it.
    EXPECT_EQ(edit->text(), "banana");
    EXPECT_EQ(edit->selectedText(), "anana");
    QTest::keyClick(edit, 'a');
    EXPECT_EQ(edit->text(), "banana");
    // 'a' replaces the selection, making "ba", which then completes again to "banana" with "nana"
    // selected.
    EXPECT_EQ(edit->selectedText(), "nana");
    // Backspace takes the completed part away and completes nothing.
    QTest::keyClick(edit, Qt::Key_Backspace);
    // The first Backspace removes only the selected tail, and nothing is completed again.
    EXPECT_EQ(edit->text(), "ba");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "b");
    edit->clear();
    QTest::keyClicks(edit, "apple ");
    // Each prefix "a" to "apple" completes to "apple", the earlier match. The typed space leaves
    // only "apple pie", so "pie" is selected.
    EXPECT_EQ(edit->text(), "apple pie");
    EXPECT_EQ(edit->selectedText(), "pie");
    edit->clear();
    QTest::keyClicks(edit, "cherry");
    EXPECT_EQ(edit->text(), "cherry");
    // When no item matches, the text stays as typed and nothing is selected.
    EXPECT_FALSE(edit->hasSelectedText());
}

TEST(Combos, Looks) {
    ASSERT_TRUE(kSkinLinked);
    Page page;
    page.window.resize(260, 260);
    auto add = [&](QComboBox* box) {
        box->setFixedSize(180, 26);
        page.layout->addWidget(box);
        return box;
    };
    // add returns QComboBox*, so each box is cast back to its own type to reach AddItem,
    // SetImageList and IsHovering.
    auto* plain = static_cast<CIconComboBox*>(add(new CIconComboBox));
    for (const char* t : {"保留 2 位小数", "保留 3 位小数"}) plain->AddItem(QString::fromUtf8(t));
    auto* hovered = static_cast<CIconComboBox*>(add(new CIconComboBox));
    hovered->AddItem(QString::fromUtf8("最小化到托盘"));
    auto* icons = static_cast<CIconComboBox*>(add(new CIconComboBox));
    icons->SetImageList({Dot(QColor(0x3C, 0xA5, 0x5C)), Dot(QColor(0xE0, 0x53, 0x3F))}, 16);
    icons->AddItem(QString::fromUtf8("收入"), 0);
    icons->AddItem(QString::fromUtf8("支出"), 1);
    auto* disabled = static_cast<CIconComboBox*>(add(new CIconComboBox));
    disabled->AddItem(QString::fromUtf8("不可用"));
    disabled->setEnabled(false);
    auto* quor = static_cast<CQuorComboBox*>(add(new CQuorComboBox));
    quor->addItem(QString::fromUtf8("现金"));
    auto* quorEdit = static_cast<CQuorComboBox*>(add(new CQuorComboBox));
    quorEdit->setEditable(true);
    quorEdit->addItem(QString::fromUtf8("可输入的组合框"));
    page.Show();
    QTest::mouseMove(hovered, QPoint(30, 13));
    // The hovered box must show its hover frame before the grab, so the screenshot shows that
    // state.
    EXPECT_SOON(hovered->IsHovering());
    EXPECT_TRUE(page.window.grab().save(ScreenshotPath("Combos_states.png")));
}
