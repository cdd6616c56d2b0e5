// The disk fails under the book's writes: every read, write or sync of an entry save, a
// product add, clearing the data and an online backup is made to fail in turn (once, or from
// then on as a dead disk), and the disk is made full. Each call either reports the failure or
// succeeds, and the book the next start opens is sound, with its ledger adding up and holding
// either all of the call's change or none of it.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <functional>

#include "BusinessDatabase.h"
#include "CppSQLite3Transaction.h"
#include "FaultVfs.h"
#include "LedgerChecks.h"

namespace {

// The table sizes that tell whether a call's change is in the book.
QString Fingerprint(CppSQLite3DB& db) {
    return db.execScalarStr(QStringLiteral(
        "select (select count(*) from Income) || '/' || (select count(*) from Payout) || '/' || "
        "(select count(*) from IncomeDetail) || '/' || (select count(*) from PayoutDetail) || "
        "'/' || (select count(*) from Product) || '/' || (select count(*) from Stocks) || '/' || "
        "(select total(curStock) from Product)"));
}

QString FingerprintOfFile(const QString& file) {
    CppSQLite3DB db;
    db.open(file);
    return Fingerprint(db);
}

BillDetailRow Row(const QString& name, const QString& qty, const QString& price) {
    return BillDetailRow{QString(), name,  QStringLiteral("个"),
                         qty,       price, TqbNumber::fixed(qty.toDouble() * price.toDouble(), 2),
                         QString()};
}

// One call as its page makes it; false when the call reported a failure.
using Call = std::function<bool(CppSQLite3DB& db, const QString& folder)>;

struct Case {
    const char* name;
    Call call;
};

const Case kCases[] = {
    {"entry save",
     [](CppSQLite3DB& db, const QString&) {
         try {
             CppSQLite3Transaction tx(db);
             int pf = -1, pr = -1, cr = -1;
             CSaleBill().addIncome(
                 db, QStringLiteral("卖货收款"), QStringLiteral("38"), QStringLiteral("2024-03-07"),
                 pf, pr, cr, QStringLiteral("新客户"),
                 {Row(QStringLiteral("苹果"), "2", "5"), Row(QStringLiteral("新品"), "4", "7")},
                 QStringLiteral("SRD_1709800000"));
             tx.commit();
             return true;
         } catch (const CppSQLite3Exception& e) {
             EXPECT_FALSE(e.errorMessage().isEmpty());
             return false;
         }
     }},
    {"product add",
     [](CppSQLite3DB& db, const QString&) {
         try {
             CppSQLite3Transaction tx(db);
             CProductBLL().addProduct(db, QStringLiteral("铅笔"), QStringLiteral("6901"), 12, 1, 2,
                                      QStringLiteral("支"), QString(), 2, 12, 0);
             tx.commit();
             return true;
         } catch (const CppSQLite3Exception& e) {
             EXPECT_FALSE(e.errorMessage().isEmpty());
             return false;
         }
     }},
    {"clear data",
     [](CppSQLite3DB& db, const QString&) {
         QString err;
         const int rc = CSaleBill().ClearCustomDateInfo(db, err);
         EXPECT_EQ(rc != 0, !err.isEmpty());
         return rc == 0;
     }},
    {"backup",
     [](CppSQLite3DB& db, const QString& folder) {
         // Into a file of its own first; only a whole copy takes the backup's name.
         const QString part = folder + QStringLiteral("backup.part");
         const QString done = folder + QStringLiteral("backup.info");
         try {
             db.backupTo(part);
         } catch (const CppSQLite3Exception& e) {
             EXPECT_FALSE(e.errorMessage().isEmpty());
             QFile::remove(part);
             return false;
         }
         QFile::remove(done);
         return QFile::rename(part, done);
     }},
};

class IoFaults : public ::testing::Test {
protected:
    void SetUp() override {
        // A small book: a purchase and a sale with product rows, a product of its own.
        CppSQLite3DB& db = m_book.db();
        int pf = -1, pr = -1, cr = -1;
        CSaleBill bill;
        bill.addPayout(
            db, QStringLiteral("进货付款"), QStringLiteral("60"), QStringLiteral("2024-03-01"), pf,
            pr, cr, QStringLiteral("供应商"),
            {Row(QStringLiteral("苹果"), "10", "3"), Row(QStringLiteral("梨"), "10", "3")},
            QStringLiteral("ZCD_1709200000"));
        bill.addIncome(db, QStringLiteral("卖货收款"), QStringLiteral("15"),
                       QStringLiteral("2024-03-02"), pf, pr, cr, QStringLiteral("零售客户"),
                       {Row(QStringLiteral("苹果"), "3", "5")}, QStringLiteral("SRD_1709300000"));
        CProductBLL().addProduct(db, QStringLiteral("橡皮"), QString(), 5, 1, 2,
                                 QStringLiteral("块"), QString(), 2, 5, 0);
        ASSERT_TRUE(LedgerViolations(db).isEmpty());
        m_pristine = m_dir.file(QStringLiteral("pristine.info"));
        // The open book keeps its latest pages in its write-ahead log: into the file first.
        db.execScalarStr(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        ASSERT_TRUE(QFile::copy(m_book.file(), m_pristine));
        m_before = FingerprintOfFile(m_pristine);
        FaultVfs::Install();
    }
    void TearDown() override {
        FaultVfs::Disarm();
        FaultVfs::Uninstall();
    }

    // A fresh copy of the small book in a folder of its own.
    struct Run {
        TestFolder dir;
        QString file;
    };
    void Fresh(Run& run) {
        run.file = run.dir.file(QStringLiteral("data.info"));
        ASSERT_TRUE(QFile::copy(m_pristine, run.file));
    }

    // Runs the call with the fault set up by `arm` (on the open connection); the call's
    // outcome, and expects a sound book afterwards holding all or none of the change.
    bool Attempt(const Case& c, const std::function<void(CppSQLite3DB&)>& arm, const QString& after,
                 const std::string& label) {
        Run run;
        Fresh(run);
        bool ok = false;
        {
            CppSQLite3DB db;
            db.open(run.file);
            arm(db);
            ok = c.call(db, run.dir.path());
            FaultVfs::Disarm();
        }
        const QStringList broken = LedgerViolationsOfFile(run.file);
        EXPECT_TRUE(broken.isEmpty())
            << label << ": " << broken.join(QStringLiteral("; ")).toStdString();
        const QString now = FingerprintOfFile(run.file);
        if (QLatin1String(c.name) == QLatin1String("backup")) {
            // The book is only read; a backup that says done is a sound, whole copy.
            EXPECT_EQ(now, m_before) << label;
            const QString copy = run.dir.file(QStringLiteral("backup.info"));
            if (ok) {
                EXPECT_TRUE(LedgerViolationsOfFile(copy).isEmpty()) << label;
                EXPECT_EQ(FingerprintOfFile(copy), m_before) << label;
            } else {
                EXPECT_FALSE(QFile::exists(copy)) << label;
            }
        } else {
            EXPECT_EQ(now, ok ? after : m_before) << label << (ok ? " (done)" : " (failed)");
        }
        return ok;
    }

    // The book after the call ran undisturbed.
    QString Undisturbed(const Case& c) {
        Run run;
        Fresh(run);
        CppSQLite3DB db;
        db.open(run.file);
        EXPECT_TRUE(c.call(db, run.dir.path())) << c.name;
        db.close();
        return FingerprintOfFile(run.file);
    }

    TestFolder m_dir;
    BusinessDatabase m_book;
    QString m_pristine;
    QString m_before;
};

const char* OpName(FaultVfs::Op op) {
    return op == FaultVfs::Op::Write ? "write" : op == FaultVfs::Op::Sync ? "sync" : "read";
}

}  // namespace

TEST_F(IoFaults, EveryFailedReadWriteOrSyncLeavesTheBookWholeAndTheCallTellsIt) {
    for (const Case& c : kCases) {
        const QString after = Undisturbed(c);
        ASSERT_FALSE(HasFailure()) << c.name;
        ASSERT_NE(QLatin1String(c.name) == QLatin1String("backup"), after != m_before) << c.name;
        for (FaultVfs::Op op : {FaultVfs::Op::Write, FaultVfs::Op::Sync, FaultVfs::Op::Read}) {
            int total = 0;
            Attempt(
                c, [&](CppSQLite3DB&) { FaultVfs::Arm(op, 0); }, after, "count");
            total = FaultVfs::Seen();
            for (bool sticky : {false, true}) {
                int failedCalls = 0;
                for (int n = 1; n <= total; ++n) {
                    const std::string label = std::string(c.name) + ", " + OpName(op) + " " +
                                              std::to_string(n) + "/" + std::to_string(total) +
                                              (sticky ? " and on" : "");
                    const bool ok = Attempt(
                        c, [&](CppSQLite3DB&) { FaultVfs::Arm(op, n, sticky); }, after, label);
                    failedCalls += ok ? 0 : 1;
                    if (HasFailure()) return;
                }
                // Writes and syncs always matter to a call that changes the book.
                if (op != FaultVfs::Op::Read && total > 0 && sticky) {
                    EXPECT_GT(failedCalls, 0) << c.name << " " << OpName(op);
                }
            }
        }
    }
}

TEST_F(IoFaults, AFullDiskLeavesTheBookWholeAndTheCallTellsIt) {
    for (const Case& c : kCases) {
        const QString after = Undisturbed(c);
        ASSERT_FALSE(HasFailure()) << c.name;
        // The book may not grow by even one page, then by a few; and (for the copy a backup
        // makes) no file may grow past a size, from nothing up to the whole book.
        for (int extra = 0; extra <= 3; ++extra) {
            Attempt(
                c,
                [&](CppSQLite3DB& db) {
                    const int pages = db.execScalar(QStringLiteral("pragma page_count;"));
                    db.execScalar(QStringLiteral("pragma max_page_count = %1;").arg(pages + extra));
                },
                after, std::string(c.name) + ", full disk +" + std::to_string(extra));
            if (HasFailure()) return;
        }
        const qint64 size = QFileInfo(m_pristine).size();
        for (qint64 limit = 512; limit <= size + 4096; limit += 4096) {
            Attempt(
                c, [&](CppSQLite3DB&) { FaultVfs::LimitSize(limit); }, after,
                std::string(c.name) + ", files limited to " + std::to_string(limit));
            if (HasFailure()) return;
        }
    }
}

// A helper that swallows a database error and lets its unit go on must not write outside the
// transaction SQLite gave up: the rest of the unit is refused, the commit fails, and the
// connection works again once the unit has ended.
TEST_F(IoFaults, AfterSQLiteGivesTheTransactionUpTheRestOfTheUnitWritesNothing) {
    Run run;
    Fresh(run);
    CppSQLite3DB db;
    db.open(run.file);
    const int units = db.execScalar(QStringLiteral("select count(*) from Unit"));
    const QString add = QStringLiteral("insert into Unit(unitName) values('桶')");
    bool refused = false;
    {
        CppSQLite3Transaction tx(db);
        db.execDML(add);
        FaultVfs::Arm(FaultVfs::Op::Read, 1);
        try {
            db.execScalar(QStringLiteral("select count(*) from Stocks"));
        } catch (const CppSQLite3Exception&) {
        }
        FaultVfs::Disarm();
        ASSERT_TRUE(FaultVfs::Failed());
        ASSERT_TRUE(db.isAutoCommit()) << "SQLite kept the transaction";
        try {
            db.execDML(add);
        } catch (const CppSQLite3Exception& e) {
            refused = true;
            EXPECT_FALSE(e.errorMessage().isEmpty());
        }
        EXPECT_THROW(tx.commit(), CppSQLite3Exception);
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(db.execScalar(QStringLiteral("select count(*) from Unit")), units);
    db.execDML(add);
    EXPECT_EQ(db.execScalar(QStringLiteral("select count(*) from Unit")), units + 1);
}
