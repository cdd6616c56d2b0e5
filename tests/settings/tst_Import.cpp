/*
 * Tests the spreadsheet import and export of products and customers. Covered are CSheetImport::Run
 * on generated or shipped workbooks, the CImportDlg dialog driven through its path edit and
 * buttons, the info pages' import and export buttons, and copying the import templates. Workbooks
 * are written with CSheetWriter and read back with CSheetReader, or by opening the xlsx zip
 * directly with libzip; one helper turns a cell into a formula with no stored result. Modal
 * dialogs and message boxes are answered by waiters that must exist before the click that opens
 * them. The export opener hook is set per case and reset to empty before a test ends.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <unistd.h>
#include <zip.h>

#include "CAppDatabase.h"
#include "CCustomerInfoDlg.h"
#include "CGrapChexBox.h"
#include "CImportDlg.h"
#include "CProductBLL.h"
#include "CProductInfoDlg.h"
#include "CSaleBill.h"
#include "CSheetExport.h"
#include "CSheetImport.h"
#include "CSheetReader.h"
#include "CSheetWriter.h"
#include "CSkinEdit.h"
#include "CSysBLL.h"
#include "CppSQLite3Transaction.h"
#include "PopupTestKit.h"
#include "ProcessLocks.h"
#include "SettingsTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "TestPageHost.h"
#include "UiWait.h"

namespace {

// TQB_TEST_DATA_DIR is a string literal joined with the slash at compile time, so the result is
// that folder, a slash, then name.
QString DataFile(const char* name) {
    return QStringLiteral(TQB_TEST_DATA_DIR "/") + QString::fromUtf8(name);
}

// Answers the next save dialog with the path, typed over the offered name.
[[nodiscard]] ModalWait AnswerSaveDialog(const QString& path, bool* failed = nullptr) {
    // The returned wait must be kept alive across the click that opens the dialog, which
    // [[nodiscard]] guards; failed is handed on to WhenModal unchanged.
    return WhenModal<QFileDialog>(
        [path](QFileDialog* d) {
            // Qt's widget-based file dialog names its file name edit fileNameEdit; ASSERT_TRUE
            // inside this void lambda returns early, so without the edit no Save click happens.
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            edit->setText(path);
            // Clicking Save accepts the dialog with the typed text as the chosen file, replacing
            // whatever name the code offered.
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        },
        failed);
}

// "n" for a number cell, "s" for a text one, "" for none: what a spreadsheet program sees.
QString CellKind(const QString& xlsx, const QString& ref) {
    int error = 0;
    // A workbook that cannot be opened gives "?", which matches neither "n" nor "s", so a check on
    // it fails visibly.
    zip_t* zip = zip_open(QFile::encodeName(xlsx).constData(), ZIP_RDONLY, &error);
    if (!zip) return QStringLiteral("?");
    QByteArray xml;
    zip_stat_t st;
    // Only the first worksheet part is read; if it is absent, xml stays empty and the lookup below
    // finds no cell, giving "".
    if (zip_stat(zip, "xl/worksheets/sheet1.xml", 0, &st) == 0) {
        zip_file_t* f = zip_fopen(zip, "xl/worksheets/sheet1.xml", 0);
        xml.resize(qsizetype(st.size));
        zip_fread(f, xml.data(), st.size);
        zip_fclose(f);
    }
    zip_discard(zip);
    // Captures the attributes of the cell's opening tag: for <c r="B2" s="1" t="s"> the capture is
    // ` s="1" t="s"`; the closing quote after ref keeps D2 from matching D20.
    const auto m = QRegularExpression(QStringLiteral("<c r=\"%1\"([^>]*)>").arg(ref))
                       .match(QString::fromUtf8(xml));
    // A self-closing cell such as <c r="A2"/> leaves a trailing slash in the capture and counts as
    // no cell, the same as a missing one.
    if (!m.hasMatch() || m.captured(1).endsWith(u'/')) return QString();
    const QString attrs = m.captured(1);
    // Shared, formula and inline strings count as text; a cell with no t attribute, or any other t
    // value, is reported as a number.
    return attrs.contains(QLatin1String("t=\"s\"")) || attrs.contains(QLatin1String("t=\"str\"")) ||
                   attrs.contains(QLatin1String("t=\"inlineStr\""))
               ? QStringLiteral("s")
               : QStringLiteral("n");
}

// Turns a cell of the first sheet into a formula the file keeps no result for, as programs
// that write workbooks without calculating them leave it.
bool MakeUnsolvedFormula(const QString& xlsx, const QString& ref, const QString& formula) {
    int error = 0;
    // Flags 0 require the archive to exist already; edits reach the disk only at zip_close, and
    // zip_discard leaves the file untouched.
    zip_t* zip = zip_open(QFile::encodeName(xlsx).constData(), 0, &error);
    if (!zip) return false;
    const char* part = "xl/worksheets/sheet1.xml";
    QByteArray xml;
    zip_stat_t st;
    if (zip_stat(zip, part, 0, &st) == 0) {
        zip_file_t* f = zip_fopen(zip, part, 0);
        xml.resize(qsizetype(st.size));
        zip_fread(f, xml.data(), st.size);
        zip_fclose(f);
    }
    QString text = QString::fromUtf8(xml);
    // Matches the whole cell element, self-closing or up to its end tag;
    // DotMatchesEverythingOption lets .*? cross lines, and the lazy match stops at the first </c>,
    // so the next cell is left alone.
    const QRegularExpression cell(QStringLiteral("<c r=\"%1\"[^>]*(/>|>.*?</c>)").arg(ref),
                                  QRegularExpression::DotMatchesEverythingOption);
    // A cell the writer never emitted cannot be turned into a formula. Xlsx skips empty texts, so
    // ref must name a cell that held a value.
    if (!cell.match(text).hasMatch()) {
        zip_discard(zip);
        return false;
    }
    // The new cell keeps only its reference and an <f> element; the type, style and cached <v> are
    // dropped, so a reader finds the formula but no result. For D9 and E9*2 this gives <c
    // r="D9"><f>E9*2</f></c>.
    text.replace(cell, QStringLiteral("<c r=\"%1\"><f>%2</f></c>").arg(ref, formula));
    const QByteArray patched = text.toUtf8();
    // With freep 0, libzip neither copies nor frees this buffer, so patched must outlive zip_close
    // below; being local, it does.
    zip_source_t* src =
        zip_source_buffer(zip, patched.constData(), zip_uint64_t(patched.size()), 0);
    // ZIP_FL_OVERWRITE replaces the existing sheet part. If adding fails, the source still belongs
    // to the caller and is freed, and the archive is discarded unchanged.
    if (!src || zip_file_add(zip, part, src, ZIP_FL_OVERWRITE) < 0) {
        if (src) zip_source_free(src);
        zip_discard(zip);
        return false;
    }
    // The patched archive is written only here; a failed write returns false, like every earlier
    // failure.
    return zip_close(zip) == 0;
}

// Every test of this fixture works on the business database of one TestPageHost and needs the
// generated skin linked; SetUp asserts both, so a broken environment stops the test before it does
// anything.
class Import : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        ASSERT_TRUE(LinkGeneratedSkin());
    }
    CppSQLite3DB& db() { return host.BusinessDatabase(); }
    QString Scalar(const QString& sql) { return db().execScalarStr(sql); }
    // Row r and column c of rows go to the 1-based cell (r+1, c+1) of a new workbook in the temp
    // folder. Empty strings are never written, so those cells are missing from the sheet XML. A
    // failed save is reported, but the path is still returned.
    QString Xlsx(const QList<QStringList>& rows, const char* name) {
        CSheetWriter w;
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].isEmpty()) w.SetText(r + 1, c + 1, rows[r][c]);
        const QString path = QDir::temp().filePath(QString::fromUtf8(name));
        EXPECT_TRUE(w.Save(path)) << w.ErrorText().toStdString();
        return path;
    }

    TestPageHost host;
};

TEST_F(Import, ProductRowsTable) {
    // Seeds 牛奶 with remark 冷藏, so the file's 牛奶 row is an update, and the later query shows the
    // remark survives it.
    CProductBLL().addProduct(db(), QStringLiteral("牛奶"), QStringLiteral("1"), 2, 1, 1,
                             QStringLiteral("盒"), QStringLiteral("冷藏"), 2, 2, 0);
    // The header comes from the import's own column list; each case row below gives its fields in
    // that column order.
    const QString header = CSheetImport::Header(CSheetImport::Products);
    struct Case {
        QStringList row;
        QString reason;  // empty: imported
    };
    // Expected tallies: 可乐, the long name and 糖果 are added (3) and 牛奶 is updated (1). The rows
    // with an empty name, stock 十, price x1 and the formula fail, with their reasons in file
    // order.
    const QList<Case> cases = {
        {{"可乐", "6901", "瓶", "12", "2.5", "3"}, {}},
        {{"牛奶", "6902", "盒", "7", "3", "4"}, {}},
        {{"", "6903", "个", "1", "1", "1"}, "品名规格为空"},
        {{"面包", "", "个", "十", "1", "1"}, "库存数量不是数字"},
        {{"饼干", "", "个", "1", "1", "x1"}, "销售价不是数字"},
        {{QString(60, u'长'), QString(30, u'9'), "", "", "", ""}, {}},
        {{"糖果", "", "", "1,234.5", "", ""}, {}},
        // Row 9: its stock becomes a formula without a stored result below.
        {{"蛋糕", "", "个", "5", "1", "1"},
         "“库存数量”是公式，文件中没有它的计算结果，请用Excel打开并保存后再导入"},
    };
    QList<QStringList> rows{header.split(u',')};
    for (const Case& c : cases) rows << c.row;
    const QString file = Xlsx(rows, "import-products.xlsx");
    // Sheet row 9 is the eighth data row, 蛋糕, because row 1 holds the header; its stock cell in
    // column D becomes E9*2 with no stored result.
    ASSERT_TRUE(MakeUnsolvedFormula(file, QStringLiteral("D9"), QStringLiteral("E9*2")));
    const CSheetImport::Result r = CSheetImport::Run(db(), file, CSheetImport::Products);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.updated, 1);
    QStringList reasons;
    // The reason is the last field of each failed entry, so the list compares reasons only, in the
    // order the rows failed.
    for (const QStringList& f : r.failed) reasons << f.last();
    QStringList expected;
    for (const Case& c : cases)
        if (!c.reason.isEmpty()) expected << c.reason;
    EXPECT_EQ(reasons, expected);
    // The formula's row is never stored with a guessed stock of 0.
    EXPECT_EQ(Scalar("select count(*) from Product where productName = '蛋糕';"),
              QStringLiteral("0"));
    // The update keeps what the file does not hold (the remark) and sets the stock.
    EXPECT_EQ(Scalar("select remark || '|' || curStock || '|' || productCode from Product where "
                     "productName = '牛奶';"),
              QStringLiteral("冷藏|7|6902"));
    // A stock written with a thousands separator, 1,234.5, is stored as the number 1234.5.
    EXPECT_EQ(Scalar("select curStock from Product where productName = '糖果';"),
              QStringLiteral("1234.5"));
    // One limit per field: a name of 50 characters, a barcode of 20.
    EXPECT_EQ(Scalar("select length(productName) || '|' || length(productCode) from Product "
                     "where productName like '长%';"),
              QStringLiteral("50|20"));
    EXPECT_EQ(Scalar("select count(*) from Product where productName in ('面包', '饼干');"),
              QStringLiteral("0"));
    // A second run of the same file updates what the first added.
    const CSheetImport::Result again =
        CSheetImport::Run(db(), QDir::temp().filePath(QStringLiteral("import-products.xlsx")),
                          CSheetImport::Products);
    // On the second run, the four products the first run stored all match by name and count as
    // updates. The three invalid rows fail again, and 蛋糕 is still not stored, so nothing is added.
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.updated, 4);
}

TEST_F(Import, XlsWithUsedRangeAwayFromA1) {
    // Seeds 牛奶 with remark 冷藏 and no barcode; the file's 牛奶 row must update it and leave the
    // remark, as the last check shows.
    CProductBLL().addProduct(db(), QStringLiteral("牛奶"), {}, 1, 1, 1, {}, QStringLiteral("冷藏"),
                             2, 1, 0);
    const CSheetImport::Result r =
        CSheetImport::Run(db(), DataFile("products.xls"), CSheetImport::Products);
    ASSERT_TRUE(r.ok);
    // These tallies and reasons follow the rows of the shipped products.xls.
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.updated, 1);
    ASSERT_EQ(r.failed.size(), 2);
    EXPECT_EQ(r.failed[0].last(), QStringLiteral("品名规格为空"));
    EXPECT_EQ(r.failed[1].last(), QStringLiteral("库存数量不是数字"));
    // The barcode 0690001 keeps its leading zero, so the code column is read as text, not as a
    // number.
    EXPECT_EQ(Scalar("select productCode || '|' || curStock from Product where productName = "
                     "'矿泉水';"),
              QStringLiteral("0690001|24"));
    EXPECT_EQ(Scalar("select remark from Product where productName = '牛奶';"),
              QStringLiteral("冷藏"));
}

TEST_F(Import, MalformedFileWritesNothing) {
    // The file starts with the zip signature but holds no archive, so it fails only when the
    // workbook is parsed. The product count taken before shows that the failed run wrote no row.
    const QString path = QDir::temp().filePath(QStringLiteral("broken.xlsx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 this is not a workbook");
    f.close();
    const int before = db().execScalar("select count(*) from Product;");
    EXPECT_FALSE(CSheetImport::Run(db(), path, CSheetImport::Products).ok);
    EXPECT_EQ(db().execScalar("select count(*) from Product;"), before);

    // The dialog reports the same failure in a message box. Its text must name the file by its
    // base name, followed by the reason.
    CImportDlg dlg;
    dlg.m_nMode = CImportDlg::ModeProducts;
    QString text;
    auto answer = AnswerMessageBox(true, &text);
    EXPECT_FALSE(dlg.DoImport(path));
    // A file that is no workbook is named, with what is wrong with it.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("导入资料失败，请重试！\r\n不能导入“broken.xlsx”：")))
        << text.toStdString();
}

TEST_F(Import, AMissingFileIsNamedAndTheDialogStays) {
    CImportDlg dlg;
    dlg.m_nMode = CImportDlg::ModeProducts;
    dlg.show();
    // The path names a file that does not exist in the program folder.
    const QString path = TestProgramFolder() + QStringLiteral("没有这个文件.xlsx");
    dlg.PathEdit()->SetValueText(path);
    QString text;
    {
        // The waiter is scoped so it finishes before the checks. Afterwards the dialog must still
        // be shown and not accepted (result 0), with the typed path kept for correcting.
        auto answer = AnswerMessageBox(true, &text);
        QTest::mouseClick(dlg.ImportButton(), Qt::LeftButton);
        EXPECT_SOON(answer.Done());
    }
    EXPECT_EQ(text, QStringLiteral("不能打开%1，\r\n 请确认该文件是否存在？").arg(path));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(dlg.PathEdit()->text(), path);
}

// The book and the files beside it, chosen by mistake, are refused before anything reads them:
// read as a workbook they would be opened and closed outside SQLite, which drops its locks on
// the book. The dialog stays for another choice.
TEST_F(Import, TheProgramsOwnDataFilesAreNotRead) {
    // The book, its SQLite -wal and -shm companions and web.info are tried in turn; files absent
    // on this setup are skipped.
    const QString data = db().fileName();
    for (const QString& path :
         {data, data + "-wal", data + "-shm", TestProgramFolder() + QStringLiteral("web.info")}) {
        SCOPED_TRACE(path.toStdString());
        if (!QFileInfo::exists(path)) continue;
        CImportDlg dlg;
        dlg.m_nMode = CImportDlg::ModeProducts;
        dlg.show();
        dlg.PathEdit()->SetValueText(path);
        QString text;
        {
            auto answer = AnswerMessageBox(true, &text);
            QTest::mouseClick(dlg.ImportButton(), Qt::LeftButton);
            EXPECT_SOON(answer.Done());
        }
        // The refused path appears in native separators inside the message.
        EXPECT_EQ(text, QStringLiteral("不能导入“%1”：它是本程序正在使用的数据文件，不是 Excel "
                                       "文件。\r\n请选择要导入的 Excel 文件。")
                            .arg(QDir::toNativeSeparators(path)));
        EXPECT_TRUE(dlg.isVisible());
        // This process must still hold its lock on the book after the refusal, the lock that
        // reading the file as a workbook would drop.
        EXPECT_TRUE(HoldsLockOn(getpid(), data));
    }
}

TEST_F(Import, CustomerPageImportsXlsWithSummary) {
    // Seeds 李四超市 with address 北京路1号 and contact 老李. The file's row for it updates the contact to
    // 李四, and the address must stay.
    CSaleBill().addCustomer(db(), QStringLiteral("李四超市"), 1, QStringLiteral("老李"), {}, {},
                            QStringLiteral("北京路1号"), {}, {}, {}, {}, {}, {}, {}, {});
    host.Window()->resize(900, 600);
    auto* page = new CCustomerInfoDlg(host.Window());
    page->setGeometry(0, 0, 880, 560);
    host.Window()->show();
    page->Refresh();
    QString summary;
    bool failed = false;
    // The summary asks whether to export the failed rows; answering false means no save dialog
    // follows, unlike the product page test, which answers true.
    auto box = AnswerMessageBox(false, &summary, &failed);
    auto dlg = WhenModal<CImportDlg>(
        [](CImportDlg* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("客户资料导入"));
            // Empty path: a balloon, the dialog stays.
            QTest::mouseClick(d->ImportButton(), Qt::LeftButton);
            Shot(d, QStringLiteral("settings_import_dialog.png"));
            d->PathEdit()->SetValueText(DataFile("customers.xls"));
            QTest::mouseClick(d->ImportButton(), Qt::LeftButton);
        },
        &failed);
    QTest::mouseClick(page->findChild<QWidget*>("btnImport"), Qt::LeftButton);
    EXPECT_SOON(box.Done() && dlg.Done());
    EXPECT_FALSE(failed);
    // Three rows, one of each outcome. The page then lists two customers: the seeded one and the
    // added one.
    EXPECT_EQ(summary,
              QStringLiteral("您共处理3条记录,其中：1条增加，1条更新,1条无效,是否导出失败项"));
    EXPECT_EQ(page->RowCount(), 2);
    // A mobile number stays text; an update keeps the address the file does not hold.
    EXPECT_EQ(Scalar("select mobilephone from Customer where customerName = '张三商店';"),
              QStringLiteral("+86 0138-0000-1111"));
    EXPECT_EQ(Scalar("select address || '|' || custPerson from Customer where customerName = "
                     "'李四超市';"),
              QStringLiteral("北京路1号|李四"));
}

TEST_F(Import, ProductPageImportsXlsxWithSummaryAndExportsTheFailedRows) {
    CProductBLL().addProduct(db(), QStringLiteral("牛奶"), QStringLiteral("1"), 2, 1, 1,
                             QStringLiteral("盒"), QStringLiteral("冷藏"), 2, 2, 0);
    QStringList opened;
    // The opener records the path instead of letting the desktop open the failed-rows file; it is
    // reset to empty at the end of the test.
    SetExportFileOpener([&opened](const QString& path) {
        opened << path;
        return true;
    });
    host.Window()->resize(900, 600);
    auto* page = new CProductInfoDlg(host.Window());
    page->setGeometry(0, 0, 880, 560);
    host.Window()->show();
    page->Refresh();
    // 可乐 is added with barcode 06901, 牛奶 is updated, and both the empty-name row and 面包 with stock
    // 十 fail.
    const QString file = Xlsx({CSheetImport::Header(CSheetImport::Products).split(u','),
                               {"可乐", "06901", "瓶", "12", "2.5", "3"},
                               {"牛奶", "6902", "盒", "7", "3", "4"},
                               {"", "6903", "个", "1", "1", "1"},
                               {"面包", "0077", "个", "十", "1", "1"}},
                              "page-products.xlsx");
    const QString failedPath = TestProgramFolder() + QStringLiteral("导入失败的货品.xlsx");
    // An earlier run's file is removed, so only this export can pass the checks below.
    QFile::remove(failedPath);
    QString summary;
    bool failed = false;
    {
        // All three waiters exist before the click: answering yes to the summary opens the save
        // dialog, which gets failedPath.
        auto box = AnswerMessageBox(true, &summary, &failed);
        auto save = AnswerSaveDialog(failedPath, &failed);
        auto dlg = WhenModal<CImportDlg>(
            [file](CImportDlg* d) {
                EXPECT_EQ(d->windowTitle(), QStringLiteral("商品资料导入"));
                d->PathEdit()->SetValueText(file);
                QTest::mouseClick(d->ImportButton(), Qt::LeftButton);
            },
            &failed);
        QTest::mouseClick(page->findChild<QWidget*>("btnImport"), Qt::LeftButton);
        EXPECT_SOON(box.Done() && dlg.Done() && save.Done());
    }
    EXPECT_FALSE(failed);
    EXPECT_EQ(summary,
              QStringLiteral("您共处理4条记录,其中：1条增加，1条更新,2条无效,是否导出失败项"));
    EXPECT_EQ(page->RowCount(), 2);
    EXPECT_EQ(Scalar("select productCode || '|' || curStock || '|' || remark from Product where "
                     "productName = '牛奶';"),
              QStringLiteral("6902|7|冷藏"));
    EXPECT_EQ(Scalar("select productCode from Product where productName = '可乐';"),
              QStringLiteral("06901"));
    // The failed rows with their reasons, the fields as they stood in the file.
    ASSERT_EQ(opened, QStringList{failedPath});
    CSheetReader sheet;
    ASSERT_TRUE(sheet.Open(failedPath));
    QStringList header;
    // The failed-rows sheet has seven columns, the six import columns and the reason in column 7.
    for (int c = 1; c <= 7; ++c) header << sheet.CellText(1, c);
    EXPECT_EQ(header.join(u','), CSheetImport::FailedHeader(CSheetImport::Products));
    // The header plus the two failed rows make three.
    EXPECT_EQ(sheet.RowCount(), 3);
    EXPECT_EQ(sheet.CellText(2, 7), QStringLiteral("品名规格为空"));
    EXPECT_EQ(sheet.CellText(3, 1), QStringLiteral("面包"));
    // Fields are written as the file held them: 0077 keeps its zeros and 十 stays as typed.
    EXPECT_EQ(sheet.CellText(3, 2), QStringLiteral("0077"));
    EXPECT_EQ(sheet.CellText(3, 4), QStringLiteral("十"));
    EXPECT_EQ(sheet.CellText(3, 7), QStringLiteral("库存数量不是数字"));

    // A file without a failing row ends with the plain summary.
    const QString good = Xlsx({CSheetImport::Header(CSheetImport::Products).split(u','),
                               {"面包", "0077", "个", "10", "1", "1.5"}},
                              "page-good.xlsx");
    {
        auto box = AnswerMessageBox(true, &summary, &failed);
        auto dlg = WhenModal<CImportDlg>(
            [good](CImportDlg* d) {
                d->PathEdit()->SetValueText(good);
                QTest::mouseClick(d->ImportButton(), Qt::LeftButton);
            },
            &failed);
        QTest::mouseClick(page->findChild<QWidget*>("btnImport"), Qt::LeftButton);
        EXPECT_SOON(box.Done() && dlg.Done());
    }
    EXPECT_FALSE(failed);
    // With no failures, the summary ends without the export question, so no save dialog waiter is
    // needed. 面包 is added, making three rows on the page.
    EXPECT_EQ(summary, QStringLiteral("您共处理1条记录,其中：1条增加，0条更新！"));
    EXPECT_EQ(page->RowCount(), 3);
    SetExportFileOpener({});
}

TEST_F(Import, ExportsOfTheListsWriteNumbersAsNumbersAndCodesAsText) {
    CProductBLL().addProduct(db(), QStringLiteral("可乐"), QStringLiteral("06901"), 12, 2.5, 3.5,
                             QStringLiteral("瓶"), {}, 2, 12, 0);
    CSaleBill().addCustomer(db(), QStringLiteral("张三商店"), 1, QStringLiteral("张三"),
                            QStringLiteral("0571-8888"), QStringLiteral("013800001111"), {}, {}, {},
                            {}, {}, {}, {}, {}, {});
    QStringList opened;
    // Records each path and reports that the file was opened, so no message is expected.
    const auto open = [&opened](const QString& path) {
        opened << path;
        return true;
    };
    host.Window()->resize(900, 600);
    host.Window()->show();
    // The customer list is saved on a desktop without a program for spreadsheets (the
    // tests' offscreen desktop has none): the message says where the file is.
    struct Case {
        CInfoPageBase* page;
        QString file;
        QStringList numbers, texts;
        std::function<bool(const QString&)> opener;  // empty: the desktop's own
        QString message;
    };
    // For products, D2–F2 must be number cells and A2–C2 text, B2 holding barcode 06901. For
    // customers, all four checked cells are text, and D2 keeps mobile 013800001111 whole.
    const QList<Case> cases = {
        {new CProductInfoDlg(host.Window()),
         TestProgramFolder() + QStringLiteral("商品资料.xlsx"),
         {"D2", "E2", "F2"},
         {"A2", "B2", "C2"},
         open,
         {}},
        {new CCustomerInfoDlg(host.Window()),
         TestProgramFolder() + QStringLiteral("客户资料.xlsx"),
         {},
         {"A2", "B2", "C2", "D2"},
         {},
         QStringLiteral("文件已保存到“%1客户资料.xlsx”，但没有找到可以打开它的程序。")
             .arg(TestProgramFolder())}};
    for (const Case& c : cases) {
        // An empty opener leaves it to the desktop, which on the offscreen test desktop finds no
        // program, so the customer case gets the saved-where message.
        SetExportFileOpener(c.opener);
        c.page->setGeometry(0, 0, 880, 560);
        c.page->show();
        c.page->Refresh();
        ASSERT_EQ(c.page->RowCount(), 1);
        // Selecting all marks the page's single row, so the export writes exactly one data row.
        QTest::mouseClick(c.page->findChild<QWidget*>("chkSelectAll"), Qt::LeftButton);
        QFile::remove(c.file);
        bool failed = false;
        QString told;
        {
            auto save = AnswerSaveDialog(c.file, &failed);
            // The box waiter is made for both cases; with no expected message, told stays empty. A
            // screenshot name is passed only for the case that shows a message.
            auto box = AnswerMessageBox(
                true, &told, &failed,
                c.message.isEmpty() ? QString() : QStringLiteral("export_no_program.png"));
            QTest::mouseClick(c.page->findChild<QWidget*>("btnExportSelected"), Qt::LeftButton);
            EXPECT_SOON(save.Done());
        }
        EXPECT_FALSE(failed);
        EXPECT_EQ(told, c.message);
        ASSERT_TRUE(QFileInfo::exists(c.file));
        for (const QString& ref : c.numbers)
            EXPECT_EQ(CellKind(c.file, ref), QStringLiteral("n")) << ref.toStdString();
        for (const QString& ref : c.texts)
            EXPECT_EQ(CellKind(c.file, ref), QStringLiteral("s")) << ref.toStdString();
        c.page->hide();
    }
    CSheetReader sheet;
    ASSERT_TRUE(sheet.Open(cases[0].file));
    EXPECT_EQ(sheet.CellText(2, 2), QStringLiteral("06901"));
    EXPECT_EQ(sheet.CellText(2, 4), QStringLiteral("12"));
    ASSERT_TRUE(sheet.Open(cases[1].file));
    EXPECT_EQ(sheet.CellText(2, 4), QStringLiteral("013800001111"));
    // Only the product export reached the recording opener; the customer export went to the
    // desktop's own.
    EXPECT_EQ(opened, QStringList{cases[0].file});
    SetExportFileOpener({});
}

TEST_F(Import, TemplatesAreRealWorkbooksWithTheHeaders) {
    // For each mode, the shipped template is placed at the dialog's template path and copied out.
    // The header row of the copy must equal the import header, so a filled-in template imports
    // directly.
    for (int mode : {CImportDlg::ModeCustomers, CImportDlg::ModeProducts}) {
        CImportDlg dlg;
        dlg.m_nMode = mode;
        const QString source = QStringLiteral(TQB_SOURCE_DIR "/data/template/") +
                               dlg.TemplateName() + QStringLiteral(".xlsx");
        // The template folder is created first, since QFile::copy does not create folders.
        QDir().mkpath(QFileInfo(dlg.TemplatePath()).path());
        QFile::remove(dlg.TemplatePath());
        ASSERT_TRUE(QFile::copy(source, dlg.TemplatePath()));
        const QString target = QDir::temp().filePath(QStringLiteral("copy-%1").arg(mode));
        // The target is given without an extension; the copy is opened at target plus .xlsx.
        ASSERT_TRUE(dlg.CopyTemplateTo(target));
        CSheetReader reader;
        ASSERT_TRUE(reader.Open(target + QStringLiteral(".xlsx")));
        QStringList header;
        for (int c = 1; c <= reader.ColumnCount(); ++c) header << reader.CellText(1, c);
        EXPECT_EQ(header.join(u','), CSheetImport::Header(mode));
    }
}

// 导出模板 as a user clicks it: the save dialog, then the copy opened with the desktop's program
// for it. Where the desktop has none (the offscreen desktop of the tests has none at all), the
// message says that the template was saved and where; only a copy that is not there is told as
// missing; a copy that opens says nothing.
TEST_F(Import, SavedTemplateWithoutAProgramToOpenItIsToldWhereItIs) {
    TestFolder dir;
    // %1 is filled with the saved file's path when the expected text is built below.
    const QString saved = QStringLiteral("模板已保存到“%1”，但没有找到可以打开它的程序。");
    // Four cases. Only gone_before_opening deletes the saved copy inside the opener, so it alone
    // is told the template is missing and keeps no file. A false opener, or none, gets the
    // saved-where message, and a true opener gets no message.
    const struct {
        const char* name;
        int mode;
        std::function<bool(const QString&)> opener;  // empty: the desktop's own
        QString message;                             // %1 the saved file's path; empty: none
        bool kept;
    } cases[] = {
        {"desktop_has_none", CImportDlg::ModeCustomers, {}, saved, true},
        {"no_program", CImportDlg::ModeProducts, [](const QString&) { return false; }, saved, true},
        {"gone_before_opening", CImportDlg::ModeCustomers,
         [](const QString& path) {
             QFile::remove(path);
             return false;
         },
         QStringLiteral("不能打开客户资料导入模板，请确认指定文件是否存在？"), false},
        {"opened", CImportDlg::ModeProducts, [](const QString&) { return true; }, QString(), true},
    };
    for (const auto& c : cases) {
        SetExportFileOpener(c.opener);
        CImportDlg dlg;
        dlg.m_nMode = c.mode;
        // The template is copied fresh for each case, so one case's copy cannot affect the next.
        QDir().mkpath(QFileInfo(dlg.TemplatePath()).path());
        QFile::remove(dlg.TemplatePath());
        ASSERT_TRUE(QFile::copy(QStringLiteral(TQB_SOURCE_DIR "/data/template/") +
                                    dlg.TemplateName() + QStringLiteral(".xlsx"),
                                dlg.TemplatePath()));
        const QString target = dir.file(QLatin1String(c.name) + QStringLiteral(".xlsx"));
        QString told;
        bool failed = false;
        {
            auto box = AnswerMessageBox(
                true, &told, &failed,
                QStringLiteral("import_template_%1.png").arg(QLatin1String(c.name)));
            // Everything runs inside the modal dialog. The save waiter is made before the link
            // click, which runs the save dialog and any message inside the click itself. Cancel
            // then closes the dialog, so DoModal returns.
            auto wait = WhenModal<CImportDlg>(
                [&](CImportDlg* d) {
                    auto save = AnswerSaveDialog(target, &failed);
                    // The save dialog and any message run in the click.
                    QTest::mouseClick(d->TemplateLink(), Qt::LeftButton);
                    EXPECT_TRUE(save.Done()) << c.name;
                    QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
                },
                &failed);
            dlg.DoModal();
            EXPECT_TRUE(wait.Done()) << c.name;
        }
        EXPECT_FALSE(failed) << c.name;
        // Expected texts with %1 get the target path as the test built it, without a change of
        // separators.
        EXPECT_EQ(told, c.message.contains(QLatin1String("%1")) ? c.message.arg(target) : c.message)
            << c.name;
        EXPECT_EQ(QFileInfo::exists(target), c.kept) << c.name;
        if (!c.kept) continue;
        CSheetReader reader;
        ASSERT_TRUE(reader.Open(target)) << c.name;
        // The first cell of the copy equals the first column name of the import header for that
        // mode.
        EXPECT_EQ(reader.CellText(1, 1), CSheetImport::Header(c.mode).section(u',', 0, 0))
            << c.name;
    }
    SetExportFileOpener({});
}

// A template that cannot be copied (gone from the program folder, or a target the file system
// refuses) leaves a file already at the target as it was, and 导出模板 says why instead of
// nothing; a copy that works replaces the old file whole.
TEST_F(Import, TemplateCopyThatFailsKeepsTheOldFileAndSaysWhy) {
    TestFolder dir;
    CImportDlg dlg;
    dlg.m_nMode = CImportDlg::ModeCustomers;
    QDir().mkpath(QFileInfo(dlg.TemplatePath()).path());
    const QString source = QStringLiteral(TQB_SOURCE_DIR "/data/template/") + dlg.TemplateName() +
                           QStringLiteral(".xlsx");
    const QString old = dir.file(QStringLiteral("old.xlsx"));
    // old is truncated and rewritten before each case, so every case starts from the same owner's
    // content.
    const auto writeOld = [&] {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("the owner's own file");
    };
    const auto content = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // template_gone has no template in the program folder, target_is_a_folder targets a directory
    // named like a workbook, and only copied_over_old succeeds.
    const struct {
        const char* name;
        bool templateThere;
        QString target;
        bool copied;
    } cases[] = {
        {"template_gone", false, old, false},
        {"target_is_a_folder", true, dir.file(QStringLiteral("folder.xlsx")), false},
        {"copied_over_old", true, old, true},
    };
    // The directory is made once, before the cases; the check at the end of each case shows that
    // no copy replaced or removed it.
    QDir().mkpath(dir.file(QStringLiteral("folder.xlsx")));
    for (const auto& c : cases) {
        writeOld();
        QFile::remove(dlg.TemplatePath());
        if (c.templateThere) {
            ASSERT_TRUE(QFile::copy(source, dlg.TemplatePath())) << c.name;
        }
        QString why;
        // why is filled exactly when the copy fails and stays empty when it succeeds.
        EXPECT_EQ(dlg.CopyTemplateTo(c.target, &why), c.copied) << c.name;
        EXPECT_EQ(why.isEmpty(), c.copied) << c.name;
        // old changes only when it was the target of a successful copy, and then it equals the
        // template byte for byte; a failed copy leaves it as written.
        EXPECT_EQ(content(old), c.target == old && c.copied ? content(source)
                                                            : QByteArray("the owner's own file"))
            << c.name;
        EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("folder.xlsx"))).isDir()) << c.name;
    }
    // As the user meets it (a folder gone by the time of the save): the click says that the
    // template could not be saved, and where.
    ASSERT_TRUE(QFileInfo::exists(dlg.TemplatePath()));
    // The gone subfolder is never created, so the save to this path must fail after the save
    // dialog accepts it.
    const QString folderTarget = dir.file(QStringLiteral("gone/模板.xlsx"));
    QString told;
    bool failed = false;
    {
        auto box = AnswerMessageBox(true, &told, &failed);
        auto wait = WhenModal<CImportDlg>(
            [&](CImportDlg* d) {
                auto save = AnswerSaveDialog(folderTarget, &failed);
                QTest::mouseClick(d->TemplateLink(), Qt::LeftButton);
                EXPECT_TRUE(save.Done());
                QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
            },
            &failed);
        dlg.DoModal();
        EXPECT_TRUE(wait.Done());
    }
    EXPECT_FALSE(failed);
    // The message names the template and the target in native separators, followed by the reason
    // for the failure.
    EXPECT_TRUE(told.startsWith(QStringLiteral("不能把客户资料导入模板保存到“%1”：")
                                    .arg(QDir::toNativeSeparators(folderTarget))))
        << told.toStdString();
}

}  // namespace

// The import adds its products through its own prepared statements and a list of the names
// the book holds; what it leaves must be what the library's product writes leave, row for row,
// for every kind of row: new products and units, a name twice in the file, a product the book
// has, a deleted one revived, figures beyond the decimal places, texts that get cleaned.
TEST(ImportRows, SameRowsAsTheLibrarysProductWrites) {
    // Row 4 repeats 可乐 and updates the product row 1 added, 牛奶 is already in the book, and 旧货 is
    // deleted below, so its row revives it. 雪碧's figures have more places than the setting, and
    // row 7's quote, bar and tilde go through the cleaning.
    const QList<QStringList> rows = {
        {"可乐", "6901", "箱", "12", "2.5", "3"},
        {"雪碧", "6902", "箱", "1.23456", "2.125", "3.3"},
        {"矿泉水", "", "瓶", "0", "1", "1.5"},
        {"可乐", "6903", "件", "5", "2.4", "3.1"},
        {"牛奶", "6904", "盒", "7", "3", "4"},
        {"旧货", "6905", "", "3", "0.1", "0.3"},
        {"Tom's 茶|包", "69~06", "新|单位", "-2", "17", "3.1"},
        {"零库存", "", "", "", "", ""},
    };
    // Applied identically to both books: counts are set to 2 decimal places, 牛奶 is seeded with
    // remark 冷藏, and 旧货 is seeded, then marked deleted with zero stock.
    auto prepare = [](CAppDatabase& app) {
        CppSQLite3DB& db = app.m_db;
        db.execDML("update SysSetting set SettingVal='2' where SettingType='CountDecimalDot';");
        CProductBLL bll;
        bll.addProduct(db, QStringLiteral("牛奶"), QStringLiteral("1"), 2, 1, 1,
                       QStringLiteral("盒"), QStringLiteral("冷藏"), 2, 2, 0);
        bll.addProduct(db, QStringLiteral("旧货"), QString(), 4, 1, 1, QStringLiteral("个"),
                       QStringLiteral("停售"), 2, 4, 0);
        db.execDML("update Product set isDelete=1,curStock=0 where productName='旧货';");
    };
    // Joins every field of Product, Stocks and Unit in id order, each followed by |, with one line
    // per row. The typeof columns catch a value stored as text against one stored as a number,
    // even when both print alike.
    auto digest = [](CppSQLite3DB& db) {
        QString text;
        for (const char* sql :
             {"select id,productName,productCode,unit,searchCode,curStock,inPrice,outPrice,"
              "isDelete,remark,typeof(remark),typeof(curStock) from Product order by id;",
              "select id,SortID,BillType,BillDate,ProductName,ProductCode,SearchCode,UnitName,"
              "LastCount,LastPrice,LastAmount,typeof(LastAmount),IsSystem,IsVirtual,IsCale,"
              "CreateDate from Stocks order by id;",
              "select id,unitName,searchCode from Unit order by id;"})
            for (CppSQLite3Query q = db.execQuery(QString::fromLatin1(sql)); !q.eof();
                 q.nextRow()) {
                for (int c = 0; c < q.numFields(); ++c) text += q.fieldValue(c) + u'|';
                text += u'\n';
            }
        return text;
    };

    TestFolder imported, written;
    // Two fresh books in separate folders: a receives the import, b the library writes.
    CAppDatabase a(imported.path()), b(written.path());
    ASSERT_TRUE(a.OpenDatabase() && a.CreateTable());
    ASSERT_TRUE(b.OpenDatabase() && b.CreateTable());
    prepare(a);
    prepare(b);

    CSheetWriter sheet;
    const QStringList header = CSheetImport::Header(CSheetImport::Products).split(u',');
    for (int c = 0; c < header.size(); ++c) sheet.SetText(1, c + 1, header[c]);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) sheet.SetText(r + 2, c + 1, rows[r][c]);
    const QString path = imported.path() + QStringLiteral("/rows.xlsx");
    ASSERT_TRUE(sheet.Save(path));
    const CSheetImport::Result r = CSheetImport::Run(a.m_db, path, CSheetImport::Products);
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    // The same rows, one library write each, with the remark an updated product keeps.
    int added = 0, updated = 0;
    {
        // The reference side cleans each field with GetSafeString, looks up the remark of the live
        // product of that name, and writes each row in one transaction.
        CppSQLite3Transaction tx(b.m_db);
        CProductBLL bll;
        for (QStringList f : rows) {
            for (QString& t : f) CSysBLL::GetSafeString(t);
            const QString remark =
                b.m_db.execScalarStr(QStringLiteral("select remark from Product where "
                                                    "productName='%1' and isDelete<>1;")
                                         .arg(f[0]));
            const double stock = f[3].toDouble();
            const int result = bll.addProduct(b.m_db, f[0], f[1], stock, f[4].toDouble(),
                                              f[5].toDouble(), f[2], remark, 3, stock, 1);
            (result == 0 ? added : updated)++;
        }
        tx.commit();
    }
    EXPECT_EQ(r.added, added);
    EXPECT_EQ(r.updated, updated);
    EXPECT_TRUE(r.failed.isEmpty());
    EXPECT_EQ(digest(a.m_db), digest(b.m_db));
    // The repeated 可乐 leaves a single product row.
    EXPECT_EQ(a.m_db.execScalar("select count(*) from Product where productName='可乐';"), 1);
}
