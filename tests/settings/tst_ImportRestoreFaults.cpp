// The disk fails under a product import and under a restore, driven through their pages: the
// Nth read, write or sync fails (once, or from then on as a dead disk), the book may not grow,
// or no file may grow past a size. Every attempt ends with a message that says what happened,
// and the book the next start opens is sound, its ledger adds up, and it holds either the
// whole import (the whole restored file) or nothing of it.
//
// CI runs a few N spread over each range; TQB_FAULT_SWEEP=long runs every N (by hand).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <set>

#include "../ZelBLL/LedgerChecks.h"
#include "BoxAnswerer.h"
#include "CDataBackupDlg.h"
#include "CFieldHint.h"
#include "CImportDlg.h"
#include "CProductBLL.h"
#include "CSaleBill.h"
#include "CSheetImport.h"
#include "CSheetWriter.h"
#include "CSysBLL.h"
#include "FaultVfs.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "TestPageHost.h"

namespace {

bool LongForm() { return qgetenv("TQB_FAULT_SWEEP") == "long"; }

// Which of 1..total to fail: all of them by hand, five spread over the range in CI.
std::vector<int> Points(int total) {
    std::set<int> points;
    if (LongForm()) {
        for (int n = 1; n <= total; ++n) points.insert(n);
    } else if (total > 0) {
        for (int k = 0; k <= 4; ++k) points.insert(qMax(1, (total * k + 3) / 4));
    }
    return {points.begin(), points.end()};
}

const char* OpName(FaultVfs::Op op) {
    return op == FaultVfs::Op::Write ? "write" : op == FaultVfs::Op::Sync ? "sync" : "read";
}

// The table sizes and the stock total that tell whether a change is in the book.
QString Fingerprint(CppSQLite3DB& db) {
    return db.execScalarStr(QStringLiteral(
        "select (select count(*) from Income) || '/' || (select count(*) from Payout) || '/' || "
        "(select count(*) from IncomeDetail) || '/' || (select count(*) from PayoutDetail) || "
        "'/' || (select count(*) from Product) || '/' || (select count(*) from Stocks) || '/' || "
        "(select total(curStock) from Product) || '/' || (select count(*) from Customer) || '/' || "
        "(select total(length(custPerson) + length(remark)) from Customer)"));
}

QString FingerprintOfFile(const QString& file) {
    try {
        CppSQLite3DB db;
        db.open(file);
        return Fingerprint(db);
    } catch (const CppSQLite3Exception& e) {
        return QStringLiteral("cannot open: ") + e.errorMessage();
    }
}

BillDetailRow Row(const QString& name, const QString& qty, const QString& price) {
    return BillDetailRow{QString(), name,  QStringLiteral("个"),
                         qty,       price, TqbNumber::fixed(qty.toDouble() * price.toDouble(), 2),
                         QString()};
}

// What the user was told: the message boxes in order, and the balloon at a field.
struct Told {
    QStringList boxes;
    QString hint;
    QString All() const { return (boxes + QStringList{hint}).join(QStringLiteral(" | ")); }
};

class ImportRestoreFaults : public ::testing::Test {
protected:
    void SetUp() override {
        QuietMaskWarnings();
        static const bool skin = LinkGeneratedSkin();
        (void)skin;
        // Every connection opened from here on goes through the fault layer.
        FaultVfs::Install();
        {
            TestPageHost host;
            ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
            CppSQLite3DB& db = host.BusinessDatabase();
            QString guid;
            CSysBLL().GetUserGUID(db, guid, QStringLiteral("TQB"));
            int pf = -1, pr = -1, cr = -1;
            CSaleBill bill;
            bill.addPayout(
                db, QStringLiteral("进货付款"), QStringLiteral("60"), QStringLiteral("2024-03-01"),
                pf, pr, cr, QStringLiteral("供应商"),
                {Row(QStringLiteral("苹果"), "10", "3"), Row(QStringLiteral("梨"), "10", "3")},
                QStringLiteral("ZCD_1709200000"));
            bill.addIncome(db, QStringLiteral("卖货收款"), QStringLiteral("15"),
                           QStringLiteral("2024-03-02"), pf, pr, cr, QStringLiteral("零售客户"),
                           {Row(QStringLiteral("苹果"), "3", "5")},
                           QStringLiteral("SRD_1709300000"));
            ASSERT_TRUE(LedgerViolations(db).isEmpty());
        }
        for (const char* name : {"data.info", "web.info"}) {
            QFile::remove(m_keep.file(QLatin1String(name)));
            ASSERT_TRUE(QFile::copy(TestProgramFolder() + QLatin1String(name),
                                    m_keep.file(QLatin1String(name))));
        }
        m_before = FingerprintOfFile(m_keep.file(QStringLiteral("data.info")));
    }
    void TearDown() override {
        FaultVfs::Disarm();
        FaultVfs::Uninstall();
        HideFieldHint();
    }

    QString DataFile() const { return TestProgramFolder() + QStringLiteral("data.info"); }

    // The program folder back to the small book, without backups or settings.
    void Fresh() {
        QDir(TestProgramFolder() + QStringLiteral("Backup")).removeRecursively();
        QFile::remove(TestProgramFolder() + QStringLiteral("TQBMain.ini"));
        for (const QString& tmp : QDir(TestProgramFolder()).entryList({"*.tmp"}, QDir::Files))
            QFile::remove(TestProgramFolder() + tmp);
        for (const char* name : {"data.info", "web.info", "data.info-journal", "data.info-wal",
                                 "data.info-shm", "web.info-wal", "web.info-shm"}) {
            QFile::remove(TestProgramFolder() + QLatin1String(name));
            if (QFile::exists(m_keep.file(QLatin1String(name)))) {
                ASSERT_TRUE(QFile::copy(m_keep.file(QLatin1String(name)),
                                        TestProgramFolder() + QLatin1String(name)));
            }
        }
    }

    // Runs one action on a fresh copy of the book with the fault that `arm` sets up once the
    // pages' databases are open; what the user was told. Questions are answered
    // with m_bYes.
    using Action = std::function<void(TestPageHost& host)>;
    Told Attempt(const Action& action, const std::function<void(TestPageHost&)>& arm) {
        Told told;
        Fresh();
        TestPageHost host(QString(), /*fresh=*/false);
        EXPECT_TRUE(host.Ready()) << host.Error().toStdString();
        if (!host.Ready()) return told;
        BoxAnswerer boxes(m_bYes);
        if (m_prepare) m_prepare(host);
        arm(host);
        action(host);
        FaultVfs::Disarm();
        told.boxes = boxes.Texts();
        told.hint = CurrentFieldHintText();
        HideFieldHint();
        return told;
    }

    // Checks the book the next start opens after one attempt: sound, its ledger adding up,
    // and holding `done` when the user was told the action succeeded, else the book as it was.
    void CheckBook(const std::string& label, bool succeeded, const QString& done) {
        const QStringList broken = LedgerViolationsOfFile(DataFile());
        EXPECT_TRUE(broken.isEmpty()) << label << ": " << broken.join("; ").toStdString();
        EXPECT_EQ(FingerprintOfFile(DataFile()), succeeded ? done : m_before)
            << label << (succeeded ? " (told done)" : " (told failed)");
        EXPECT_TRUE(QDir(TestProgramFolder()).entryList({"*.tmp"}, QDir::Files).isEmpty())
            << label << ": a temporary file was left behind";
    }

    // Every way the disk can fail under the action, each attempt judged by `judge`.
    void Sweep(const char* name, const Action& action,
               const std::function<bool(const std::string&, const Told&)>& judge) {
        for (FaultVfs::Op op : {FaultVfs::Op::Write, FaultVfs::Op::Sync, FaultVfs::Op::Read}) {
            Attempt(action, [&](TestPageHost&) { FaultVfs::Arm(op, 0); });
            const int total = FaultVfs::Seen();
            m_totals += std::string(" ") + OpName(op) + "s " + std::to_string(total);
            const std::vector<int> points = Points(total);
            for (bool sticky : {false, true}) {
                for (int n : points) {
                    const std::string label = std::string(name) + ", " + OpName(op) + " " +
                                              std::to_string(n) + "/" + std::to_string(total) +
                                              (sticky ? " and on" : "");
                    const Told told =
                        Attempt(action, [&](TestPageHost&) { FaultVfs::Arm(op, n, sticky); });
                    Count(judge(label, told));
                    if (HasFailure()) return;
                }
            }
        }
        // The book may not grow by a page, then by a few; then no file may grow past a size.
        for (int extra = 0; extra <= 3; ++extra) {
            const Told told = Attempt(action, [&](TestPageHost& host) {
                CppSQLite3DB& db = host.BusinessDatabase();
                const int pages = db.execScalar(QStringLiteral("pragma page_count;"));
                db.execScalar(QStringLiteral("pragma max_page_count = %1;").arg(pages + extra));
            });
            Count(judge(std::string(name) + ", full book +" + std::to_string(extra), told));
            if (HasFailure()) return;
        }
        const qint64 size = QFileInfo(m_keep.file(QStringLiteral("data.info"))).size();
        const qint64 step = LongForm() ? 1024 : 8192;
        for (qint64 limit = 512; limit <= size + 8192; limit += step) {
            const Told told = Attempt(action, [&](TestPageHost&) { FaultVfs::LimitSize(limit); });
            Count(judge(std::string(name) + ", files limited to " + std::to_string(limit), told));
            if (HasFailure()) return;
        }
    }

    void ImportSweep(int mode, const QList<QStringList>& rows, const QString& summary,
                     const char* name);

    void Count(bool succeeded) {
        ++m_attempts;
        m_nFailed += succeeded ? 0 : 1;
    }
    void Report(const char* name) {
        std::cout << "[ sweep    ] " << name << " (" << (LongForm() ? "long" : "short")
                  << " form):" << m_totals << "; " << m_attempts << " attempts, " << m_nFailed
                  << " told failed, " << m_attempts - m_nFailed << " told done, "
                  << (HasFailure() ? "VIOLATIONS" : "0 violations") << std::endl;
    }

    TestFolder m_keep;
    QString m_before;
    bool m_bYes = true;
    // Runs on the opened pages' databases before the fault is set up.
    std::function<void(TestPageHost&)> m_prepare;
    int m_attempts = 0;
    int m_nFailed = 0;
    std::string m_totals;
};

// The import of one sheet as its page runs it: the rows, the summary the page shows when
// nothing fails, and the name of the sweep.
void ImportRestoreFaults::ImportSweep(int mode, const QList<QStringList>& rows,
                                      const QString& summary, const char* name) {
    CSheetWriter sheet;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty()) sheet.SetText(r + 1, c + 1, rows[r][c]);
    const QString file = m_keep.file(QStringLiteral("import.xlsx"));
    ASSERT_TRUE(sheet.Save(file)) << sheet.ErrorText().toStdString();

    // The offer to export the rejected row is declined. A page cache of a few pages makes the
    // import read the book from the disk as a large book would.
    m_bYes = false;
    m_prepare = [](TestPageHost& host) {
        host.BusinessDatabase().execDML(QStringLiteral("pragma cache_size = 2;"));
    };
    const Action import = [&](TestPageHost&) {
        CImportDlg dlg;
        dlg.m_nMode = mode;
        const bool imported = dlg.DoImport(file);
        EXPECT_EQ(imported, dlg.m_bImported != 0);
    };
    const Told clean = Attempt(import, [](TestPageHost&) {});
    ASSERT_EQ(clean.boxes, QStringList{summary});
    const QString done = FingerprintOfFile(DataFile());
    ASSERT_NE(done, m_before);

    Sweep(name, import, [&](const std::string& label, const Told& told) {
        EXPECT_EQ(told.boxes.size(), 1) << label << ": " << told.All().toStdString();
        if (told.boxes.size() != 1) return false;
        const bool ok = told.boxes[0] == summary;
        if (!ok) {
            EXPECT_EQ(told.boxes[0], QStringLiteral("导入资料失败，请重试！")) << label;
        }
        CheckBook(label, ok, done);
        return ok;
    });
    Report(name);
}

TEST_F(ImportRestoreFaults, ProductImport) {
    // New products, one update of a product with a ledger, and a row the import rejects.
    ImportSweep(CSheetImport::Products,
                {CSheetImport::Header(CSheetImport::Products).split(u','),
                 {"铅笔", "6901", "支", "12", "1", "2"},
                 {"苹果", "6902", "个", "20", "3", "5"},
                 {"橡皮", "", "块", "5", "0.5", "1"},
                 {"", "6903", "个", "1", "1", "1"},
                 {"尺子", "6904", "把", "8", "2", "3"}},
                QStringLiteral("您共处理5条记录,其中：3条增加，1条更新,1条无效,是否导出失败项"),
                "product import");
}

TEST_F(ImportRestoreFaults, CustomerImport) {
    // New customers, one update of a customer the entries name, and a row without a name.
    ImportSweep(CSheetImport::Customers,
                {CSheetImport::Header(CSheetImport::Customers).split(u','),
                 {"张三商店", "张三", "010-1234567", "13800000000", "老客户"},
                 {"供应商", "王经理", "", "13900000000", "每月结账"},
                 {"", "李四", "", "", ""},
                 {"赵六超市", "赵六", "", "", ""}},
                QStringLiteral("您共处理4条记录,其中：2条增加，1条更新,1条无效,是否导出失败项"),
                "customer import");
}

TEST_F(ImportRestoreFaults, Restore) {
    // The backup holds a product and an entry more than the book.
    const QString backup = m_keep.file(QStringLiteral("MT20240301120000.bak"));
    ASSERT_TRUE(QFile::copy(m_keep.file(QStringLiteral("data.info")), backup));
    {
        CppSQLite3DB db;
        db.open(backup);
        CProductBLL().addProduct(db, QStringLiteral("铅笔"), QStringLiteral("6901"), 12, 1, 2,
                                 QStringLiteral("支"), QString(), 3, 12, 1);
        int pf = -1, pr = -1, cr = -1;
        CSaleBill().addIncome(db, QStringLiteral("卖货收款"), QStringLiteral("10"),
                              QStringLiteral("2024-03-05"), pf, pr, cr, QStringLiteral("零售客户"),
                              {Row(QStringLiteral("梨"), "2", "5")},
                              QStringLiteral("SRD_1709600000"));
        ASSERT_TRUE(LedgerViolations(db).isEmpty());
    }
    const QString restored = FingerprintOfFile(backup);
    ASSERT_NE(restored, m_before);

    const Action restore = [&](TestPageHost& host) {
        CDataBackupDlg page(host.Window());
        page.RestoreFrom(backup, false);
    };
    const QStringList success = {
        QStringLiteral("本次操作将覆盖原来的数据！请确认是否进行恢复数据操作？"),
        QStringLiteral("数据恢复成功！\r\n\r\n\r\n 需要重新登录软件才能使用！")};
    const Told clean = Attempt(restore, [](TestPageHost&) {});
    ASSERT_EQ(clean.boxes, success) << clean.All().toStdString();

    Sweep("restore", restore, [&](const std::string& label, const Told& told) {
        // The question comes first, then one message with the outcome: a sound backup is
        // never called invalid because the disk failed.
        EXPECT_EQ(told.boxes.size(), 2) << label << ": " << told.All().toStdString();
        if (told.boxes.size() != 2) return false;
        EXPECT_EQ(told.boxes[0], success[0]) << label;
        EXPECT_TRUE(told.hint.isEmpty()) << label << ": " << told.All().toStdString();
        const QString outcome = told.boxes[1];
        const bool replaced =
            outcome == success[1] || outcome.startsWith(QStringLiteral("数据已恢复"));
        if (!replaced) {
            EXPECT_TRUE(outcome.startsWith(QStringLiteral("数据恢复失败")))
                << label << ": " << told.All().toStdString();
        }
        CheckBook(label, replaced, restored);
        // The chosen backup is never changed by a restore.
        EXPECT_EQ(FingerprintOfFile(backup), restored) << label;
        return replaced;
    });

    // A full disk under the plain file copies too (not only SQLite's writes): the copy of
    // the chosen file and the safety copy of the book may not grow past a size.
    const qint64 size = QFileInfo(backup).size();
    for (qint64 limit : {qint64(0), size / 2, size - 1, size + 1}) {
        const std::string label = "restore, process file size limit " + std::to_string(limit);
        const Told told = Attempt(restore, [&](TestPageHost&) {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim;
            getrlimit(RLIMIT_FSIZE, &lim);
            lim.rlim_cur = rlim_t(limit);
            setrlimit(RLIMIT_FSIZE, &lim);
        });
        struct rlimit lim;
        getrlimit(RLIMIT_FSIZE, &lim);
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_FSIZE, &lim);
        ASSERT_EQ(told.boxes.size(), 2u) << label << ": " << told.All().toStdString();
        const bool replaced = told.boxes[1] == success[1];
        if (!replaced) {
            EXPECT_TRUE(told.boxes[1].startsWith(QStringLiteral("数据恢复失败")))
                << label << ": " << told.All().toStdString();
        }
        // The chosen file does not fit: it is the copy that failed, and the message says so.
        if (limit < size) {
            EXPECT_TRUE(told.boxes[1].startsWith(QStringLiteral("数据恢复失败：无法复制所选文件")))
                << label << ": " << told.All().toStdString();
        }
        CheckBook(label, replaced, restored);
        Count(replaced);
    }
    Report("restore");
}

}  // namespace
