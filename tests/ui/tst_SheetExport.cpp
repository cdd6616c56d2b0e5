// Exports of the lists as the user meets them: the save dialog with its offered name, the
// written file read back, cancelling, a failed write with its message, an empty list, and the
// saved file opened only when it was written.
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "CSheetExport.h"
#include "CSheetReader.h"
#include "CSkinMsgDlg.h"
#include "CSpreadGrid.h"
#include "CppSQLite3DB.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"

namespace {

// What AnswerSaveDialog saw of the file dialog: its title, its name filters joined with ';', and
// the name in its file-name box before the path is typed over it. shown stays false if the dialog
// never came up, so tests check it before trusting the other fields.
struct SaveDialog {
    QString title, offeredName, filter;
    bool shown = false;
};

// Answers the save dialog with the path (an empty path cancels it), confirming an overwrite
// when the dialog asks.
[[nodiscard]] ModalWait AnswerSaveDialog(const QString& path, SaveDialog* seen,
                                         const QString& shot = QString()) {
    // The handler captures by value, so path and shot outlive this call; the SaveDialog behind
    // seen must stay alive until the dialog appears.
    return WhenModal<QFileDialog>([=](QFileDialog* d) {
        seen->shown = true;
        seen->title = d->windowTitle();
        seen->filter = d->nameFilters().join(u';');
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            seen->offeredName = edit->text();
        // The screenshot is taken before the dialog is answered, so it shows the name the dialog
        // offered.
        if (!shot.isEmpty()) d->grab().save(ScreenshotPath(shot));
        // Rejecting is the cancel case: CancellingTheSaveDialog expects -2 from the grid and query
        // exports and -1 from the list export.
        if (path.isEmpty()) {
            d->reject();
            return;
        }
        // The overwrite question is armed before Save is clicked, because the question is asked
        // while the click runs. It is armed only when the file already exists, so saving a new
        // file answers no extra box.
        ModalWait overwrite;
        if (QFileInfo::exists(path))
            overwrite = WhenModal<QMessageBox>([](QMessageBox* box) {
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
            });
        // Typed over the offered name, as a user would.
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);
        edit->setText(path);
        auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        // Save must be present and enabled once the path is typed; clicking it accepts the dialog
        // with that path.
        ASSERT_TRUE(save && save->isEnabled());
        save->click();
    });
}

// Ends the program's message box, keeping its text and a screenshot.
[[nodiscard]] ModalWait EndMessageBox(QString* text, const QString& shot) {
    // The box is repainted before the shot so the saved picture holds its drawn face. Rejecting it
    // lets the export call return, and the test then compares the kept text.
    return WhenModal<CSkinMsgDlg>([=](CSkinMsgDlg* box) {
        *text = box->Text();
        box->repaint();
        if (!shot.isEmpty()) SaveShapedShot(box, shot);
        box->reject();
    });
}

// Each test gets a fresh output folder and home folder, and a file opener that only records paths.
class SheetExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The skin is linked before any skinned dialog or message box is built.
        ASSERT_TRUE(LinkGeneratedSkin());
        // The dialog offers the home folder; it is this test's own.
        m_home = qgetenv("HOME");
        // HOME is pointed at this fixture's own empty folder, so the save dialog starts in the
        // same place on every run. TearDown puts the saved value back.
        qputenv("HOME", QFile::encodeName(home.path()));
        // Export code calls this opener instead of the desktop. The path is recorded in opened,
        // and openerAnswer lets a test act as if no program could open the file.
        SetExportFileOpener([this](const QString& path) {
            opened << path;
            return openerAnswer;
        });
    }
    void TearDown() override {
        // An empty opener sends later tests back to the desktop's own opener, as the grid_desktop
        // case relies on.
        SetExportFileOpener({});
        qputenv("HOME", m_home);
    }

    QStringList opened;
    // Set to false to make the recorded opener report failure, which turns a successful export
    // into a 0 result with the saved-but-not-opened message.
    bool openerAnswer = true;
    // Exports are written to dir, kept apart from home, so CancellingTheSaveDialog can check that
    // dir holds only the database file.
    TestFolder dir;
    TestFolder home;
    QByteArray m_home;
};

// A statistics page's grid: a currency column shown with separators, and its totals grid.
struct StatsGrids {
    QWidget window;
    CSpreadGrid* grid;
    CSpreadGrid* totals;
    StatsGrids() {
        auto* layout = new QVBoxLayout(&window);
        grid = new CSpreadGrid(&window);
        totals = new CSpreadGrid(&window);
        layout->addWidget(grid);
        layout->addWidget(totals);
        // Both grids get seven columns with the same cell types: an edit type first, then the
        // currency type with separators, which the test places on column 5.
        for (CSpreadGrid* g : {grid, totals}) {
            g->SetMaxCols(7);
            CSpreadGridCellType t;
            g->SetCellType(-1, -1, *g->SetTypeEdit(&t, 0, 100, 0, 0));
            g->SetCellType(5, -1, *g->SetTypeCurrencyEx(&t, 0, 2, -1e9, 1e9, true, u'.', u','));
        }
        grid->SetMaxRows(3);
        totals->SetMaxRows(1);
        // Column 5 is left empty here and filled as a float afterwards. The 14-digit barcode with
        // a leading zero, and the name with a comma, check that text is written as text and not
        // split.
        const char* rows[][7] = {
            {"06901234567890", "可口可乐 330ml", "瓶", "1200", "", "3", "15"},
            {"0012", "雪碧, 大瓶", "箱", "0", "", "1", "7.5"},
        };
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 7; ++c)
                grid->SetCellText(c + 1, r + 1, QString::fromUtf8(rows[r][c]));
        // The grid shows 1234.5 with separators, but the read-back sheet expects plain "1234.5".
        // Zero is set as a float so a zero amount is also written as "0".
        grid->SetFloat(5, 1, 1234.5);
        grid->SetFloat(5, 2, 0);
        // The totals grid holds one row; its first column stays empty, and the sheet labels that
        // row 合计 in the added first column.
        const char* sums[] = {"", "", "", "1200", "", "4", "22.5"};
        for (int c = 0; c < 7; ++c) totals->SetCellText(c + 1, 1, QString::fromUtf8(sums[c]));
        totals->SetFloat(5, 1, 1234.5);
        window.resize(600, 300);
        // The window is shown so the test can wait for it to be exposed before exporting.
        window.show();
    }
};

}  // namespace

TEST_F(SheetExport, GridExportWritesTheSheetAndOpensIt) {
    StatsGrids page;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.window));
    const QString path = dir.file(QStringLiteral("统计.xlsx"));
    SaveDialog seen;
    const ModalWait dialog =
        AnswerSaveDialog(path, &seen, QStringLiteral("SheetExport_saveDialog.png"));
    // The title feeds both the dialog title and the offered file name. The first header row leaves
    // empty entries where "进货" and "销售" span two columns, and the second header row fills those
    // columns.
    const int result =
        ExportGridToExcel(QStringLiteral("商品进出统计"), page.grid,
                          QStringLiteral("行号,商品条码,品名及规格,单位,进货,,销售,"),
                          QStringLiteral("数量,进货总额,数量,销售总额"), 2,
                          QStringLiteral("1,0,-1,6,6,6,6,6"), 1, 2, 1, page.totals, &page.window);
    // A result of 1 means the file was written and the opener accepted it.
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QStringLiteral("请选择商品进出统计文件保存位置"));
    // The offered name is the title, an underscore, 14 digits and ".xlsx", for example
    // 商品进出统计_20000101120000.xlsx.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^商品进出统计_\\d{14}\\.xlsx$"))
                    .match(seen.offeredName)
                    .hasMatch())
        << seen.offeredName.toStdString();
    EXPECT_EQ(seen.filter, QStringLiteral("Excel 文件(*.xlsx)"));
    // The opener was called exactly once, with the path typed into the dialog.
    EXPECT_EQ(opened, QStringList{path});

    CSheetReader sheet;
    ASSERT_TRUE(sheet.Open(path)) << sheet.ErrorText().toStdString();
    // There are eight columns: a row-number column comes before the seven grid columns. The two
    // header rows are followed by the data rows numbered 1 and 2, and then the totals row.
    const char* expected[][8] = {
        {"行号", "商品条码", "品名及规格", "单位", "进货", "", "销售", ""},
        {"", "", "", "", "数量", "进货总额", "数量", "销售总额"},
        {"1", "06901234567890", "可口可乐 330ml", "瓶", "1200", "1234.5", "3", "15"},
        {"2", "0012", "雪碧, 大瓶", "箱", "0", "0", "1", "7.5"},
        {"合计", "", "", "", "1200", "1234.5", "4", "22.5"},
    };
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(sheet.CellText(r + 1, c + 1), QString::fromUtf8(expected[r][c]))
                << r + 1 << ',' << c + 1;
    // Five rows mean nothing is written after the totals row.
    EXPECT_EQ(sheet.RowCount(), 5);
}

TEST_F(SheetExport, SavingOverAnOldFileAsksAndReplacesIt) {
    StatsGrids page;
    // The old file holds three bytes and is not a sheet, so reading it back as a sheet succeeds
    // only if the export replaced it.
    ASSERT_TRUE(dir.write(QStringLiteral("old.xlsx"), "old"));
    SaveDialog seen;
    const ModalWait dialog = AnswerSaveDialog(dir.file(QStringLiteral("old.xlsx")), &seen);
    // Without a program to open the file, the export returns 0 instead of 1 and shows the
    // saved-but-not-opened message.
    openerAnswer = false;  // no program for the file: saved, but not opened
    QString message;
    const ModalWait box = EndMessageBox(&message, QString());
    EXPECT_EQ(ExportGridToExcel(QStringLiteral("明细"), page.grid, QStringLiteral("行号,条码"),
                                QString(), 2, QStringLiteral("1,-1"), 0, 1, 0, nullptr),
              0);
    EXPECT_EQ(message, QStringLiteral("文件已保存到“%1”，但没有找到可以打开它的程序。")
                           .arg(dir.file(QStringLiteral("old.xlsx"))));
    CSheetReader sheet;
    ASSERT_TRUE(sheet.Open(dir.file(QStringLiteral("old.xlsx"))));
    // Row 1 is the header, so row 3 is the second grid row; its barcode keeps its leading zeros.
    EXPECT_EQ(sheet.CellText(3, 2), "0012");
}

// Saved, but no program opens the file (the offscreen desktop of the tests has none at all):
// each kind of export says that the file was saved and where, and it is there; a file gone
// before it could be opened is told as missing.
TEST_F(SheetExport, SavedButNotOpenedIsToldWhereTheFileIs) {
    StatsGrids page;
    CppSQLite3DB db;
    // The database file sits in dir, next to the exported files.
    db.open(dir.file(QStringLiteral("data.info")));
    db.execDML(QStringLiteral("create table Customer(customerName text, mobilephone text)"));
    db.execDML(QStringLiteral("insert into Customer values('张三', '013800000000')"));
    const QString saved = QStringLiteral("文件已保存到“%1”，但没有找到可以打开它的程序。");
    const QString missing = QStringLiteral("不能打开%1，\r\n 请确认该文件是否存在？");
    // Each case picks an opener and an export to run, then gives the message expected in the box
    // and the row count of the sheet left on disk.
    const struct {
        const char* name;
        std::function<bool(const QString&)> opener;  // empty: the desktop's own
        std::function<int()> run;
        QString message;
        int rows;  // of the saved sheet; 0: no file is left
    } cases[] = {
        {"grid_desktop",
         {},
         [&] {
             return ExportGridToExcel(QStringLiteral("明细"), page.grid,
                                      QStringLiteral("行号,条码"), QString(), 2,
                                      QStringLiteral("1,-1"), 0, 1, 0, nullptr, &page.window);
         },
         saved,
         3},
        {"query_no_program", [](const QString&) { return false; },
         [&] {
             return ExportQueryToExcel(
                 QStringLiteral("客户资料"), db.execQuery(QStringLiteral("select * from Customer")),
                 QStringLiteral("客户名称（必填）,手机号码"),
                 QStringLiteral("customerName,mobilephone"), QStringLiteral("-1,-1"));
         },
         saved, 2},
        {"list_gone",
         [](const QString& path) {
             QFile::remove(path);
             return false;
         },
         [&] {
             return ExportArrayToExcel(QStringLiteral("导入失败的客户"), QStringLiteral("客户名称"),
                                       {{QStringLiteral("张三")}});
         },
         missing, 0},
    };
    for (const auto& c : cases) {
        // The opener is changed for each case; TearDown resets it after the loop.
        SetExportFileOpener(c.opener);
        const QString path = dir.file(QLatin1String(c.name) + QStringLiteral(".xlsx"));
        SaveDialog seen;
        QString message;
        {
            // Inside this block, both waits live only for this case's export, so a later case arms
            // its own.
            const ModalWait dialog = AnswerSaveDialog(path, &seen);
            const ModalWait box = EndMessageBox(
                &message, QStringLiteral("SheetExport_%1.png").arg(QLatin1String(c.name)));
            EXPECT_EQ(c.run(), 0) << c.name;
        }
        EXPECT_EQ(message, c.message.arg(path)) << c.name;
        // A file must exist exactly when the case expects rows in it.
        EXPECT_EQ(QFileInfo::exists(path), c.rows > 0) << c.name;
        if (c.rows == 0) continue;
        CSheetReader sheet;
        ASSERT_TRUE(sheet.Open(path)) << c.name;
        EXPECT_EQ(sheet.RowCount(), c.rows) << c.name;
    }
}

// Cancelling writes nothing and opens nothing: -2 for the grid and query exports, -1 for the
// list export; without a grid nothing is asked at all.
TEST_F(SheetExport, CancellingTheSaveDialog) {
    StatsGrids page;
    SaveDialog seen;
    // An empty path makes AnswerSaveDialog reject the dialog.
    const ModalWait gridDialog = AnswerSaveDialog(QString(), &seen);
    EXPECT_EQ(ExportGridToExcel(QStringLiteral("统计"), page.grid, QStringLiteral("a"), QString(),
                                1, QStringLiteral("0"), 0, 1, 0, nullptr),
              -2);
    EXPECT_TRUE(seen.shown);

    CppSQLite3DB db;
    db.open(dir.file(QStringLiteral("data.info")));
    db.execDML(QStringLiteral("create table T(a text)"));
    // The query export shows the dialog and is cancelled the same way.
    const ModalWait queryDialog = AnswerSaveDialog(QString(), &seen);
    EXPECT_EQ(ExportQueryToExcel(QStringLiteral("商品资料"),
                                 db.execQuery(QStringLiteral("select a from T")),
                                 QStringLiteral("名称"), QStringLiteral("a"), QStringLiteral("-1")),
              -2);

    SaveDialog listSeen;
    // A separate record checks that the list export uses a generic title without its own title in
    // it.
    const ModalWait listDialog = AnswerSaveDialog(QString(), &listSeen);
    EXPECT_EQ(ExportArrayToExcel(QStringLiteral("导入失败的客户"), QStringLiteral("客户名称"),
                                 {{QStringLiteral("张三")}}),
              -1);
    EXPECT_EQ(listSeen.title, QStringLiteral("请选择文件保存位置"));

    // No dialog wait is armed here, so the call must return -1 before it shows any dialog.
    EXPECT_EQ(ExportGridToExcel(QStringLiteral("统计"), nullptr, QStringLiteral("a"), QString(), 1,
                                QStringLiteral("0"), 0, 1, 0, nullptr),
              -1);
    EXPECT_TRUE(opened.isEmpty());
    // Only the database file is in the folder, so none of the cancelled exports wrote a file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.info")});
}

// A file that cannot be written (its folder is gone) is reported, and nothing is opened.
TEST_F(SheetExport, AFailedWriteIsReported) {
    CppSQLite3DB db;
    db.open(dir.file(QStringLiteral("data.info")));
    db.execDML(QStringLiteral("create table Customer(customerName text, mobilephone text)"));
    db.execDML(QStringLiteral("insert into Customer values('张三', '013800000000')"));
    SaveDialog seen;
    // The folder named "gone" was never created, so writing to this path fails.
    const ModalWait goneDialog =
        AnswerSaveDialog(dir.file(QStringLiteral("gone/客户资料.xlsx")), &seen);
    QString message;
    const ModalWait failureBox = EndMessageBox(&message, QStringLiteral("SheetExport_failed.png"));
    EXPECT_EQ(
        ExportQueryToExcel(QStringLiteral("客户资料"),
                           db.execQuery(QStringLiteral("select * from Customer")),
                           QStringLiteral("客户名称（必填）,手机号码"),
                           QStringLiteral("customerName,mobilephone"), QStringLiteral("-1,-1")),
        -1);
    EXPECT_EQ(message, QStringLiteral("导出失败,请稍候再试..."));
    EXPECT_TRUE(opened.isEmpty());

    // The same export to a folder that exists.
    const ModalWait dialog = AnswerSaveDialog(dir.file(QStringLiteral("客户资料")), &seen);
    // The path is typed without ".xlsx"; the export still writes the file and returns 1.
    EXPECT_EQ(
        ExportQueryToExcel(QStringLiteral("客户资料"),
                           db.execQuery(QStringLiteral("select * from Customer")),
                           QStringLiteral("客户名称（必填）,手机号码"),
                           QStringLiteral("customerName,mobilephone"), QStringLiteral("-1,-1")),
        1);
    // The extension is added to a name typed without one.
    EXPECT_EQ(opened, QStringList{dir.file(QStringLiteral("客户资料.xlsx"))});
    CSheetReader sheet;
    ASSERT_TRUE(sheet.Open(dir.file(QStringLiteral("客户资料.xlsx"))));
    // Row 2 is the first data row; the phone number keeps its leading zero.
    EXPECT_EQ(sheet.CellText(2, 2), "013800000000");
}

TEST_F(SheetExport, ListExport) {
    QString message;
    // An empty list shows this box without showing the save dialog, so no dialog wait is armed.
    const ModalWait emptyBox = EndMessageBox(&message, QStringLiteral("SheetExport_empty.png"));
    EXPECT_EQ(ExportArrayToExcel(QStringLiteral("导入失败的货品"), QStringLiteral("品名"), {}), -1);
    EXPECT_EQ(message, QStringLiteral("导出的数据为空，无法本次的导出操作，请确认!"));

    SaveDialog seen;
    const QString path = dir.file(QStringLiteral("failed.xlsx"));
    const ModalWait dialog = AnswerSaveDialog(path, &seen);
    // The first row has a lone apostrophe, empty cells and a reason. The second row has only one
    // value, which starts with an apostrophe and holds a '|'.
    EXPECT_EQ(
        ExportArrayToExcel(QStringLiteral("导入失败的客户"),
                           QStringLiteral("客户名称(必填),联系人,固定电话,手机号码,备注,失败原因"),
                           {{QStringLiteral("'"), QString(), QStringLiteral("0755-1234567"),
                             QString(), QString(), QStringLiteral("客户名称为空")},
                            {QStringLiteral("'李四|王五")}}),
        1);
    EXPECT_TRUE(seen.offeredName.startsWith(QStringLiteral("导入失败的客户_")));
    CSheetReader sheet;
    ASSERT_TRUE(sheet.Open(path));
    // A value of just an apostrophe is read back as an empty cell.
    EXPECT_EQ(sheet.CellText(2, 1), "");
    EXPECT_EQ(sheet.CellText(2, 3), "0755-1234567");
    EXPECT_EQ(sheet.CellText(2, 6), "客户名称为空");
    // The leading apostrophe is dropped, and the '|' stays inside a single cell.
    EXPECT_EQ(sheet.CellText(3, 1), "李四|王五");
    // One header row plus two data rows; the short second row adds no extra row.
    EXPECT_EQ(sheet.RowCount(), 3);
}
