#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "CSpreadGrid.h"

namespace {

// A grid beside a plain edit box, as a page's grid sits beside its other fields.
class GridFocus : public ::testing::Test {
public:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        grid = new CSpreadGrid(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(grid);
        layout->addWidget(other);
        grid->SetMaxCols(3);
        grid->SetMaxRows(3);
        CSpreadGridCellType t;
        grid->SetCellType(-1, -1, *grid->SetTypeEdit(&t, 0, 50, 0, 1));
        QObject::connect(grid, &CSpreadGrid::FocusLost, &watcher,
                         [this](QWidget* now) { lost.append(now); });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        grid->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return grid->hasFocus(); }, 30000));
    }

    std::unique_ptr<QWidget> window;
    CSpreadGrid* grid = nullptr;
    QLineEdit* other = nullptr;
    QObject watcher;
    QList<QWidget*> lost;
};

}  // namespace

TEST_F(GridFocus, OnlyALeaveForAWidgetOutsideTheGridCounts) {
    // Into the cell editor and back: the focus stays within the grid.
    grid->SetActiveCell(1, 1);
    QTest::keyClick(grid, Qt::Key_A);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(grid->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(lost.isEmpty());

    // From the editor to the edit box beside the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
    ASSERT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return other->hasFocus(); }, 30000));
    ASSERT_EQ(lost.size(), 1);
    EXPECT_EQ(lost.first(), other);

    // From the grid itself, and again when the grid is back.
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return grid->hasFocus(); }, 30000));
    EXPECT_EQ(lost.size(), 1);
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return lost.size() == 2; }, 30000));
    EXPECT_EQ(lost.last(), other);
}

TEST_F(GridFocus, AGridThatGoesWithTheFocusTellsNobody) {
    QTest::keyClick(grid, Qt::Key_A);
    ASSERT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
    delete grid;
    EXPECT_TRUE(lost.isEmpty());
}
