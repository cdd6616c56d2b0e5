// Product saves of the products page (no transaction of the caller) in a child process that
// is killed at random moments: whatever the moment, the book afterwards holds each product
// whole, with its one opening row, and its stock still adds up with the ledger.
#include <gtest/gtest.h>

#include <random>

#include "BusinessDatabase.h"
#include "KillAtRandom.h"

namespace {

// What the child runs until it is killed: saves as the products page, the quick add and the
// import make them, each reported through the pipe once it returned.
[[noreturn]] void SaveProductsForever(const QString& file, int pipeOut, unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    try {
        CppSQLite3DB db;
        db.open(file);
        db.setBusyTimeout(5000);
        CProductBLL p;
        CSaleBill bill;
        for (int i = 0; i < 1000000; ++i) {
            const QString name = QStringLiteral("品%1").arg(pick(12));
            const double qty = (1 + pick(40)) * 0.25;
            const int id =
                db.execScalar(QStringLiteral("select ifnull(max(id),0) from Product where "
                                             "productName='%1' and isDelete=0")
                                  .arg(name));
            switch (pick(5)) {
                case 0:  // products page: a new product with its opening stock
                    p.addProduct(db, name, QString::number(pick(3)), 0, 1.5, 2.5,
                                 pick(2) ? QStringLiteral("个") : QStringLiteral("盒%1").arg(i),
                                 QString(), 2, qty, 0);
                    break;
                case 1:  // import: the stock set, also reviving a deleted product
                    p.addProduct(db, name, QStringLiteral("8"), qty, 1, 2, QStringLiteral("箱"),
                                 QString(), 3, 0, 1);
                    break;
                case 2:  // row editor: a new stock figure, sometimes a new name
                    if (id != 0) {
                        QString err;
                        const QString to = pick(3) ? name : QStringLiteral("品%1").arg(pick(12));
                        p.UpdateProductInfo(
                            db, id,
                            QStringLiteral("7~%1~包~%2~1~2").arg(to, TqbNumber::fixed(qty, 2)),
                            err);
                    }
                    break;
                case 3:  // products page: delete, kept as deleted
                    if (id != 0) p.DeleteProduct(db, id, name, 1);
                    break;
                case 4: {  // a sale of the product
                    int pf = -1, pr = -1, cr = -1;
                    bill.addIncome(db, QStringLiteral("销售收入"), QStringLiteral("1"),
                                   QStringLiteral("2024-03-05"), pf, pr, cr, QString(),
                                   {BillDetailRow{QString(), name, QStringLiteral("个"),
                                                  TqbNumber::fixed(qty, 2), QStringLiteral("1"),
                                                  QStringLiteral("1"), QString()}},
                                   QStringLiteral("SRD_1"));
                    break;
                }
            }
            KillAtRandom::Report(pipeOut);
        }
    } catch (const CppSQLite3Exception&) {
        _exit(2);
    }
    _exit(0);
}

}  // namespace

TEST(ProductCrash, KilledSavesLeaveWholeProductsAndAMatchingLedger) {
    BusinessDatabase b;
    ASSERT_FALSE(HasFailure());
    std::mt19937 rng(20240305);
    int saves = 0;
    for (int round = 0; round < 12; ++round) {
        // Wait for a random number of finished saves, then kill the child somewhere inside
        // one of the next ones.
        const int wanted = 1 + int(rng() % 40);
        const unsigned seed = rng() + unsigned(round);
        const KillAtRandom::Round r =
            KillAtRandom::Run([&](int pipeOut) { SaveProductsForever(b.file(), pipeOut, seed); },
                              wanted, rng() % 20000);
        ASSERT_TRUE(r.killed) << "the child stopped by itself, status " << r.status;
        const int got = r.finished;
        saves += got;

        ASSERT_EQ(b.text("pragma integrity_check;"), "ok");
        CppSQLite3Query q = b.db().execQuery("select productName, curStock from Product");
        for (; !q.eof(); q.nextRow()) {
            const QString name = q.fieldValue("productName");
            EXPECT_EQ(b.count(QString("select count(*) from Stocks where ProductName='%1' and "
                                      "BillType='期初'")
                                  .arg(name)),
                      1)
                << name.toStdString() << " round " << round;
            EXPECT_NEAR(q.getFloatField("curStock"), b.ledger(name), 1e-9)
                << name.toStdString() << " round " << round;
        }
        EXPECT_EQ(b.count("select count(*) from Stocks where ProductName not in (select "
                          "productName from Product)"),
                  0)
            << "round " << round;
        EXPECT_EQ(b.count("select count(*) from (select productName from Product group by "
                          "productName having count(*) > 1)"),
                  0);
        if (HasFailure()) break;
    }
    EXPECT_GT(saves, 12);
}
