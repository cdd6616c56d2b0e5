#include "CSaleBill.h"

#include "CProductBLL.h"

#include <iterator>

#include "CSavepoint.h"
#include "CSqlText.h"
#include "CSysBLL.h"
#include "CZazizIva.h"

namespace {

const QString kOpening = QStringLiteral("期初");
const QString kSale = QStringLiteral("出货");
const QString kPurchase = QStringLiteral("进货");

QString SearchCode(const QString& text) {
    CSysBLL sys;
    QString code;
    sys.GetFirstPY(text, code);
    return code;
}

}  // namespace

int CSaleBill::addStockVirtual(CppSQLite3DB& db, QString name, QString code, QString unit,
                               double count, double price) {
    CSysBLL sys;
    const QString start = sys.GetSysStartDate();
    const QString sql =
        QStringLiteral(
            " insert into Stocks( BillType, BillDate,ProductName, ProductCode,SearchCode,UnitName, "
            "LastCount, LastPrice, LastAmount, IsSystem, IsVirtual, IsCale, CreateDate, "
            "LastUpdateDate,SortID) values( '%1', '%2', '%3', '%4', '%5','%6', %7, %8, %9, 1, 0, "
            "1, '%10', '%11',1)")
            .arg(kOpening, start, CSqlText::Esc(name), CSqlText::Esc(code),
                 CSqlText::Esc(SearchCode(name)), CSqlText::Esc(unit), CSqlText::Fixed(count, 6),
                 CSqlText::Fixed(price, 6), CSqlText::Fixed(count * price, 6), start,
                 sys.GetTimeNowLong());
    db.execDML(sql);
    return 0;
}

int CSaleBill::updateStockVirtual(CppSQLite3DB& db, QString name, QString code, QString unit,
                                  double count, double price) {
    CSysBLL sys;
    const QString sql =
        QStringLiteral(
            " update  Stocks  set ProductCode='%1',UnitName='%2',LastCount=%3, LastAmount=%4,  "
            "LastUpdateDate='%5' where productName='%6' and BillType='%7' ;")
            .arg(CSqlText::Esc(code), CSqlText::Esc(unit), CSqlText::Fixed(count, 6),
                 CSqlText::Fixed(count * price, 6), sys.GetTimeNowLong(), CSqlText::Esc(name),
                 kOpening);
    // A correction that did not happen must not pass for one: the product's stock and its
    // ledger would disagree from then on. The callers run it inside their own savepoint.
    db.execDML(sql);
    return 0;
}

int CSaleBill::updateStockLastPrice(CppSQLite3DB& db, QString name, double price) {
    db.execDML(QStringLiteral("update  Stocks set LastPrice=%1 where ProductName='%2' and "
                              "BillType='%3' and LastPrice=0;")
                   .arg(CSqlText::Fixed(price, 6), CSqlText::Esc(name), kOpening));
    return 0;
}

namespace {

// The texts a movement row takes from one detail row of an entry, as the tables hold them.
struct MovementTexts {
    QString date;
    QString product;
    QString productCode;
    QString productSearch;
    QString customer;
    QString customerSearch;
    QString unit;
};

// Calls write(row, texts) for each detail row of an entry, read with its entry's date and
// customer (and bill code when asked for).
template <class Write>
void ForEachDetail(CppSQLite3DB& db, int entryId, bool income, bool withBillCode, Write write) {
    const QString table = income ? QStringLiteral("Income") : QStringLiteral("Payout");
    const QString dateColumn = income ? QStringLiteral("incomeDate") : QStringLiteral("payoutDate");
    const QString idColumn = income ? QStringLiteral("incomeId") : QStringLiteral("payoutId");
    const QString query =
        QStringLiteral(
            " select %1Detail.*, %2, customer%3 from %1, %1Detail where %1.id = "
            "%1Detail.%4 and %1.id = %5")
            .arg(table, dateColumn, withBillCode ? QStringLiteral(",billCode") : QString(),
                 idColumn, QString::number(entryId));
    CppSQLite3Query q = db.execQuery(query);
    for (; !q.eof(); q.nextRow()) {
        const QString product = q.fieldValue(QStringLiteral("productName"));
        const QString customer = q.fieldValue(QStringLiteral("customer"));
        MovementTexts texts;
        texts.date = q.fieldValue(dateColumn);
        texts.product = product;
        texts.productCode = q.fieldValue(QStringLiteral("productCode"));
        texts.productSearch = SearchCode(product);
        texts.customer = customer;
        texts.customerSearch = SearchCode(customer);
        texts.unit = q.fieldValue(QStringLiteral("unit"));
        write(q, texts);
    }
}

// One movement row per detail row of an entry: a sale ("出货") for an income, a purchase
// ("进货") for an expense. The statement is made once for all the rows: with the ledger's
// indexes, making it costs more than running it.
void AddMovements(CppSQLite3DB& db, int entryId, bool income) {
    // Every value bound as the text the statement once held quoted, so that each column's
    // type makes of it what it always made.
    CppSQLite3Statement insert = db.compileStatement(
        income ? QStringLiteral(
                     " insert into Stocks( BillType,BillCode, BillDate, BillItemID, ProductName, "
                     "ProductCode, SearchCode,CompanyName,CompanySearchCode,UnitName, OutCount, "
                     "SalePrice, SaleAmount, IsSystem, IsVirtual, IsCale, CreateDate, "
                     "LastUpdateDate) values( ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                     "?13, 0, 0, 0, ?14, ?14);")
               : QStringLiteral(
                     " insert into Stocks( BillType,BillCode, BillDate, BillItemID, ProductName, "
                     "ProductCode, SearchCode,CompanyName,CompanySearchCode,UnitName, InCount, "
                     "InPrice, InAmount, IsSystem, IsVirtual, IsCale, CreateDate, LastUpdateDate) "
                     "values( ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, 0, 0, 0, "
                     "?14, ?14);"));
    CSysBLL sys;
    const QString today = sys.GetTimeNowShort();
    ForEachDetail(db, entryId, income, true, [&](const CppSQLite3Query& q, const MovementTexts& t) {
        const QString values[] = {
            income ? kSale : kPurchase,
            q.fieldValue(QStringLiteral("billCode")),
            t.date,
            q.fieldValue(QStringLiteral("id")),
            t.product,
            t.productCode,
            t.productSearch,
            t.customer,
            t.customerSearch,
            t.unit,
            CSqlText::Fixed(q.getFloatField(QStringLiteral("quantity"), 0.0), 8),
            CSqlText::Fixed(q.getFloatField(QStringLiteral("price"), 0.0), 8),
            CSqlText::Fixed(q.getFloatField(QStringLiteral("money"), 0.0), 8),
            today};
        for (int i = 0; i < int(std::size(values)); ++i) insert.bind(i + 1, values[i]);
        insert.execDML();
    });
}

// Rewrites the movement rows of an entry from its detail rows.
void UpdateMovements(CppSQLite3DB& db, int entryId, bool income) {
    const QString update =
        income ? QStringLiteral(
                     "  update  Stocks set BillDate='%1', ProductName='%2',ProductCode='%3' "
                     ",SearchCode='%4',CompanyName='%5', CompanySearchCode='%6',UnitName='%7', "
                     "OutCount=%8, SalePrice=%9, SaleAmount=%10, LastUpdateDate='%11' where "
                     "BillItemID=%12 and BillType='%13';")
               : QStringLiteral(
                     "  update  Stocks set BillDate='%1', ProductName='%2',ProductCode='%3' "
                     ",SearchCode='%4',CompanyName='%5', CompanySearchCode='%6',UnitName='%7', "
                     "InCount=%8, InPrice=%9, InAmount=%10, LastUpdateDate='%11' where "
                     "BillItemID=%12 and BillType='%13';");
    CSysBLL sys;
    const QString today = sys.GetTimeNowShort();
    ForEachDetail(
        db, entryId, income, false, [&](const CppSQLite3Query& q, const MovementTexts& t) {
            db.execDML(update.arg(
                CSqlText::Esc(t.date), CSqlText::Esc(t.product), CSqlText::Esc(t.productCode),
                CSqlText::Esc(t.productSearch), CSqlText::Esc(t.customer),
                CSqlText::Esc(t.customerSearch), CSqlText::Esc(t.unit),
                CSqlText::Fixed(q.getFloatField(QStringLiteral("quantity"), 0.0), 6),
                CSqlText::Fixed(q.getFloatField(QStringLiteral("price"), 0.0), 6),
                CSqlText::Fixed(q.getFloatField(QStringLiteral("money"), 0.0), 6), today,
                QString::number(q.getIntField(QStringLiteral("id"))), income ? kSale : kPurchase));
        });
}

}  // namespace

int CSaleBill::AddStockOut(CppSQLite3DB& db, int incomeId) {
    AddMovements(db, incomeId, true);
    return 0;
}

int CSaleBill::AddStockIn(CppSQLite3DB& db, int payoutId) {
    AddMovements(db, payoutId, false);
    return 0;
}

int CSaleBill::UpdateStockOut(CppSQLite3DB& db, int incomeId) {
    UpdateMovements(db, incomeId, true);
    return 0;
}

int CSaleBill::UpdateStockIn(CppSQLite3DB& db, int payoutId) {
    UpdateMovements(db, payoutId, false);
    return 0;
}

int CSaleBill::DeleteStockIn(CppSQLite3DB& db, int detailId, QString billType) {
    db.execDML(QStringLiteral("delete from Stocks where BillItemID=%1 and BillType='%2' ;")
                   .arg(QString::number(detailId), CSqlText::Esc(billType)));
    return 0;
}

int CSaleBill::isDatabaseExistInfo(CppSQLite3DB& db, int flag) {
    const QString table = flag != 0 ? QStringLiteral("Income") : QStringLiteral("Payout");
    try {
        // Only whether a row exists: a count reads every page of an index, which on a book of
        // years keeps the window waiting, where the first row found settles the answer.
        CppSQLite3Query q =
            db.execQuery(QStringLiteral("select exists(select 1 from %1) as num;").arg(table));
        if (q.eof()) return -1;
        const QString num = q.fieldValue(QStringLiteral("num"));
        if (num == u"0") return 0;
        return num == u"1" ? 1 : -1;
    } catch (const CppSQLite3Exception&) {
        // The callers only ask "is it empty?"; an unreadable table is neither answer.
        return -1;
    }
}

int CSaleBill::ClearCustomDateInfo(CppSQLite3DB& db, QString& errText) {
    // The schema seeds two customers, eleven units and nine projects; those stay.
    static const char* const kStatements[] = {
        "delete from Income;",
        "delete from Payout;",
        "delete from PayoutDetail;",
        "delete from IncomeDetail;",
        "delete from Product;",
        nullptr,  // the ledger
        "delete from Customer where id > 2;",
        "delete from Unit where id > 11;",
        "delete from Project where id > 9;",
        "update SysSetting Set SettingVal = '1' where SettingType like 'test%%';",
    };
    try {
        CSavepoint unit(db);
        for (const char* sql : kStatements) {
            if (sql)
                db.execDML(QString::fromLatin1(sql));
            else
                CProductBLL::EmptyLedger(db);
        }
        unit.release();
    } catch (const CppSQLite3Exception& e) {
        errText = e.errorMessage();
        CZazizIva::WriteLog(errText, CZazizIva::enLogLevel1, true);
        return -1;
    }
    return 0;
}
