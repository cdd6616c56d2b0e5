// Entries with product rows saved as the entry page saves them (one transaction around the
// whole entry), some deleted again as the entry list does, in a child process killed at random
// moments: after every kill the book opens sound and its ledger adds up.
// TQB_CRASH_ROUNDS=300 ./ZelBLL_tst_EntryCrash runs the long form by hand.
#include <gtest/gtest.h>

#include <random>

#include "BusinessDatabase.h"
#include "CppSQLite3Transaction.h"
#include "KillAtRandom.h"
#include "LedgerChecks.h"

namespace {

// What the child runs until it is killed; each save or deletion is reported once committed.
[[noreturn]] void SaveEntriesForever(const QString& file, int pipeOut, unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    try {
        CppSQLite3DB db;
        db.open(file);
        db.setBusyTimeout(5000);
        CSaleBill bill;
        for (int i = 0;; ++i) {
            const bool income = pick(2) == 0;
            if (pick(6) == 0) {
                // The entry list deletes an entry, its stock given back.
                const QString table = income ? QStringLiteral("Income") : QStringLiteral("Payout");
                const int id = db.execScalar(
                    QStringLiteral("select id from %1 order by random() limit 1").arg(table));
                if (id != 0) {
                    CppSQLite3Transaction tx(db);
                    if (income)
                        bill.deleteIncome(db, id);
                    else
                        bill.deletePayout(db, id);
                    tx.commit();
                }
            } else {
                std::vector<BillDetailRow> rows;
                double total = 0;
                for (int r = pick(4); r > 0; --r) {
                    // A few known products, now and then a new one the entry creates.
                    const QString name = pick(8) ? QStringLiteral("货%1").arg(pick(10))
                                                 : QStringLiteral("新货%1_%2").arg(seed).arg(i);
                    const double qty = (1 + pick(20)) * 0.5;
                    const double price = 1 + pick(30);
                    total += qty * price;
                    rows.push_back(BillDetailRow{
                        QString(), name, pick(3) ? QStringLiteral("个") : QStringLiteral("箱"),
                        TqbNumber::fixed(qty, 2), TqbNumber::fixed(price, 2),
                        TqbNumber::fixed(qty * price, 2), QString()});
                }
                int pf = -1, pr = -1, cr = -1;
                const QString amount = TqbNumber::fixed(rows.empty() ? 10 : total, 2);
                const QString code = QStringLiteral("%1_%2").arg(
                    income ? QStringLiteral("SRD") : QStringLiteral("ZCD"), QString::number(i));
                CppSQLite3Transaction tx(db);
                if (income)
                    bill.addIncome(db, QStringLiteral("卖货收款"), amount,
                                   QStringLiteral("2024-03-05"), pf, pr, cr,
                                   QStringLiteral("客户%1").arg(pick(5)), rows, code);
                else
                    bill.addPayout(db, QStringLiteral("进货付款"), amount,
                                   QStringLiteral("2024-03-06"), pf, pr, cr,
                                   QStringLiteral("供应商%1").arg(pick(5)), rows, code);
                tx.commit();
            }
            KillAtRandom::Report(pipeOut);
        }
    } catch (const CppSQLite3Exception&) {
        _exit(2);
    }
}

}  // namespace

TEST(EntryCrash, KilledEntrySavesLeaveASoundBookWhoseLedgerAddsUp) {
    BusinessDatabase b;
    ASSERT_FALSE(HasFailure());
    const int rounds = KillAtRandom::Rounds("TQB_CRASH_ROUNDS", 30);
    std::mt19937 rng(20240306);
    int saves = 0, kills = 0, violations = 0;
    for (int round = 0; round < rounds; ++round) {
        const int wanted = 1 + int(rng() % 30);
        const unsigned seed = rng();
        const KillAtRandom::Round r =
            KillAtRandom::Run([&](int pipeOut) { SaveEntriesForever(b.file(), pipeOut, seed); },
                              wanted, rng() % 30000);
        ASSERT_TRUE(r.killed) << "the child stopped by itself, status " << r.status;
        ++kills;
        saves += r.finished;
        const QStringList broken = LedgerViolationsOfFile(b.file());
        violations += int(broken.size());
        EXPECT_TRUE(broken.isEmpty())
            << "round " << round << ": " << broken.join(QStringLiteral("; ")).toStdString();
        if (HasFailure()) break;
    }
    // Entries were really written, some with product rows, and the book is not empty.
    EXPECT_GT(b.count("select count(*) from IncomeDetail"), 0);
    EXPECT_GT(b.count("select count(*) from Stocks where BillType='进货'"), 0);
    std::printf("kills %d, saves %d, violations %d\n", kills, saves, violations);
}
