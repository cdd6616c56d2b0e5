#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "CGridUtil.h"
#include "CSpreadGrid.h"
#include "UiWait.h"

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString KeyName(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QStringLiteral("Enter");
        case Qt::Key_Up:
            return QStringLiteral("Up");
        case Qt::Key_Down:
            return QStringLiteral("Down");
        case Qt::Key_Escape:
            return QStringLiteral("Esc");
        case Qt::Key_Space:
            return QStringLiteral("Space");
        case 0:
            return QStringLiteral("IME");
        default:
            return key > 32 && key < 127 ? QString(QChar(key)) : QString::number(key);
    }
}

// A window with one grid laid out like the entry page's product rows: a text column, a currency
// column, a button column and a check-box column; every notification is written to a log.
class GridFixture : public ::testing::Test {
public:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(520, 260);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        grid = new CSpreadGrid(window.get());
        layout->addWidget(grid);
        CGridUtil::StyleGrid(grid, true, false);
        grid->SetMaxCols(4);
        grid->SetMaxRows(5);
        grid->SetRowHeightInPixels(-1, 25);
        CSpreadGridCellType t;
        grid->SetCellType(-1, -1, *grid->SetTypeEdit(&t, 0x20080, 100, 0, 1));
        grid->SetCellType(
            2, -1, *grid->SetTypeCurrencyEx(&t, 0x10C20000, 2, -9999999.9999, 9999999.9999, true));
        grid->SetCellType(3, -1, *grid->SetTypeButton(&t, 0x8000, QStringLiteral("删除")));
        grid->SetCellType(4, -1, *grid->SetTypeCheckBox(&t, 0x200000, QString()));
        const double fractions[] = {0.08, -1, 0.3, 0.2, 0.1};
        CGridUtil::SetGridColWidths(grid, 520, 5, fractions);

        connect("Click", &CSpreadGrid::Click);
        connect("DblClick", &CSpreadGrid::DblClick);
        connect("ActiveCellChanged", &CSpreadGrid::ActiveCellChanged);
        connect("ValueChanged", &CSpreadGrid::ValueChanged);
        connect("EditEnded", &CSpreadGrid::EditEnded);
        connect("ButtonClicked", &CSpreadGrid::ButtonClicked);
        QObject::connect(grid, &CSpreadGrid::RightClick, grid, [this](int c, int r, const QPoint&) {
            log << QStringLiteral("RightClick(%1,%2)").arg(c).arg(r);
        });
        QObject::connect(grid, &CSpreadGrid::KeyTyped, grid, [this](int c, int r, int key) {
            log << QStringLiteral("KeyTyped(%1,%2,%3)").arg(c).arg(r).arg(KeyName(key));
        });
        QObject::connect(grid, &CSpreadGrid::KeyDown, grid,
                         [this](int key, Qt::KeyboardModifiers, bool* handled) {
                             log << QStringLiteral("KeyDown(%1)").arg(KeyName(key));
                             if (keyHook) *handled = keyHook(key);
                         });

        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        grid->setFocus();
    }

    void TearDown() override { window.reset(); }

    void connect(const char* name, void (CSpreadGrid::*signal)(int, int)) {
        const QString n = QString::fromLatin1(name);
        QObject::connect(grid, signal, grid, [this, n](int c, int r) {
            log << QStringLiteral("%1(%2,%3)").arg(n).arg(c).arg(r);
        });
    }

    QPoint CellCenter(int col, int row) const {
        QRect r;
        EXPECT_TRUE(grid->GetCellRect(col, row, &r));
        return r.center() - grid->viewport()->geometry().topLeft();
    }
    void Click(int col, int row, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(grid->viewport(), button, {}, CellCenter(col, row));
    }
    QWidget* Focus() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w : grid;
    }
    void Key(Qt::Key key) { QTest::keyClick(Focus(), key); }
    void Type(const QString& text) {
        for (const QChar c : text) QTest::keyClick(Focus(), c.toLatin1());
    }
    QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    QStringList Take() {
        QStringList l = log;
        log.clear();
        return l;
    }

    std::unique_ptr<QWidget> window;
    CSpreadGrid* grid = nullptr;
    QStringList log;
    std::function<bool(int)> keyHook;
};

struct Step {
    const char* what;
    std::function<void(GridFixture&)> act;
    QStringList expected;
    std::function<void(GridFixture&)> check;
};

// The user's gestures produce the notifications the pages react to, in this order.
TEST_F(GridFixture, NotificationsFollowTheUsersGestures) {
    const std::vector<Step> steps = {
        {"click a currency cell",
         [](GridFixture& f) { f.Click(2, 1); },
         {"ActiveCellChanged(2,1)", "Click(2,1)"},
         [](GridFixture& f) { EXPECT_EQ(f.Editor(), nullptr); }},
        {"type a number over it",
         [](GridFixture& f) { f.Type("1234.5"); },
         {"KeyDown(1)", "KeyTyped(2,1,1)", "KeyDown(2)", "KeyTyped(2,1,2)", "KeyDown(3)",
          "KeyTyped(2,1,3)", "KeyDown(4)", "KeyTyped(2,1,4)", "KeyDown(.)", "KeyTyped(2,1,.)",
          "KeyDown(5)", "KeyTyped(2,1,5)"},
         [](GridFixture& f) {
             ASSERT_NE(f.Editor(), nullptr);
             EXPECT_EQ(f.Editor()->text(), "1234.5");
             EXPECT_EQ(f.grid->GetCellData(2, 1), "1234.5");  // what is typed so far
         }},
        {"Enter ends the edit and walks down",
         [](GridFixture& f) { f.Key(Qt::Key_Return); },
         {"KeyDown(Enter)", "ValueChanged(2,1)", "EditEnded(2,1)", "ActiveCellChanged(2,2)"},
         [](GridFixture& f) {
             EXPECT_EQ(f.grid->GetCellData(2, 1), "1,234.50");
             EXPECT_EQ(CGridUtil::GetGridCellText(f.grid, 2, 1, 255), "1234.50");
             EXPECT_EQ(f.Editor(), nullptr);
         }},
        {"press a button cell",
         [](GridFixture& f) { f.Click(3, 1); },
         {"ActiveCellChanged(3,1)", "Click(3,1)", "ButtonClicked(3,1)"},
         nullptr},
        {"tick a check box",
         [](GridFixture& f) { f.Click(4, 2); },
         {"ActiveCellChanged(4,2)", "Click(4,2)", "ButtonClicked(4,2)"},
         [](GridFixture& f) { EXPECT_EQ(f.grid->GetCellData(4, 2), "1"); }},
        {"untick it with the space bar",
         [](GridFixture& f) { f.Key(Qt::Key_Space); },
         {"KeyDown(Space)", "ButtonClicked(4,2)", "KeyTyped(4,2,Space)"},
         [](GridFixture& f) { EXPECT_EQ(f.grid->GetCellData(4, 2), "0"); }},
        {"type into a text cell",
         [](GridFixture& f) {
             f.Click(1, 3);
             f.Type("ab");
         },
         {"ActiveCellChanged(1,3)", "Click(1,3)", "KeyDown(A)", "KeyTyped(1,3,A)", "KeyDown(B)",
          "KeyTyped(1,3,B)"},
         nullptr},
        {"Down with the editor open",
         [](GridFixture& f) { f.Key(Qt::Key_Down); },
         {"KeyDown(Down)", "ValueChanged(1,3)", "EditEnded(1,3)", "ActiveCellChanged(1,4)"},
         [](GridFixture& f) { EXPECT_EQ(f.grid->GetCellData(1, 3), "ab"); }},
        {"Up without an editor",
         [](GridFixture& f) { f.Key(Qt::Key_Up); },
         {"KeyDown(Up)", "ActiveCellChanged(1,3)"},
         nullptr},
        {"Esc drops an edit",
         [](GridFixture& f) {
             f.Type("zz");
             f.Key(Qt::Key_Escape);
         },
         {"KeyDown(Z)", "KeyTyped(1,3,Z)", "KeyDown(Z)", "KeyTyped(1,3,Z)", "KeyDown(Esc)",
          "EditEnded(1,3)"},
         [](GridFixture& f) { EXPECT_EQ(f.grid->GetCellData(1, 3), "ab"); }},
        {"double click opens the editor",
         [](GridFixture& f) {
             f.Click(1, 5);  // a double click begins as a click
             QTest::mouseDClick(f.grid->viewport(), Qt::LeftButton, {}, f.CellCenter(1, 5));
         },
         {"ActiveCellChanged(1,5)", "Click(1,5)", "DblClick(1,5)"},
         [](GridFixture& f) { EXPECT_NE(f.Editor(), nullptr); }},
        {"right click elsewhere takes the focus from the editor",
         [](GridFixture& f) { f.Click(2, 4, Qt::RightButton); },
         {"EditEnded(1,5)", "RightClick(2,4)"},
         [](GridFixture& f) {
             int col = 0, row = 0;
             f.grid->GetActiveCell(&col, &row);
             EXPECT_EQ(QPoint(col, row), QPoint(1, 5));  // the right button moves nothing
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(*this);
        EXPECT_EQ(Take(), s.expected);
        if (s.check) s.check(*this);
    }
}

// The entry page walks the cells its own way from KeyDown, with the editor open; the grid's
// notifications of the edit still concern the cell that was edited.
TEST_F(GridFixture, PageWalksCellsWithTheEditorOpen) {
    bool pickerVisible = false;
    keyHook = [&](int key) {
        int col = 0, row = 0;
        grid->GetActiveCell(&col, &row);
        const int last = grid->GetMaxRows();
        if (key == Qt::Key_Return) {
            const int next[] = {0, 2, 4, 4, 1};
            if (col == 4 || col == 3)
                grid->SetActiveCell(1, row == last ? 1 : row + 1);
            else
                grid->SetActiveCell(next[col], row);
        } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
            if (pickerVisible) return true;  // the picker moves on KeyTyped instead
            const int r =
                key == Qt::Key_Up ? (row == 1 ? last : row - 1) : (row == last ? 1 : row + 1);
            grid->SetActiveCell(col, r);
        } else {
            return false;
        }
        grid->SetEditSel(0, -1);
        return true;
    };
    grid->SetCellText(2, 1, "7");
    Click(1, 1);
    Type("x");
    Key(Qt::Key_Return);
    EXPECT_EQ(Take(),
              QStringList({"ActiveCellChanged(1,1)", "Click(1,1)", "KeyDown(X)", "KeyTyped(1,1,X)",
                           "KeyDown(Enter)", "ValueChanged(1,1)", "EditEnded(1,1)"}));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->selectedText(), "7.00");  // the whole text of the new cell is selected

    Key(Qt::Key_Up);  // from row 1 to the last row
    EXPECT_EQ(Take(), QStringList({"KeyDown(Up)", "EditEnded(2,1)"}));
    int col = 0, row = 0;
    grid->GetActiveCell(&col, &row);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 5);
    Key(Qt::Key_Down);  // from the last row back to row 1
    EXPECT_EQ(Take(), QStringList({"KeyDown(Down)", "EditEnded(2,5)"}));
    grid->GetActiveCell(&col, &row);
    EXPECT_EQ(row, 1);

    pickerVisible = true;
    Key(Qt::Key_Down);
    EXPECT_EQ(Take(), QStringList({"KeyDown(Down)", "KeyTyped(2,1,Down)"}));
    grid->GetActiveCell(&col, &row);
    EXPECT_EQ(row, 1);
    ASSERT_NE(Editor(), nullptr);
}

TEST_F(GridFixture, CellWrittenWhileEditedKeepsThePagesText) {
    Click(1, 2);
    Type("ab");
    EXPECT_EQ(grid->GetCellData(1, 2), "ab");
    grid->SetCellText(1, 2, "picked product");
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "picked product");
    Take();
    grid->SetActiveCell(0, 2);
    EXPECT_EQ(Take(), QStringList({"EditEnded(1,2)"}));  // no value change of the user's
    EXPECT_EQ(grid->GetCellData(1, 2), "picked product");
}

TEST_F(GridFixture, CurrencyEditorKeepsToNumbersInRange) {
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"12a3", "123.00"},            // letters never reach the cell
        {"-5.678", "-5.67"},           // no more decimals than the cell has
        {"99999999", "9,999,999.00"},  // a digit past the maximum is refused
        {"1.2.3", "1.23"},             // one decimal point
        {"-", ""},                     // an unfinished number keeps the old value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        grid->SetCellText(2, 3, QString());
        Click(2, 3);
        Type(QString::fromLatin1(c.typed));
        Key(Qt::Key_Return);
        EXPECT_EQ(grid->GetCellData(2, 3), QString::fromLatin1(c.stored));
    }
}

TEST_F(GridFixture, ColumnTypeCoversRowsAddedLater) {
    grid->SetMaxRows(12);
    grid->SetCellText(2, 11, "5");
    EXPECT_EQ(grid->GetCellData(2, 11), "5.00");
    // A single cell set later overrides the column; clearing the range drops it again.
    CSpreadGridCellType t;
    grid->SetCellType(2, 11, *grid->SetTypeStaticText(&t, 76));
    EXPECT_EQ(grid->GetCellData(2, 11), "5");
    grid->ClearRange(1, 1, 4, 12);
    EXPECT_EQ(grid->GetCellData(2, 11), "");
    grid->SetCellText(2, 11, "5");
    EXPECT_EQ(grid->GetCellData(2, 11), "5.00");
}

// A long list emptied and written again, as a page reloads it: the cells show the new texts
// only, at once and after the old rows' storage has been given back between events, also when
// it is emptied again before that; a row-header text outside the cleared columns stays.
TEST_F(GridFixture, ClearedLongListShowsOnlyTheRowsWrittenAfter) {
    constexpr int kOld = 20000, kNew = 7000;
    grid->SetMaxRows(kOld);
    auto fill = [&](int rows, const QString& tag) {
        for (int r = 1; r <= rows; ++r) {
            grid->SetCellText(1, r, tag + QString::number(r));
            grid->SetCellText(2, r, QString::number(r % 1000));
        }
    };
    auto expectRows = [&](int rows, const QString& tag) {
        for (int r : {1, 5, qMax(1, rows), rows + 1, kOld}) {
            SCOPED_TRACE(r);
            EXPECT_EQ(grid->GetCellData(1, r), r <= rows ? tag + QString::number(r) : QString());
            EXPECT_EQ(grid->GetCellData(2, r),
                      r <= rows ? QStringLiteral("%1.00").arg(r % 1000) : QString());
        }
        EXPECT_EQ(grid->GetCellData(0, 5), "kept");
    };
    fill(kOld, "old");
    grid->SetCellText(0, 5, "kept");
    grid->SetCellText(4, 9, "1");
    grid->ClearRange(1, 1, 4, kOld);
    expectRows(0, QString());
    EXPECT_EQ(grid->GetCellData(4, 9), "");

    fill(kNew, "mid");
    QApplication::processEvents();
    grid->ClearRange(1, 1, 4, kOld);
    fill(kNew, "new");
    expectRows(kNew, "new");
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
    expectRows(kNew, "new");
    grid->grab();

    // Rows given up and added again start empty.
    grid->SetMaxRows(10);
    grid->SetMaxRows(kOld);
    EXPECT_EQ(grid->GetCellData(1, 10), "new10");
    EXPECT_EQ(grid->GetCellData(1, 11), "");
}

TEST_F(GridFixture, RowsTakingTurnsWithTypesKeepEachCellsOwnType) {
    // A list page gives each row a check box, two buttons and static cells, alike on every row;
    // the grid keeps one copy of each, and types that differ in any setting stay apart.
    grid->SetMaxRows(300);
    CSpreadGridCellType check, edit, del, stat, otherText;
    grid->SetTypeCheckBox(&check, 0x200000, QString());
    grid->SetTypeButton(&edit, 0x4000, QStringLiteral("修改"));
    grid->SetTypeButton(&del, 0x4000, QStringLiteral("删除"));
    grid->SetTypeStaticText(&stat, 72);
    grid->SetTypeStaticText(&otherText, 76);
    for (int r = 1; r <= 300; ++r) {
        grid->SetCellType(1, r, r % 7 ? check : stat);
        grid->SetCellType(2, r, edit);
        grid->SetCellType(3, r, r % 2 ? del : otherText);
    }
    // The caller may refill its record at once: what the cells got stays theirs.
    grid->SetTypeButton(&edit, 0x4000, QStringLiteral("改"));
    CSpreadGridModel* m = grid->GridModel();
    for (int r = 1; r <= 300; ++r) {
        EXPECT_EQ(m->TypeAt(1, r).kind,
                  r % 7 ? CSpreadGridCellType::CheckBox : CSpreadGridCellType::StaticText);
        EXPECT_EQ(m->TypeAt(2, r).text, QStringLiteral("修改"));
        EXPECT_EQ(m->TypeAt(3, r).kind,
                  r % 2 ? CSpreadGridCellType::Button : CSpreadGridCellType::StaticText);
        if (r % 2)
            EXPECT_EQ(m->TypeAt(3, r).text, QStringLiteral("删除"));
        else
            EXPECT_EQ(m->TypeAt(3, r).textStyle, 76);
    }
}

TEST_F(GridFixture, GetGridCellTextReadsCellsAsPlainText) {
    struct Case {
        int col;
        QString text;
        QString expected;
    } cases[] = {
        {1, "$1,234.50", "1234.50"},
        {1, QStringLiteral("￥88"), "88"},
        {1, "a,b,c", "abc"},
        {1, "abc  \t", "abc"},
        {1, "  lead", "  lead"},
        {2, "1234567.891", "1234567.89"},  // a currency cell as it is shown
        {2, "-0.001", "0.00"},
        {1, QString(300, u'x'), QString(254, u'x')},  // 255 characters hold 254 and the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        grid->SetCellText(c.col, 1, c.text);
        EXPECT_EQ(CGridUtil::GetGridCellText(grid, c.col, 1, 255), c.expected);
    }
    grid->SetCellText(1, 2, QString());
    EXPECT_EQ(CGridUtil::GetGridCellNumberText(grid, 1, 2), "0");
    EXPECT_EQ(CGridUtil::GetGridCellText(nullptr, 1, 1, 255), "");
}

TEST_F(GridFixture, CheckColumnWrittenByTheProgramSendsNoButtonNotification) {
    grid->SetCellText(4, -1, "1");
    EXPECT_EQ(grid->GetCellData(4, 5), "1");
    EXPECT_TRUE(Take().isEmpty());
}

struct WidthCase {
    int width;
    std::vector<double> fractions;
    std::vector<int> widths;
};

TEST(SpreadGridWidths, ColumnWidthsFromFractions) {
    const WidthCase cases[] = {
        {416, {0, 0.5, -1}, {0, 200, 200}},
        // The product list of the statistics page: the rest goes to the name.
        {816,
         {0.06, 0.13, -1, 0.06, 0.10, 0.13, 0.10, 0.13, 0.08},
         {48, 104, 168, 48, 80, 104, 80, 104, 64}},
        // A rest column at index 0 gets no width of its own.
        {216, {-1, 0.5, 0.5}, {40, 100, 100}},
        // A narrow grid leaves the rest column closed, not negative.
        {116, {0, 0.7, 0.5, -1}, {0, 70, 50, 0}},
    };
    for (const WidthCase& c : cases) {
        CSpreadGrid grid;
        grid.SetMaxCols(int(c.fractions.size()) - 1);
        const int n = int(c.fractions.size());
        CGridUtil::SetGridColWidths(&grid, c.width, n, c.fractions.data());
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "width " << c.width << " column " << i);
            int w = -1;
            ASSERT_TRUE(grid.GetColWidthInPixels(i, &w));
            EXPECT_EQ(w, c.widths[size_t(i)]);
            if (i > 0 || c.fractions[0] >= 0) {
                EXPECT_EQ(CGridUtil::GetGridColWidth(i, c.width, n, c.fractions.data()),
                          c.widths[size_t(i)]);
            }
        }
    }
    CGridUtil::SetGridColWidths(nullptr, 416, 3, nullptr);  // nothing happens
}

// A grid shows a scroll bar only for rows that outgrow its view. Without one its last column
// shown takes the bar's strip, so that the columns reach the view's right edge; with one the
// column gives the strip back, and nothing scrolls across. A grid whose page turned the bar off
// keeps the strip for the page.
TEST(SpreadGridWidths, LastColumnTakesTheRoomNoScrollBarUses) {
    struct Case {
        const char* what;
        int rows;
        std::vector<double> fractions;
        bool bar;
        std::vector<int> widths;
        Qt::ScrollBarPolicy policy = Qt::ScrollBarAsNeeded;
    };
    // A grid 416 by 200: a 24-pixel header over 24-pixel rows, of which 7 fit.
    const Case cases[] = {
        {"rows that fit", 3, {0.1, 0.3, 0.3, -1}, false, {40, 120, 120, 136}},
        {"rows that outgrow the view", 12, {0.1, 0.3, 0.3, -1}, true, {40, 120, 120, 120}},
        {"rows that just fit", 7, {0.1, 0.3, 0.3, -1}, false, {40, 120, 120, 136}},
        {"a closed last column", 3, {0.1, 0.3, -1, 0}, false, {40, 120, 256, 0}},
        {"widths short of the view", 3, {0.1, 0.2, 0.2, 0.2}, false, {40, 80, 80, 216}},
        {"no scroll bar ever",
         3,
         {0.1, 0.3, 0.3, -1},
         false,
         {40, 120, 120, 120},
         Qt::ScrollBarAlwaysOff},
    };
    const auto widths = [](CSpreadGrid* grid) {
        std::vector<int> w(size_t(grid->GetMaxCols()) + 1);
        for (int c = 0; c <= grid->GetMaxCols(); ++c) grid->GetColWidthInPixels(c, &w[size_t(c)]);
        return w;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(420, 200);
        auto* grid = new CSpreadGrid(&window);
        grid->setVerticalScrollBarPolicy(c.policy);
        grid->setGeometry(0, 0, 416, 200);
        grid->SetMaxCols(int(c.fractions.size()) - 1);
        grid->SetMaxRows(c.rows);
        grid->SetRowHeightInPixels(-1, 24);
        grid->SetRowHeightInPixels(0, 24);
        CGridUtil::SetGridColWidths(grid, 416, int(c.fractions.size()), c.fractions.data());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const auto settled = [&](const std::vector<int>& w, bool bar) {
            return QTest::qWaitFor(
                [&] { return widths(grid) == w && grid->verticalScrollBar()->isVisible() == bar; },
                kTqbWaitMs);
        };
        settled(c.widths, c.bar);
        EXPECT_EQ(widths(grid), c.widths);
        EXPECT_EQ(grid->verticalScrollBar()->isVisible(), c.bar);
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        if (c.policy == Qt::ScrollBarAlwaysOff) continue;
        EXPECT_EQ(grid->horizontalHeader()->length(), grid->viewport()->width());

        // Rows added beyond the view bring the bar, and the strip goes back to it; rows taken
        // away again give the strip to the column.
        if (c.bar) continue;
        std::vector<int> narrower = c.widths;
        for (size_t i = narrower.size(); i-- > 0;)
            if (narrower[i] > 0) {
                narrower[i] -= 16;
                break;
            }
        grid->SetMaxRows(20);
        settled(narrower, true);
        EXPECT_EQ(widths(grid), narrower);
        EXPECT_TRUE(grid->verticalScrollBar()->isVisible());
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        grid->SetMaxRows(c.rows);
        settled(c.widths, false);
        EXPECT_EQ(widths(grid), c.widths);
        EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    }
}

// A closed column whose user-resize option is 2 stays closed when the user drags the column
// border it sits on; with option 1 the same drag opens it.
TEST(SpreadGridWidths, ClosedColumnStaysClosedWhenDragged) {
    for (const int option : {2, 1}) {
        SCOPED_TRACE(option);
        QWidget window;
        window.resize(420, 200);
        auto* grid = new CSpreadGrid(&window);
        grid->setGeometry(0, 0, 416, 200);
        grid->SetMaxCols(3);
        grid->SetMaxRows(3);
        const double fractions[] = {0.1, 0.4, 0, -1};
        CGridUtil::SetGridColWidths(grid, 416, 4, fractions);
        grid->SetColUserResize(2, option);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QHeaderView* header = grid->horizontalHeader();
        const int border = header->sectionViewportPosition(3);  // columns 2 and 3 meet here
        const QPoint from(border + 1, header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(40, 0)),
                         header->viewport()->mapToGlobal(QPointF(from + QPoint(40, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, from + QPoint(40, 0));
        int w = -1;
        grid->GetColWidthInPixels(2, &w);
        if (option == 2)
            EXPECT_EQ(w, 0);
        else
            EXPECT_GT(w, 0);
    }
}

}  // namespace

namespace {

// A grid of three text columns in a shown window, for the mouse tests below.
struct PlainGrid {
    PlainGrid() {
        window.resize(420, 220);
        grid = new CSpreadGrid(&window);
        grid->setGeometry(0, 0, 416, 220);
        grid->SetMaxCols(3);
        grid->SetMaxRows(6);
        grid->SetRowHeightInPixels(-1, 24);
        const double fractions[] = {0.1, 0.3, 0.3, -1};
        CGridUtil::SetGridColWidths(grid, 416, 4, fractions);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void Move(const QPoint& to, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent move(QEvent::MouseMove, QPointF(to), grid->viewport()->mapToGlobal(QPointF(to)),
                         Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
    }
    QWidget window;
    CSpreadGrid* grid;
};

}  // namespace

// The record list hides its column header with a height of 0; the rows then start at the top.
TEST(SpreadGridHeader, HeaderOfHeightZeroIsHidden) {
    PlainGrid g;
    g.grid->SetRowHeightInPixels(0, 0);
    QApplication::processEvents();
    QRect r;
    ASSERT_TRUE(g.grid->GetCellRect(1, 1, &r));
    EXPECT_EQ(r.top(), 0);
    EXPECT_FALSE(g.grid->horizontalHeader()->isVisible());
    g.grid->SetRowHeightInPixels(0, 26);
    QApplication::processEvents();
    ASSERT_TRUE(g.grid->GetCellRect(1, 1, &r));
    EXPECT_EQ(r.top(), 26);
}

// A text cut short by its column shows whole in a tip; a text that fits shows none.
TEST(SpreadGridTips, TipShowsTheWholeText) {
    PlainGrid g;
    g.grid->SetTextTip(1, 0, nullptr, 0xFFFDFA, 0xA50000);
    const QString longText = QStringLiteral("康师傅红烧牛肉面 五连包 加量不加价 限时特惠装");
    g.grid->SetCellText(1, 2, longText);
    g.grid->SetCellText(2, 2, QStringLiteral("短"));
    auto tip = [&g]() -> QLabel* {
        for (QLabel* l : g.grid->findChildren<QLabel*>())
            if (l->isVisible()) return l;
        return nullptr;
    };
    QRect r;
    g.grid->GetCellRect(1, 2, &r);
    g.Move(r.center() - g.grid->viewport()->geometry().topLeft());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip() != nullptr; }, 30000));
    EXPECT_EQ(tip()->text(), longText);

    g.grid->GetCellRect(2, 2, &r);
    g.Move(r.center() - g.grid->viewport()->geometry().topLeft());
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip() == nullptr; }, 30000));
}

// Rows are resized at their border in the row header unless their option is 2.
TEST(SpreadGridRows, RowBorderDragResizesUnlessForbidden) {
    for (const int option : {1, 2}) {
        SCOPED_TRACE(option);
        PlainGrid g;
        g.grid->SetRowUserResize(-1, option);
        QRect r;
        g.grid->GetCellRect(0, 2, &r);
        const QPoint border =
            QPoint(r.center().x(), r.bottom() + 1) - g.grid->viewport()->geometry().topLeft();
        QTest::mousePress(g.grid->viewport(), Qt::LeftButton, {}, border);
        g.Move(border + QPoint(0, 12), Qt::LeftButton);
        QTest::mouseRelease(g.grid->viewport(), Qt::LeftButton, {}, border + QPoint(0, 12));
        int h = 0;
        g.grid->GetRowHeightInPixels(2, &h);
        EXPECT_EQ(h, option == 2 ? 24 : 36);
    }
}
