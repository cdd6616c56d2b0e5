// Files an import should never take: cut short, noise, the wrong kind of file, a zip that
// unpacks to far more than it holds, a sheet whose used range runs to the last row. None may
// crash the import or leave part of it in the book, and each is refused with a message that
// names the file and what is wrong with it. Damaged copies of a good workbook either import
// whole (the summary) or are refused whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <zip.h>

#include "../ZelBLL/LedgerChecks.h"
#include "BoxAnswerer.h"
#include "CImportDlg.h"
#include "CSheetImport.h"
#include "CSheetWriter.h"
#include "CSkinEdit.h"
#include "CSkinMsgDlg.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "TestPageHost.h"

namespace {

QString State(CppSQLite3DB& db) {
    return db.execScalarStr(QStringLiteral(
        "select (select count(*) from Product) || '/' || (select total(curStock) from Product) "
        "|| '/' || (select count(*) from Stocks) || '/' || (select count(*) from Customer)"));
}

QByteArray Noise(int size, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (char& c : out) c = char(gen.bounded(256));
    return out;
}

// The bytes of a file, with `flips` bytes changed at places the seed picks.
QByteArray Damaged(const QByteArray& good, int flips, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray out = good;
    for (int i = 0; i < flips; ++i) out[gen.bounded(int(out.size()))] = char(gen.bounded(256));
    return out;
}

class ImportBadInput : public ::testing::Test {
protected:
    void SetUp() override {
        QuietMaskWarnings();
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        CSheetWriter sheet;
        const QStringList header = CSheetImport::Header(CSheetImport::Products).split(u',');
        for (int c = 0; c < header.size(); ++c) sheet.SetText(1, c + 1, header[c]);
        const QStringList row = {"铅笔", "6901", "支", "12", "1", "2"};
        for (int c = 0; c < row.size(); ++c) sheet.SetText(2, c + 1, row[c]);
        ASSERT_TRUE(sheet.Save(dir.file("good.xlsx"))) << sheet.ErrorText().toStdString();
        good = dir.read("good.xlsx");
        QFile xls(QStringLiteral(TQB_TEST_DATA_DIR "/products.xls"));
        ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
        goodXls = xls.readAll();
    }

    // The good workbook with parts replaced or added (an empty text removes the part).
    QString WithParts(const QString& name, const QList<QPair<QString, QByteArray>>& parts) {
        const QString path = dir.file(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(dir.file("good.xlsx"), path));
        int error = 0;
        zip_t* z = zip_open(QFile::encodeName(path).constData(), 0, &error);
        EXPECT_NE(z, nullptr);
        if (!z) return path;
        for (const auto& [part, bytes] : parts) {
            const QByteArray n = part.toUtf8();
            if (bytes.isNull()) {
                zip_delete(z, zip_name_locate(z, n.constData(), 0));
                continue;
            }
            // libzip reads the buffer at zip_close: it must live until then.
            keep << bytes;
            zip_source_t* src =
                zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
            EXPECT_GE(zip_file_add(z, n.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0);
        }
        EXPECT_EQ(zip_close(z), 0);
        keep.clear();
        return path;
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        EXPECT_TRUE(dir.write(name, bytes));
        return dir.file(name);
    }

    // Imports the file as the product page would; the message the user saw.
    QString Import(const QString& path) {
        BoxAnswerer boxes(false);  // never export the rejected rows
        CImportDlg dlg;
        dlg.m_nMode = CImportDlg::ModeProducts;
        const bool imported = dlg.DoImport(path);
        EXPECT_EQ(imported, dlg.m_bImported != 0);
        EXPECT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join(" | ").toStdString();
        return boxes.Texts().value(0);
    }

    TestPageHost host;
    TestFolder dir;
    QByteArray good;
    QByteArray goodXls;
    QList<QByteArray> keep;
};

QByteArray SheetXml(const QByteArray& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas."
           "openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           rows + "</sheetData></worksheet>";
}

}  // namespace

TEST_F(ImportBadInput, EveryBadFileIsRefusedWholeWithItsReason) {
    const QByteArray header =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>品名及规格(必填)</t></is></c></row>";
    // A sheet part that unpacks to more than any hand-made sheet: 80 MB of blanks.
    const QByteArray bomb = SheetXml(header + QByteArray(80 * 1024 * 1024, ' '));
    // The header, one row, and one cell on the sheet's very last row: a used range of a
    // million rows.
    const QByteArray tall = SheetXml(
        header +
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>铅笔</t></is></c></row>"
        "<row r=\"1048576\"><c r=\"A1048576\" t=\"inlineStr\"><is><t>x</t></is></c></row>");

    // More cells than any list kept by hand, from a file of a few megabytes.
    QByteArray crowded;
    for (int r = 1; r <= 62600; ++r) {
        crowded += "<row r=\"" + QByteArray::number(r) + "\">";
        for (char c = 'A'; c <= 'P'; ++c)
            crowded += "<c r=\"" + QByteArray(1, c) + QByteArray::number(r) + "\"><v>1</v></c>";
        crowded += "</row>";
    }

    struct Case {
        const char* what;
        QString path;
        const char* reason;  // a part of the message
    };
    const Case cases[] = {
        {"empty file", Write("empty.xlsx", {}), "不是电子表格文件"},
        {"noise named .xlsx", Write("noise.xlsx", Noise(4096, 1)), "不是电子表格文件"},
        {"noise named .xls", Write("noise.xls", Noise(70000, 2)), "不是电子表格文件"},
        {"text named .xlsx", Write("text.xlsx", "品名,条码\n铅笔,6901\n"), "不是电子表格文件"},
        {"a picture named .xls",
         Write("pic.xls", QByteArray("\x89PNG\r\n\x1a\n", 8) + Noise(500, 3)), "不是电子表格文件"},
        {"zip magic then noise", Write("zipnoise.xlsx", "PK\x03\x04" + Noise(3000, 4)),
         "无法读取电子表格"},
        {"compound-file magic then noise",
         Write("olenoise.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + Noise(5000, 5)),
         "无法读取电子表格"},
        {"xlsx cut to a tenth", Write("cut10.xlsx", good.left(good.size() / 10)), "无法读取"},
        {"xlsx cut in half", Write("cut50.xlsx", good.left(good.size() / 2)), "无法读取"},
        {"xlsx without its last byte", Write("cut1.xlsx", good.chopped(1)), "无法读取"},
        {"xls cut to a tenth", Write("cut10.xls", goodXls.left(goodXls.size() / 10)), "无法读取"},
        {"xls cut in half", Write("cut50.xls", goodXls.left(goodXls.size() / 2)), "无法读取"},
        {"xls of its first sector only", Write("cut512.xls", goodXls.left(512)), "无法读取"},
        {"a zip without a workbook", WithParts("nobook.xlsx", {{"xl/workbook.xml", {}}}),
         "没有工作簿"},
        {"a sheet part that is not XML",
         WithParts("badxml.xlsx", {{"xl/worksheets/sheet1.xml", SheetXml("<row><c r=\"A1\">")}}),
         "已损坏"},
        {"a sheet part that unpacks to 80 MB",
         WithParts("bomb.xlsx", {{"xl/worksheets/sheet1.xml", bomb}}), "无法读取第1个工作表"},
        {"a million cells",
         WithParts("crowded.xlsx", {{"xl/worksheets/sheet1.xml", SheetXml(crowded)}}),
         "单元格超过1000000个"},
        {"a used range of a million rows",
         WithParts("tall.xlsx", {{"xl/worksheets/sheet1.xml", tall}}), "一次最多导入100000行"},
    };
    const QString before = State(host.BusinessDatabase());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = Import(c.path);
        const QString name = QFileInfo(c.path).fileName();
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("导入资料失败，请重试！\r\n不能导入“%1”：").arg(name)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
        EXPECT_EQ(State(host.BusinessDatabase()), before);
    }
    EXPECT_TRUE(LedgerViolations(host.BusinessDatabase()).isEmpty());
}

TEST_F(ImportBadInput, DamagedCopiesOfAGoodWorkbookImportWholeOrNotAtAll) {
    int refused = 0, imported = 0;
    for (quint32 seed = 1; seed <= 40; ++seed) {
        const bool asXls = seed % 2 == 0;
        const QByteArray& source = asXls ? goodXls : good;
        const QString name = QStringLiteral("damaged%1.%2").arg(seed).arg(asXls ? "xls" : "xlsx");
        const QString path = Write(name, Damaged(source, 1 + int(seed % 8), seed));
        SCOPED_TRACE(name.toStdString());
        const QString before = State(host.BusinessDatabase());
        const QString text = Import(path);
        if (text.startsWith(QStringLiteral("导入资料失败，请重试！\r\n不能导入"))) {
            ++refused;
            EXPECT_EQ(State(host.BusinessDatabase()), before);
        } else {
            ++imported;
            EXPECT_TRUE(text.startsWith(QStringLiteral("您共处理"))) << text.toStdString();
        }
        const QStringList broken = LedgerViolations(host.BusinessDatabase());
        ASSERT_TRUE(broken.isEmpty()) << broken.join("; ").toStdString();
    }
    std::cout << "[ damaged  ] " << refused << " refused, " << imported << " imported" << std::endl;
}

TEST_F(ImportBadInput, TheDialogStaysOpenForAnotherChoiceAfterAFileItCannotRead) {
    const QString noise = Write("noise.xlsx", Noise(2048, 7));
    bool failed = false;
    bool stillOpen = false;
    QString told;
    CImportDlg dlg;
    dlg.m_nMode = CImportDlg::ModeProducts;
    auto drive = WhenModal<CImportDlg>(
        [&](CImportDlg* d) {
            auto box = WhenModal<CSkinMsgDlg>(
                [&](CSkinMsgDlg* m) {
                    told = m->Text();
                    SaveShapedShot(m, QStringLiteral("settings_import_refused.png"));
                    QTest::mouseClick(m->findChild<QWidget*>(QStringLiteral("btnOK")),
                                      Qt::LeftButton);
                },
                &failed);
            d->PathEdit()->SetValueText(noise);
            QTest::mouseClick(d->ImportButton(), Qt::LeftButton);
            stillOpen = d->isVisible();
            QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
        },
        &failed);
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(told.startsWith(QStringLiteral("导入资料失败，请重试！\r\n不能导入“noise.xlsx”：")))
        << told.toStdString();
}
