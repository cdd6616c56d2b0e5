#include "CProductBLL.h"

#include "CSqlText.h"
#include "CSysBLL.h"
#include "TqbNumber.h"

namespace {

const QString kOpening = QStringLiteral("期初");

QSet<QString> Names(CppSQLite3DB& db, const QString& sql) {
    QSet<QString> names;
    for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow())
        names.insert(q.getStringField(0));
    return names;
}

QString SearchCode(const QString& text) {
    QString code;
    CSysBLL().GetFirstPY(text, code);
    return code;
}

}  // namespace

CProductImport::CProductImport(CppSQLite3DB& db)
    : m_db(db),
      m_nDecimals(CProductBLL::CountDecimals(db)),
      // The tests addProduct makes on every row, answered once for the whole file.
      m_active(Names(db, QStringLiteral("select productName from Product where isDelete=0;"))),
      m_deleted(Names(db, QStringLiteral("select productName from Product where isDelete=1;"))),
      m_units(Names(db, QStringLiteral("select unitName from Unit;"))),
      // The figures are bound as the texts addProduct writes into its statements, so the
      // columns' numeric affinity stores the same values.
      m_addProduct(db.compileStatement(QStringLiteral(
          " insert into "
          "Product(productName,productCode,unit,searchCode,curStock,inPrice,outPrice,isDelete,"
          "createDate,remark) values(?,?,?,?,?,?,?,0,dateTime('now','localtime'),?);"))),
      m_addOpening(db.compileStatement(QStringLiteral(
          " insert into Stocks( BillType, BillDate,ProductName, ProductCode,SearchCode,UnitName, "
          "LastCount, LastPrice, LastAmount, IsSystem, IsVirtual, IsCale, CreateDate, "
          "LastUpdateDate,SortID) values(?,?,?,?,?,?,?,?,?,1,0,1,?,?,1)"))),
      m_addUnit(
          db.compileStatement(QStringLiteral(" insert into Unit(unitName,searchCode,createDate) "
                                             "values(?,?,dateTime('now','localtime'));"))) {}

CProductImport::~CProductImport() = default;

int CProductImport::Add(QString name, QString code, double quantity, double inPrice,
                        double outPrice, QString unit, QString remark) {
    CSysBLL::GetSafeString(name);
    CSysBLL::GetSafeString(code);
    CSysBLL::GetSafeString(unit);
    CSysBLL::GetSafeString(remark);
    // A product the book knows (or a name twice in the file) takes the general path: the
    // update of an active product and the revival of a deleted one are rare in an import and
    // touch its ledger.
    if (m_active.contains(name) || m_deleted.contains(name)) {
        const int result = CProductBLL().addProduct(m_db, name, code, quantity, inPrice, outPrice,
                                                    unit, remark, 3, quantity, 1);
        m_deleted.remove(name);
        m_active.insert(name);
        return result;
    }
    if (!unit.isEmpty() && !m_units.contains(unit)) {
        m_addUnit.bind(1, unit);
        m_addUnit.bind(2, SearchCode(unit));
        m_addUnit.execDML();
        m_units.insert(unit);
    }
    // The stated stock is both the product's stock and its opening count.
    const double stock = TqbNumber::rounded(quantity, m_nDecimals);
    const QString searchCode = SearchCode(name);
    m_addProduct.bind(1, name);
    m_addProduct.bind(2, code);
    m_addProduct.bind(3, unit);
    m_addProduct.bind(4, searchCode);
    m_addProduct.bind(5, TqbNumber::fixed(stock, 6));
    m_addProduct.bind(6, TqbNumber::fixed(inPrice, 6));
    m_addProduct.bind(7, TqbNumber::fixed(outPrice, 6));
    m_addProduct.bind(8, remark);
    m_addProduct.execDML();
    CSysBLL sys;
    const QString start = sys.GetSysStartDate();
    m_addOpening.bind(1, kOpening);
    m_addOpening.bind(2, start);
    m_addOpening.bind(3, name);
    m_addOpening.bind(4, code);
    m_addOpening.bind(5, searchCode);
    m_addOpening.bind(6, unit);
    m_addOpening.bind(7, CSqlText::Fixed(stock, 6));
    m_addOpening.bind(8, CSqlText::Fixed(inPrice, 6));
    m_addOpening.bind(9, CSqlText::Fixed(stock * inPrice, 6));
    m_addOpening.bind(10, start);
    m_addOpening.bind(11, sys.GetTimeNowLong());
    m_addOpening.execDML();
    m_active.insert(name);
    return 0;
}
