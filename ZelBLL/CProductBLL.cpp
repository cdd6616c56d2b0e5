#include "CProductBLL.h"

#include <QDate>

#include "CSafeQuery.h"
#include "CSavepoint.h"
#include "CSaleBill.h"
#include "CSqlText.h"
#include "CSysBLL.h"
#include "CZazizIva.h"
#include "TqbNumber.h"

namespace {

const QString kOpening = QStringLiteral("期初");

QString F6(double value) { return TqbNumber::fixed(value, 6); }

double Number(const QString& text) { return TqbNumber::leadingDouble(text); }

void Log(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// Restates a product's barcode and unit in the rows of a table that disagree with them (NULL
// included), stated as six ranges around the one (name, code, unit) key of an index that
// starts with those three columns. SQLite reads each range from the index and passes over the
// rows that already agree without touching them; "code IS NOT x OR unit IS NOT y" would walk
// every row of the product, thirty thousand on a busy product of a big book. Every entry row
// passes here, so the statement's text takes its values as parameters: the connection keeps
// it prepared, where planning the six ranges anew cost more than running them.
void RestateCodeAndUnit(CppSQLite3DB& db, const char* table, const char* nameColumn,
                        const char* codeColumn, const char* unitColumn, const QString& name,
                        const QString& code, const QString& unit) {
    const QString n = QStringLiteral("%1 = ?3").arg(QLatin1String(nameColumn));
    const QString c = QLatin1String(codeColumn), u = QLatin1String(unitColumn);
    QStringList ranges;
    ranges << QStringLiteral("%1 IS NULL").arg(c) << QStringLiteral("%1 < ?1").arg(c)
           << QStringLiteral("%1 > ?1").arg(c);
    for (const QString& unitRange :
         {QStringLiteral("%1 IS NULL").arg(u), QStringLiteral("%1 < ?2").arg(u),
          QStringLiteral("%1 > ?2").arg(u)})
        ranges << QStringLiteral("%1 = ?1 AND %2").arg(c, unitRange);
    for (QString& r : ranges) r = QStringLiteral("(%1 AND %2)").arg(n, r);
    CppSQLite3Statement restate = db.compileStatement(
        QStringLiteral("update %1 set %2 = ?1, %3 = ?2 where %4;")
            .arg(QLatin1String(table), c, u, ranges.join(QStringLiteral(" OR "))));
    restate.bind(1, code);
    restate.bind(2, unit);
    restate.bind(3, name);
    restate.execDML();
}

QString SearchCode(const QString& name) {
    CSysBLL sys;
    QString code;
    sys.GetFirstPY(name, code);
    return code;
}

// The opening count of a product: the count of its opening row ("期初"), 0 without one.
double OpeningCount(CppSQLite3DB& db, const QString& name) {
    return Number(db.execScalarStr(
        QStringLiteral(" SELECT LastCount FROM Stocks WHERE productName='%1' and BillType='%2';")
            .arg(CSqlText::Esc(name), kOpening)));
}

// What the ledger says the product holds: opening count plus purchases minus sales.
double LedgerStock(CppSQLite3DB& db, const QString& name) {
    return Number(db.execScalarStr(
        QStringLiteral("select total(case when BillType='%1' then LastCount else 0 end) + "
                       "total(InCount) - total(OutCount) from Stocks where ProductName='%2';")
            .arg(kOpening, CSqlText::Esc(name))));
}

// Names, barcodes and units are stored cleaned, so one name is always one product.
void Clean(QString& name, QString& code, QString& unit, QString& remark) {
    CSysBLL::GetSafeString(name);
    CSysBLL::GetSafeString(code);
    CSysBLL::GetSafeString(unit);
    CSysBLL::GetSafeString(remark);
}

// Existence tests of the write paths: a failing test is an error, never "not there" (which
// would add a second product of the name).
bool Counts(CppSQLite3DB& db, const QString& sql) { return db.execScalar(sql) > 0; }

// A figure typed by the user; an empty text is 0.
bool Amount(const QString& text, double& value) {
    if (text.trimmed().isEmpty()) {
        value = 0;
        return true;
    }
    return TqbNumber::parseAmount(text, value);
}

// A query that failed: the empty result the callers test before walking it.
CppSQLite3Query EmptyResult() { return CppSQLite3Query(); }

}  // namespace

namespace {

// The products of the product list that the key finds in a name, barcode or search code (the
// key made safe already). Every name matches an empty key: the list is then read without
// testing three patterns on each row.
QString ProductListWhere(const QString& key) {
    if (key.isEmpty()) return QStringLiteral("isDelete <> 1");
    return QStringLiteral(
               "( productName like '%1' escape '\\' or productCode like '%1' escape '\\' or "
               "searchCode like '%1' escape '\\') and isDelete <> 1")
        .arg(CSqlText::Contains(key));
}

}  // namespace

CppSQLite3Query CProductBLL::QueryProductInfo(CppSQLite3DB& db, QString key, QString& errText) {
    CSysBLL::GetSafeString(key);
    return CSafeQuery::Run(
        db,
        QStringLiteral("select * from Product where %1 order by searchCode,productName;")
            .arg(ProductListWhere(key)),
        &errText);
}

CppSQLite3Query CProductBLL::QueryProductOrder(CppSQLite3DB& db, QString key, QString& errText) {
    CSysBLL::GetSafeString(key);
    return CSafeQuery::Run(
        db,
        QStringLiteral("select id,productName,searchCode from Product where %1 order by "
                       "searchCode,productName;")
            .arg(ProductListWhere(key)),
        &errText);
}

CppSQLite3Query CProductBLL::QueryProductRows(CppSQLite3DB& db, const QString& ids) {
    const QString sql = QStringLiteral(
                            "select id,productCode,productName,unit,curStock,inPrice,outPrice,"
                            "isDelete,searchCode from Product where id in(%1) and isDelete <> 1;")
                            .arg(ids);
    // The list is pasted into the statement, so it may hold nothing but ids.
    if (!CSysBLL::IsIdList(ids)) {
        Log(QStringLiteral("QueryProductRows  \r\n%1\r\n%2")
                .arg(QStringLiteral("编号列表无效"), sql));
        return EmptyResult();
    }
    return CSafeQuery::RunShowingSql(db, sql, QStringLiteral("QueryProductRows  "));
}

CppSQLite3Query CProductBLL::QueryProductByName(CppSQLite3DB& db, QString name) {
    CSysBLL::GetSafeString(name);
    return CSafeQuery::Run(
        db, QStringLiteral("select * from Product  where  productName='%1' and isDelete <> 1 ;")
                .arg(CSqlText::Esc(name)));
}

CppSQLite3Query CProductBLL::QueryProductByCode(CppSQLite3DB& db, QString code, int& count) {
    CSysBLL::GetSafeString(code);
    count = 0;
    const QString sql =
        QStringLiteral("select * from Product  where  productCode='%1' and isDelete <> 1 ")
            .arg(CSqlText::Esc(code));
    try {
        CppSQLite3Query q = db.execQuery(sql);
        if (!q.eof()) {
            QString num =
                db.execScalarStr(QStringLiteral("select count(*) NUM from (%1)").arg(sql));
            if (num.isEmpty()) num = QStringLiteral("0");
            count = TqbNumber::leadingInt(num);
        }
        return q;
    } catch (const CppSQLite3Exception& e) {
        Log(e.errorMessage());
        count = 0;
        return EmptyResult();
    }
}

int CProductBLL::QueryProductCountByCode(CppSQLite3DB& db, QString code) {
    CSysBLL::GetSafeString(code);
    try {
        return db.execScalar(
            QStringLiteral(
                "select count(*) from Product  where  productCode='%1' and isDelete <> 1 ;")
                .arg(CSqlText::Esc(code)));
    } catch (const CppSQLite3Exception& e) {
        Log(e.errorMessage());
        return 0;
    }
}

CppSQLite3Query CProductBLL::QueryProductName(CppSQLite3DB& db, QString key, QString& errText) {
    CSysBLL::GetSafeString(key);
    return CSafeQuery::Run(
        db,
        QStringLiteral(
            "select productName,id from Product where %1 order by searchCode,productName;")
            .arg(ProductListWhere(key)),
        &errText);
}

CppSQLite3Query CProductBLL::QueryProductNameByCode(CppSQLite3DB& db, QString code) {
    CSysBLL::GetSafeString(code);
    return CSafeQuery::Run(db, QStringLiteral("select productName,id from Product  where "
                                              "productCode='%1'  and isDelete <> 1 order by "
                                              "searchCode,productName;")
                                   .arg(CSqlText::Esc(code)));
}

CppSQLite3Query CProductBLL::queryProductByIds(CppSQLite3DB& db, QString ids) {
    const QString sql = QStringLiteral(
                            "select productName,productCode,unit,curStock,inPrice,outPrice,remark "
                            "from Product where id in(%1);")
                            .arg(ids);
    // The list is pasted into the statement, so it may hold nothing but ids.
    if (!CSysBLL::IsIdList(ids)) {
        Log(QStringLiteral("queryProductByIds  \r\n%1\r\n%2")
                .arg(QStringLiteral("编号列表无效"), sql));
        return EmptyResult();
    }
    return CSafeQuery::RunShowingSql(db, sql, QStringLiteral("queryProductByIds  "));
}

CppSQLite3Query CProductBLL::QueryProutByMaxID(CppSQLite3DB& db, QString& errText) {
    return CSafeQuery::Run(
        db, QStringLiteral("select * from Income where id = (select Max(id) from Income)"),
        &errText);
}

CppSQLite3Query CProductBLL::queryUnit(CppSQLite3DB& db, QString key) {
    CSysBLL::GetSafeString(key);
    const QString sql =
        QStringLiteral(
            " select id,unitName as name from Unit where (unitName LIKE '%1' escape '\\' or "
            "searchCode LIKE '%1' escape '\\') order by searchCode ;")
            .arg(CSqlText::Contains(key));
    return CSafeQuery::RunShowingSql(db, sql, QString());
}

CppSQLite3Query CProductBLL::queryStocksByName(CppSQLite3DB& db, QString key, QString dateFrom,
                                               QString dateTo, int salesOnly) {
    return CSafeQuery::Run(db, StocksByNameSql(db, key, dateFrom, dateTo, salesOnly), nullptr,
                           QStringLiteral("获取stock信息错误\r\n"), QStringLiteral("\r\n"));
}

CSumRows CProductBLL::StockSumsByName(CppSQLite3DB& db, QString key, QString dateFrom,
                                      QString dateTo, int salesOnly) {
    return ReadSumRows(db, StocksByNameSql(db, key, dateFrom, dateTo, salesOnly),
                       QStringLiteral("获取stock信息错误\r\n"), QStringLiteral("\r\n"),
                       ProductRows(db));
}

QString CProductBLL::StocksByNameSql(CppSQLite3DB& db, QString key, const QString& dateFrom,
                                     const QString& dateTo, int salesOnly) {
    CSysBLL::GetSafeString(key);
    // The opening row of a product is neither a purchase nor a sale: a product that has nothing
    // else in the period is not listed (its sums, all 0, are not changed by it). Both
    // statements read the movements without the opening rows, one row per product in name
    // order, from partial indexes alone (SQLite takes one only for a query that states its
    // condition word for word):
    // - a period of up to three years reads its own movements by date (idxStocksPeriod) and
    //   sorts them by product;
    // - a longer one reads the book's sums per product, over all years or per calendar year,
    //   with the few movements of the days it leaves out of its first and last year or holds
    //   of them (YearSumsSql);
    // - where those cannot serve, it walks the movements in product order (idxStocksMoves),
    //   as sorting most of the ledger costs more than passing over the few movements outside
    //   the period; a period that holds the first and the last movement holds all, and is
    //   not tested.
    const QDate from = QDate::fromString(dateFrom, Qt::ISODate);
    const QDate to = QDate::fromString(dateTo, Qt::ISODate);
    const bool shortPeriod = from.isValid() && to.isValid() && from.daysTo(to) <= 3 * 366;
    // SQLite moves a test of the name into the sums, where it costs a sixth of a pass over ten
    // years of movements: without a key every joined name matches, so there is none.
    const QString name = key.isEmpty()
                             ? QString()
                             : QStringLiteral(" where B.ProductName like '%1' escape '\\'")
                                   .arg(CSqlText::Contains(key));
    // A long period reads the book's sums per product and year.
    if (!shortPeriod && salesOnly == 0) {
        const QString years = YearSumsSql(
            db, false, dateFrom, dateTo,
            {QStringLiteral("InAmount AS Inmoney"), QStringLiteral("InCount AS Innum"),
             QStringLiteral("OutCount AS Outnum"), QStringLiteral("SaleAmount AS Outmoney")});
        if (!years.isEmpty())
            return QStringLiteral(
                       "select P.searchCode as searchCode, B.* from (%1) B join "
                       "Product P on P.productName = B.ProductName%2")
                .arg(years, name);
    }
    const QString a = CSqlText::Esc(dateFrom), b = CSqlText::Esc(dateTo);
    const QString sales = salesOnly != 0 ? QStringLiteral(" and S.OutCount <> 0 ") : QString();
    const QString moves = QStringLiteral("S.BillType <> '%1'").arg(kOpening);
    QString where =
        QStringLiteral("S.BillDate >= '%1' and S.BillDate <= '%2' and %3").arg(a, b, moves);
    QString table = QStringLiteral("Stocks S");
    if (!shortPeriod && HasIndex(db, QStringLiteral("idxStocksMoves"))) {
        table += QStringLiteral(" INDEXED BY idxStocksMoves");
        if (PeriodHoldsAll(db, QStringLiteral("idxStocksPeriod"),
                           QStringLiteral("BillType <> '%1'").arg(kOpening), dateFrom, dateTo))
            where = moves;
    }
    return QStringLiteral(
               "select P.searchCode as searchCode, B.* from (select S.ProductName as ProductName, "
               "S.productCode as productCode, S.unitName as unitName, sum(S.InAmount) as Inmoney, "
               "sum(S.InCount) as Innum, sum(S.OutCount) as Outnum, sum(S.SaleAmount) as Outmoney "
               "from %1 where %2 %3 group by S.ProductName) B join Product P on "
               "P.productName = B.ProductName%4")
        .arg(table, where, sales, name);
}

CppSQLite3Query CProductBLL::queryStockforDetail(CppSQLite3DB& db, QString name, QString dateFrom,
                                                 QString dateTo, QString company,
                                                 QString billType) {
    CSysBLL::GetSafeString(name);
    CSysBLL::GetSafeString(company);
    QString extra;
    if (!company.isEmpty())
        extra += QStringLiteral(" and CompanyName = '%1' ").arg(CSqlText::Esc(company));
    if (!billType.isEmpty())
        extra += QStringLiteral(" and BillType = '%1' ").arg(CSqlText::Esc(billType));
    const QString sql =
        QStringLiteral(
            "select BillDate,CompanyName,BillType,InCount,Inprice,InAmount,OutCount,SalePrice,"
            "SaleAmount, substr(BillCode,5,10) as date from Stocks where  ProductName = '%1' and "
            "BillDate >= '%2' and BillDate <= '%3' and BillType <> '%4' %5 order by  "
            "BillDate,date;")
            .arg(CSqlText::Esc(name), CSqlText::Esc(dateFrom), CSqlText::Esc(dateTo), kOpening,
                 extra);
    return CSafeQuery::Run(db, sql, nullptr, QStringLiteral("获取商品详细信息错误\r\n"),
                           QStringLiteral("\r\n"));
}

int CProductBLL::IsExsitProductName(CppSQLite3DB& db, QString name, int id) {
    CSysBLL::GetSafeString(name);
    try {
        return db.execScalar(
                   QStringLiteral(
                       "select count(*) from Product where productName = '%1' and id <> %2;")
                       .arg(CSqlText::Esc(name), QString::number(id))) > 0
                   ? 1
                   : 0;
    } catch (const CppSQLite3Exception&) {
        // Unknown counts as taken, so a rename never creates a second product of the name.
        return 1;
    }
}

int CProductBLL::checkProduct(CppSQLite3DB& db, QString name) {
    CSysBLL::GetSafeString(name);
    try {
        CppSQLite3Query stock = db.execQuery(
            QStringLiteral("select curStock from Product where productName = '%1' limit 1")
                .arg(CSqlText::Esc(name)));
        CppSQLite3Query used = db.execQuery(
            QStringLiteral("select SUM(NUM) NUM from( select count(productName)  NUM from "
                           "IncomeDetail where productName = '%1' union all select "
                           "count(productName)  NUM from PayoutDetail where productName = '%1' );")
                .arg(CSqlText::Esc(name)));
        int result = -1;
        if (!stock.eof()) {
            const bool inUse = !used.eof() && used.getIntField(QStringLiteral("NUM"), 0) > 0;
            // Compared as the user counts it: a trace left by binary arithmetic is no stock.
            const bool hasStock =
                TqbNumber::rounded(stock.getFloatField(QStringLiteral("curStock"), 0.0),
                                   CountDecimals(db)) != 0.0;
            result = inUse ? (hasStock ? 2 : 1) : 0;
        }
        stock.finalize();
        used.finalize();
        return result;
    } catch (const CppSQLite3Exception&) {
        // The page reads -1 as "could not check" and deletes nothing.
        return -1;
    }
}

int CProductBLL::addProduct(CppSQLite3DB& db, QString name, QString code, double quantity,
                            double inPrice, double outPrice, QString unit, QString remark, int kind,
                            double openingStock, int updateFlag) {
    Clean(name, code, unit, remark);
    const int decimals = CountDecimals(db);
    quantity = TqbNumber::rounded(quantity, decimals);
    openingStock = TqbNumber::rounded(openingStock, decimals);
    const QString searchCode = SearchCode(name);
    // All or nothing, also for a caller without a transaction of its own: a product whose
    // stock has no opening row, or a revived one whose opening count was not corrected,
    // would no longer add up with the ledger.
    CSavepoint whole(db);
    // updateProduct reports its own failure only as -1; on the paths that write an entry the
    // rest of the entry must not be committed over a product that was not changed.
    auto update = [&] {
        if (updateProduct(db, name, code, quantity, inPrice, outPrice, unit, remark, kind, 0) != 0)
            throw CppSQLite3Exception(-1, QStringLiteral("更新商品信息失败"));
    };

    if (Counts(db, QStringLiteral(" SELECT COUNT(*) FROM Product WHERE productName='%1' AND "
                                  "isDelete=0;")
                       .arg(CSqlText::Esc(name)))) {
        if (updateFlag != 0) update();
        whole.release();
        return 2;
    }

    if (Counts(db, QStringLiteral(" SELECT COUNT(*) FROM Product WHERE productName='%1' AND "
                                  "isDelete=1;")
                       .arg(CSqlText::Esc(name)))) {
        update();
        // The movement row an entry writes next records the quantity itself (an entry passes
        // no opening stock); whatever else changed the stock goes into the opening count, so
        // the ledger again adds up to the product's stock.
        double movement = 0;
        if (openingStock == 0) movement = kind == 1 ? -quantity : (kind == 3 ? 0 : quantity);
        const double stock = Number(db.execScalarStr(
            QStringLiteral("select curStock from Product where productName = '%1';")
                .arg(CSqlText::Esc(name))));
        const double opening = TqbNumber::rounded(
            OpeningCount(db, name) + (stock - movement - LedgerStock(db, name)), decimals);
        CSaleBill bill;
        bill.updateStockVirtual(db, name, code, unit, opening, inPrice);
        whole.release();
        return 0;
    }

    if (!unit.isEmpty()) addUnit(db, unit);
    double start = kind == 1 ? -quantity : quantity;
    // A stated opening stock is the product's stock (also a negative one, so the opening row
    // and the stock never disagree).
    if (openingStock != 0) start = openingStock;
    db.execDML(
        QStringLiteral(" insert into "
                       "Product(productName,productCode,unit,searchCode,curStock,inPrice,outPrice,"
                       "isDelete,createDate,remark) values('%1','%2','%3','%4',%5,%6,%7,0,dateTime("
                       "'now','localtime'),'%8');")
            .arg(CSqlText::Esc(name), CSqlText::Esc(code), CSqlText::Esc(unit),
                 CSqlText::Esc(searchCode), F6(start), F6(inPrice), F6(outPrice),
                 CSqlText::Esc(remark)));
    // An import sets the stock with no entry row after it: its opening row must hold that
    // stock, or the ledger would not add up to it.
    const double openingRow = kind == 3 && openingStock == 0 ? start : openingStock;
    CSaleBill bill;
    bill.addStockVirtual(db, name, code, unit, openingRow, inPrice);
    whole.release();
    return 0;
}

int CProductBLL::updateProduct(CppSQLite3DB& db, QString name, QString code, double quantity,
                               double inPrice, double outPrice, QString unit, QString remark,
                               int kind, int deleted) {
    Clean(name, code, unit, remark);
    const QString n = CSqlText::Esc(name);
    const QString isDelete = QString::number(deleted);
    try {
        // Its writes stand or fall together: -1 means the product is as it was.
        CSavepoint whole(db);
        const int decimals = CountDecimals(db);
        quantity = TqbNumber::rounded(quantity, decimals);
        // The stock as the user counts it: a sum of rounded quantities rounded again, so
        // 0.3 - 0.1 - 0.2 is 0 and not a trace that reads as stock left.
        const QString roundedStock = QStringLiteral("round(curStock%1(%2),%3)")
                                         .arg(kind == 1 ? QStringLiteral("-") : QStringLiteral("+"))
                                         .arg(F6(quantity))
                                         .arg(decimals);
        CSaleBill bill;
        QString sql;
        if (kind == 1) {
            // A sale sets the prices only while the product has no sale price of its own, and
            // never wipes the purchase price with the 0 that a sale row carries.
            const double storedOutPrice = Number(db.execScalarStr(
                QStringLiteral("select outPrice from Product where productName='%1' ;").arg(n)));
            if (storedOutPrice == 0 && inPrice != 0) {
                sql = QStringLiteral(
                          " update Product set productCode='%1',unit='%2',curStock=%3,"
                          "inPrice=%4,outPrice=%5,remark='%6',isDelete=%7 where productName='%8';")
                          .arg(CSqlText::Esc(code), CSqlText::Esc(unit), roundedStock, F6(inPrice),
                               F6(outPrice), CSqlText::Esc(remark), isDelete, n);
            } else if (storedOutPrice == 0) {
                sql = QStringLiteral(
                          " update Product set productCode='%1',unit='%2',curStock=%3,"
                          "outPrice=%4,remark='%5',isDelete=%6 where productName='%7';")
                          .arg(CSqlText::Esc(code), CSqlText::Esc(unit), roundedStock, F6(outPrice),
                               CSqlText::Esc(remark), isDelete, n);
            } else {
                sql = QStringLiteral(
                          " update Product set productCode='%1',unit='%2',curStock=%3,"
                          "remark='%4',isDelete=%5 where productName='%6';")
                          .arg(CSqlText::Esc(code), CSqlText::Esc(unit), roundedStock,
                               CSqlText::Esc(remark), isDelete, n);
            }
        } else if (kind == 3) {
            const double opening = OpeningCount(db, name);
            const double stock = Number(db.execScalarStr(
                QStringLiteral("select curStock from Product where productName = '%1';").arg(n)));
            bill.updateStockVirtual(db, name, code, unit,
                                    TqbNumber::rounded(quantity + opening - stock, decimals),
                                    inPrice);
            sql = QStringLiteral(
                      " update Product set productCode='%1',unit='%2',curStock=%3,inPrice=%4,"
                      "outPrice=%5,remark='%6',isDelete=%7 where productName='%8';")
                      .arg(CSqlText::Esc(code), CSqlText::Esc(unit), F6(quantity), F6(inPrice),
                           F6(outPrice), CSqlText::Esc(remark), isDelete, n);
        } else {
            bill.updateStockLastPrice(db, name, inPrice);
            sql = QStringLiteral(
                      " update Product set productCode='%1',unit='%2',curStock=%3,"
                      "inPrice=%4,remark='%5',isDelete=%6 where productName='%7';")
                      .arg(CSqlText::Esc(code), CSqlText::Esc(unit), roundedStock, F6(inPrice),
                           CSqlText::Esc(remark), isDelete, n);
        }
        if (db.execDML(sql) == 0) {
            // Every entry row passes here: rows that already carry the barcode and unit are
            // left alone, or each sale would rewrite the product's whole history.
            RestateCodeAndUnit(db, "IncomeDetail", "productName", "productCode", "unit", name, code,
                               unit);
            RestateCodeAndUnit(db, "PayoutDetail", "productName", "productCode", "unit", name, code,
                               unit);
            RestateCodeAndUnit(db, "Stocks", "ProductName", "ProductCode", "UnitName", name, code,
                               unit);
        }
        whole.release();
        return 0;
    } catch (const CppSQLite3Exception&) {
        Log(QStringLiteral("更新商品信息失败 \r\n\r\n"));
        return -1;
    }
}

int CProductBLL::UpdateProductInfo(CppSQLite3DB& db, int id, QString record, QString& errText) {
    CSysBLL sys;
    QStringList fields;
    if (sys.splitString(record, '~', fields) != 6) {
        Log(record + QStringLiteral("商品项目错误"));
        return -1;
    }
    QString code = fields[0];
    QString name = fields[1];
    QString unit = fields[2];
    QString unused;
    Clean(name, code, unit, unused);
    // A figure that is not a number is refused, never stored as some other amount.
    double stock = 0, inPrice = 0, outPrice = 0;
    if (!Amount(fields[3], stock) || !Amount(fields[4], inPrice) || !Amount(fields[5], outPrice)) {
        errText = QStringLiteral("库存或价格不是有效的数字");
        Log(record + QStringLiteral("商品项目错误"));
        return -1;
    }
    if (name.isEmpty()) {
        errText = QStringLiteral("商品名称不能为空");
        return -1;
    }
    if (CSysBLL::IsExisted(
            db,
            QStringLiteral("select count(*)  from Product where productName = '%1' and id <> %2;")
                .arg(CSqlText::Esc(name), QString::number(id))))
        return 2;
    const int decimals = CountDecimals(db);
    stock = TqbNumber::rounded(stock, decimals);

    // The opening row, the renamed detail and ledger rows and the product row change as one:
    // a refused step leaves every row under the old name.
    CSavepoint whole(db);
    CppSQLite3Query old = db.execQuery(
        QStringLiteral("select productName,curStock from Product where id=%1 ;").arg(id));
    // A product deleted meanwhile: renaming "nothing" would rewrite the rows of products
    // whose name happens to be empty.
    if (old.eof()) {
        Log(record + QStringLiteral("商品不存在"));
        return -1;
    }
    const QString oldName = old.fieldValue(QStringLiteral("productName"));
    const double oldStock = Number(old.fieldValue(QStringLiteral("curStock")));
    old.finalize();
    const double opening = Number(db.execScalarStr(
        QStringLiteral("select LastCount from Stocks where productName = '%1' and BillType='%2' ;")
            .arg(CSqlText::Esc(oldName), kOpening)));

    CSaleBill bill;
    const int result = bill.updateStockVirtual(
        db, oldName, code, unit, TqbNumber::rounded(opening + stock - oldStock, decimals), 0);

    const QString searchCode = SearchCode(name);
    db.execDML(QStringLiteral("update IncomeDetail set productName='%1',productCode='%2',unit='%3' "
                              "where productName='%4';")
                   .arg(CSqlText::Esc(name), CSqlText::Esc(code), CSqlText::Esc(unit),
                        CSqlText::Esc(oldName)));
    db.execDML(
        QStringLiteral("update PayoutDetail set productName='%1',productCode='%2' ,unit='%3' "
                       "where productName='%4';")
            .arg(CSqlText::Esc(name), CSqlText::Esc(code), CSqlText::Esc(unit),
                 CSqlText::Esc(oldName)));
    // The ledger rows carry the name's search code, which follows the new name.
    db.execDML(QStringLiteral("update Stocks set ProductName='%1',productCode='%2' ,UnitName='%3',"
                              "SearchCode='%4' where productName='%5';")
                   .arg(CSqlText::Esc(name), CSqlText::Esc(code), CSqlText::Esc(unit),
                        CSqlText::Esc(searchCode), CSqlText::Esc(oldName)));
    db.execDML(QStringLiteral("update Product set productCode = '%1' , productName = '%2' , unit = "
                              "'%3' , searchCode = '%4' , curStock = %5 , inPrice = %6 , outPrice "
                              "= %7 where id = %8;")
                   .arg(CSqlText::Esc(code), CSqlText::Esc(name), CSqlText::Esc(unit),
                        CSqlText::Esc(searchCode), F6(stock), F6(inPrice), F6(outPrice),
                        QString::number(id)));
    whole.release();
    return result;
}

int CProductBLL::DeleteProduct(CppSQLite3DB& db, int id, QString name, int flag) {
    CSysBLL::GetSafeString(name);
    QString sql;
    if (flag == 1)
        sql = QStringLiteral(
                  "update Product set isDelete = 1,curStock = 0.00 where productName = '%1' and "
                  "id = %2;")
                  .arg(CSqlText::Esc(name), QString::number(id));
    else if (flag == 0)
        sql = QStringLiteral("Delete from Product where productName = '%1' and id = %2")
                  .arg(CSqlText::Esc(name), QString::number(id));
    else
        return -1;  // only "keep as deleted" and "remove" exist
    try {
        // The product and its ledger go together: a product gone with its opening count
        // unchanged would leave the ledger holding stock that no longer exists.
        CSavepoint whole(db);
        const double stock = Number(db.execScalarStr(
            QStringLiteral("select curStock  from Product where productName = '%1' and id = %2")
                .arg(CSqlText::Esc(name), QString::number(id))));
        const int status = db.execDML(sql);
        // The ledger follows only a product that was really deleted: a stale id and name
        // must not move another product's opening count.
        if (status == 0 && db.changes() > 0 && doControlStockBll(db, stock, name, flag) != 0)
            return -1;
        whole.release();
        return status;
    } catch (const CppSQLite3Exception&) {
        // The page leaves its list unchanged on any result but 0.
        return -1;
    }
}

int CProductBLL::doControlStockBll(CppSQLite3DB& db, double stock, QString name, int flag) {
    CSysBLL::GetSafeString(name);
    try {
        QString sql;
        if (flag == 0) {
            sql = QStringLiteral("delete from Stocks where ProductName = '%1'")
                      .arg(CSqlText::Esc(name));
        } else if (flag == 1) {
            // The opening row absorbs the stock that leaves with the product.
            const double opening =
                TqbNumber::rounded(OpeningCount(db, name) - stock, CountDecimals(db));
            if (opening != 0)
                sql = QStringLiteral(
                          "update Stocks set LastCount = %1 where ProductName = '%2' and SortID = "
                          "1;")
                          .arg(F6(opening), CSqlText::Esc(name));
            else
                sql = QStringLiteral(
                          "update Stocks set LastCount = %1,LastPrice = 0 where ProductName = '%2' "
                          "and SortID = 1;")
                          .arg(F6(opening), CSqlText::Esc(name));
        } else {
            return -1;
        }
        return db.execDML(sql);
    } catch (const CppSQLite3Exception&) {
        // Reported to the deleting page only through the result.
        return -1;
    }
}

int CProductBLL::updateProductStock(CppSQLite3DB& db, QString name, double delta) {
    CSysBLL::GetSafeString(name);
    const double stock = Number(
        db.execScalarStr(QStringLiteral(" select curStock from Product where  productName='%1';")
                             .arg(CSqlText::Esc(name))));
    db.execDML(
        QStringLiteral(" update Product set curStock=%1 where  productName='%2';")
            .arg(F6(TqbNumber::rounded(stock + delta, CountDecimals(db))), CSqlText::Esc(name)));
    return 0;
}

int CProductBLL::addUnit(CppSQLite3DB& db, QString unitName) {
    CSysBLL::GetSafeString(unitName);
    if (Counts(db, QStringLiteral(" SELECT COUNT(*) FROM Unit WHERE unitName='%1';")
                       .arg(CSqlText::Esc(unitName))))
        return 2;
    db.execDML(QStringLiteral(" insert into Unit(unitName,searchCode,createDate) "
                              "values('%1','%2',dateTime('now','localtime'));")
                   .arg(CSqlText::Esc(unitName), CSqlText::Esc(SearchCode(unitName))));
    return 0;
}

int CProductBLL::CountDecimals(CppSQLite3DB& db) {
    constexpr int kDefault = 6;
    try {
        const QString text = db.execScalarStr(QStringLiteral(
            "select SettingVal from SysSetting where SettingType='CountDecimalDot';"));
        bool ok = false;
        const int places = text.trimmed().toInt(&ok);
        return ok && places >= 0 && places <= kDefault ? places : kDefault;
    } catch (const CppSQLite3Exception&) {
        // A book without its settings keeps quantities as exactly as they are written.
        return kDefault;
    }
}
