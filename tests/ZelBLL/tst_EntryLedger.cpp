// Random sequences of entry operations, as the pages run them (each in its own transaction),
// checked after every step against a model of what the book must hold.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

#include "CProductBLL.h"
#include "CppSQLite3Transaction.h"
#include "EntryBook.h"
#include "TqbNumber.h"

namespace {

// Names for generated detail rows; pick(4) chooses among all four, so one product recurs within
// and across entries and its stock accumulates.
const char* const kProducts[] = {"甲", "乙", "丙", "丁"};
const QString kBad = QStringLiteral("坏");  // a product name whose detail rows the database refuses

// One detail row as the model keeps it: the product and the quantity that moves its stock.
struct ModelRow {
    QString name;
    double quantity;
};

// What one entry must hold in the book: its stored money and the rows it was saved with, compared
// by row count and by per-product quantity sums.
struct ModelEntry {
    double money;  // as stored: two decimals
    std::vector<ModelRow> rows;
};

using Key = std::pair<bool, int>;  // income?, id

// Extends EntryBook with refusal triggers, a seeded generator and a model keyed by (income?, id);
// step changes the book and the model together, and check compares them.
class EntryLedger : public EntryBook {
protected:
    void SetUp() override {
        EntryBook::SetUp();
        // Stops when the base setup already failed fatally, so no triggers are added to a book
        // that was not made.
        if (HasFatalFailure()) return;
        // Both detail tables abort any insert naming kBad with the message 拒绝, which is the only
        // error step accepts; this makes a save fail partway through its rows.
        for (const char* t : {"IncomeDetail", "PayoutDetail"})
            db().execDML(QString("create trigger refuse%1 before insert on %1 when "
                                 "new.productName='%2' begin select raise(abort, '拒绝'); end;")
                             .arg(t, kBad));
    }

    // Reseeded with 1 to 4 by the test, so each round replays the same operations.
    std::mt19937 m_rng;
    // std::map keeps keys ordered, so anyEntry's choice is the same for a given seed.
    std::map<Key, ModelEntry> m_entries;
    std::set<QString> m_deletedOnce;  // products deleted at some point: their stock was reset
    // Summed over all seeds; the test expects at least one refusal overall.
    int m_failures = 0;

    // Uniform in [0, n-1]; n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    // Builds 0 to 3 rows and appends a model row for each, bad ones included, so hasBad can tell
    // afterwards whether the save should have been refused.
    std::vector<BillDetailRow> makeRows(std::vector<ModelRow>& model, bool allowBad) {
        std::vector<BillDetailRow> rows;
        const int n = pick(4);
        for (int i = 0; i < n; ++i) {
            // With allowBad, each row has a 1 in 12 chance of naming kBad.
            const bool bad = allowBad && pick(12) == 0;
            const QString name = bad ? kBad : QString::fromUtf8(kProducts[pick(4)]);
            // Quarter steps from 0.25 to 5.00, exact both in binary and in two decimals, so the
            // text quantity and the model agree.
            const double qty = (1 + pick(20)) * 0.25;
            // The row's money is qty * 1.5 passed through TqbNumber::fixed with two decimals.
            rows.push_back(row("69" + QString::number(pick(3)), name, pick(2) ? "个" : "盒",
                               TqbNumber::fixed(qty, 2), "1.5", TqbNumber::fixed(qty * 1.5, 2)));
            model.push_back({name, qty});
        }
        return rows;
    }

    // Draws 0.000 to 99.999 and sends the three-decimal text; through stored it records the
    // two-decimal value the book must keep, e.g. 12.345 is sent and fixed(12.345, 2) is expected.
    QString makeMoney(double& stored) {
        const double v = pick(100000) / 1000.0;
        stored = TqbNumber::fixed(v, 2).toDouble();
        return TqbNumber::fixed(v, 3);
    }

    // Joins each row's seven fields with '~' in the order name, code, unit, quantity, price,
    // money, remark, the form UpdateDetailDataInfo reads.
    QStringList rowTexts(const std::vector<BillDetailRow>& rows) {
        QStringList out;
        for (const BillDetailRow& r : rows)
            out << QStringList{r.productName, r.productCode, r.unit,  r.quantity,
                               r.price,       r.money,       r.remark}
                       .join(u'~');
        return out;
    }

    static bool hasBad(const std::vector<ModelRow>& rows) {
        for (const ModelRow& r : rows)
            if (r.name == kBad) return true;
        return false;
    }

    // Only called when m_entries is non-empty; step ensures this by offering only adds on an empty
    // model.
    Key anyEntry() {
        auto it = m_entries.begin();
        std::advance(it, pick(int(m_entries.size())));
        return it->first;
    }

    // One operation of the record pages, inside its own transaction. A refused row makes it
    // throw; the transaction then rolls back and the model stays as it was.
    void step() {
        // Ops 0 and 1 add an income or a payout; 2 updates, 3 deletes, 4 rewrites detail rows, 5
        // batch-deletes, 6 deletes a product.
        const int op = m_entries.empty() ? pick(2) : pick(7);
        // Unless commit runs, the transaction rolls back when it goes out of scope, so a throw
        // anywhere below leaves the book unchanged.
        CppSQLite3Transaction tx(db());
        try {
            if (op <= 1) {
                const bool inc = op == 0;
                ModelEntry e;
                const auto rows = makeRows(e.rows, true);
                const QString money = makeMoney(e.money);
                int p = -1, j = -1, c = -1;
                if (inc)
                    m_bll.addIncome(db(), "项目", money, "2012-05-01", p, j, c, "客户", rows,
                                    "SRD_1");
                else
                    m_bll.addPayout(db(), "项目", money, "2012-05-01", p, j, c, "客户", rows,
                                    "ZCD_1");
                tx.commit();
                // Reached only after commit, so a bad row here means the trigger did not refuse
                // it; the model changes only past this point.
                ASSERT_FALSE(hasBad(e.rows));
                // The new entry's id is taken as the table's max(id) after the insert.
                m_entries[{inc, count(inc ? "select max(id) from Income"
                                          : "select max(id) from Payout")}] = e;
            } else if (op == 2) {
                const Key k = anyEntry();
                ModelEntry e;
                const auto rows = makeRows(e.rows, true);
                const QString money = makeMoney(e.money);
                if (k.first)
                    m_bll.updateIncome(db(), "项目", money, "2012-05-02", k.second, "客户", rows);
                else
                    m_bll.updatePayout(db(), "项目", money, "2012-05-02", k.second, "客户", rows);
                tx.commit();
                ASSERT_FALSE(hasBad(e.rows));
                // An update is modelled as delete plus add: the old key goes, and the entry is
                // recorded under the current max(id).
                m_entries.erase(k);
                m_entries[{k.first, count(k.first ? "select max(id) from Income"
                                                  : "select max(id) from Payout")}] = e;
            } else if (op == 3) {
                const Key k = anyEntry();
                if (k.first)
                    m_bll.deleteIncome(db(), k.second);
                else
                    m_bll.deletePayout(db(), k.second);
                tx.commit();
                m_entries.erase(k);
            } else if (op == 4) {
                const Key k = anyEntry();
                std::vector<ModelRow> model;
                const auto rows = makeRows(model, true);
                QString err;
                // Rewrites the entry's detail rows from text; 1 selects income and 0 payout. A
                // refused row surfaces as an exception caught below, not as a return code.
                ASSERT_EQ(m_bll.UpdateDetailDataInfo(db(), k.second, rowTexts(rows), err,
                                                     k.first ? 1 : 0),
                          0);
                tx.commit();
                ASSERT_FALSE(hasBad(model));
                // Only the rows are replaced; the entry keeps its money.
                m_entries[k].rows = model;
            } else if (op == 5) {
                const Key a = anyEntry();
                const Key b = anyEntry();
                QString ids = QString::number(a.second);
                // a and b may be the same entry or of different kinds; only a different entry of
                // the same kind joins the id list, and the type code is 1 for income, 2 for
                // payout.
                if (b.first == a.first && b != a) ids += "," + QString::number(b.second);
                ASSERT_EQ(m_bll.deleteInOutByIds(db(), ids, a.first ? 1 : 2), 0);
                tx.commit();
                m_entries.erase(a);
                m_entries.erase(b.first == a.first ? b : a);
            } else {
                // The product page deletes a product that entries still name; later entries
                // revive it.
                const QString name = QString::fromUtf8(kProducts[pick(4)]);
                // count yields the first column, here the active product's id; the delete runs
                // only for a positive id.
                const int id = count(QString("select id from Product where productName='%1' and "
                                             "isDelete=0;")
                                         .arg(name));
                if (id > 0) {
                    CProductBLL product;
                    // The name is remembered, so check stops comparing that product's stock with
                    // the model.
                    ASSERT_EQ(product.DeleteProduct(db(), id, name, 1), 0);
                    m_deletedOnce.insert(name);
                }
                tx.commit();
            }
        } catch (const CppSQLite3Exception& e) {
            // Any other database error fails the test; a refusal leaves the model as it was
            // because it is updated only after commit.
            ASSERT_EQ(e.errorMessage(), "拒绝") << "op " << op;
            ++m_failures;
        }
    }

    void check(int stepNo) {
        SCOPED_TRACE(stepNo);
        // The ledger: every product's stock is its opening count plus purchases minus sales.
        CppSQLite3Query q = db().execQuery("select productName, curStock from Product;");
        for (; !q.eof(); q.nextRow()) {
            const QString name = q.fieldValue("productName");
            ASSERT_NEAR(q.getFloatField("curStock"), ledgerOf(name), 1e-6) << name.toStdString();
        }
        // One stock row per detail row, of the detail row's kind, and no other movement rows.
        for (const bool inc : {true, false}) {
            // Income rows must pair with 出货 stock rows in OutCount, payout rows with 进货 in
            // InCount; equal join and detail counts give every detail row its stock row, and equal
            // type counts rule out extra ones.
            const QString detail = inc ? "IncomeDetail" : "PayoutDetail";
            const QString type = inc ? "出货" : "进货";
            const QString column = inc ? "OutCount" : "InCount";
            ASSERT_EQ(count(QString("select count(*) from %1 d join Stocks s on s.BillItemID=d.id "
                                    "and s.BillType='%2' and s.%3=d.quantity and "
                                    "s.ProductName=d.productName;")
                                .arg(detail, type, column)),
                      count("select count(*) from " + detail));
            ASSERT_EQ(count(QString("select count(*) from Stocks where BillType='%1';").arg(type)),
                      count("select count(*) from " + detail));
        }
        // Every entry of the model, with its money and rows, and nothing else.
        ASSERT_EQ(count("select count(*) from Income") + count("select count(*) from Payout"),
                  int(m_entries.size()));
        // Net movement per product from the model: payouts add, incomes subtract; a payout of 2.5
        // and an income of 0.75 give 1.75.
        std::map<QString, double> expectedStock;
        for (const auto& [key, e] : m_entries) {
            const QString entry = key.first ? "Income" : "Payout";
            const QString detail =
                key.first ? "IncomeDetail where incomeId" : "PayoutDetail where payoutId";
            // The stored money is compared with the two-decimal value makeMoney recorded.
            ASSERT_NEAR(
                number(QString("select money from %1 where id=%2;").arg(entry).arg(key.second)),
                e.money, 1e-9);
            ASSERT_EQ(count(QString("select count(*) from %1=%2;").arg(detail).arg(key.second)),
                      int(e.rows.size()));
            for (const ModelRow& r : e.rows)
                expectedStock[r.name] += key.first ? -r.quantity : r.quantity;
        }
        for (const char* p : kProducts) {
            const QString name = QString::fromUtf8(p);
            // Products deleted at some point or never created are not compared.
            if (m_deletedOnce.count(name) ||
                !count("select count(*) from Product where productName='" + name + "'"))
                continue;
            ASSERT_NEAR(stockOf(name), expectedStock[name], 1e-6) << p;
        }
    }
};

}  // namespace

TEST_F(EntryLedger, RandomEntrySequencesKeepStockLedgerAndMoney) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        m_rng.seed(seed);
        m_entries.clear();
        m_deletedOnce.clear();
        // Empties all six tables so each seed starts from a blank book; the triggers stay.
        db().execDML(
            "delete from Income; delete from Payout; delete from IncomeDetail; "
            "delete from PayoutDetail; delete from Product; delete from Stocks;");
        // 120 steps per seed, checked after each one; a fatal failure stops the run so later steps
        // don't pile errors on it.
        for (int i = 0; i < 120; ++i) {
            step();
            if (HasFatalFailure()) return;
            check(i);
            if (HasFatalFailure()) return;
        }
    }
    // Refused saves must have occurred in at least one step across the four seeds.
    EXPECT_GT(m_failures, 0);  // refused rows were among the steps
}
