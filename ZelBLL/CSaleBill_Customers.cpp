/*
 * Keeps the project and customer lists and removes sales (Income) and purchase (Payout) entries in
 * SQLite through CSaleBill. Names pass through CSysBLL::GetSafeString and CSqlText::Esc before
 * they enter SQL text. The existence tests that decide a write go through counts, so a query error
 * propagates instead of reading as zero. Projects and customers still named by an entry are marked
 * deleted rather than removed, and adding one that is marked deleted revives it. Renaming a
 * customer carries the new name into Income, Payout and Stocks inside one savepoint.
 */
#include "CSaleBill.h"

#include "CProductBLL.h"
#include "CSavepoint.h"
#include "CSqlText.h"
#include "CSysBLL.h"
#include "CZazizIva.h"

namespace {

// Builds the search code for a project or customer name with CSysBLL::GetFirstPY, working on a
// local copy of the name; inserts and the customer rename store it next to the name.
QString searchCodeOf(const QString& name) {
    CSysBLL sys;
    QString text = name;
    QString code;
    sys.GetFirstPY(text, code);
    return code;
}

// Existence tests whose failure must not read as "not there": a used project or customer
// taken for unused would be removed while entries still name it.
bool counts(CppSQLite3DB& db, const QString& sql) { return db.execScalar(sql) > 0; }

}  // namespace

// ---- entry deletion

int CSaleBill::deleteIncome(CppSQLite3DB& db, int id) {
    // The entry, its stock changes and its detail rows are removed under one savepoint. release is
    // reached only if deleteEntry returned without throwing, so this method either returns 0 or
    // leaves by an exception.
    CSavepoint whole(db);
    deleteEntry(db, true, id);
    whole.release();
    return 0;
}

// Same path as deleteIncome with the direction flag set to the Payout side.
int CSaleBill::deletePayout(CppSQLite3DB& db, int id) {
    CSavepoint whole(db);
    deleteEntry(db, false, id);
    whole.release();
    return 0;
}

// Order matters here: the entry row goes first, then undoEntryRows reads the detail rows, then the
// details are deleted. If the details were deleted before undoEntryRows ran, the entry's stock
// changes could not be reversed.
void CSaleBill::deleteEntry(CppSQLite3DB& db, bool income, int id) {
    const QString n = CSqlText::Int(id);
    db.execDML(CSqlText::Format(income ? QStringLiteral(" delete from Income where id=%d ;")
                                       : QStringLiteral(" delete from Payout where id=%d ;"),
                                {n}));
    undoEntryRows(db, income, id);
    db.execDML(
        CSqlText::Format(income ? QStringLiteral(" delete from IncomeDetail where incomeId=%d ;")
                                : QStringLiteral(" delete from PayoutDetail where payoutId=%d ;"),
                         {n}));
}

// Reverses one entry's stock effect from its detail rows. For each row, the product stock is
// changed by the row's quantity, and DeleteStockIn removes that row's stock record, keyed by the
// detail id and a bill type chosen by the entry's direction.
void CSaleBill::undoEntryRows(CppSQLite3DB& db, bool income, int entryId) {
    struct Row {
        int id;
        QString name;
        double quantity;
    };
    // Read first, write after: the rows are not walked while the tables around them change.
    std::vector<Row> rows;
    {
        CppSQLite3Query q = db.execQuery(CSqlText::Format(
            income ? QStringLiteral("select * from IncomeDetail where incomeId=%d ;")
                   : QStringLiteral("select * from PayoutDetail where payoutId=%d ;"),
            {CSqlText::Int(entryId)}));
        for (; !q.eof(); q.nextRow())
            rows.push_back({q.getIntField(QStringLiteral("id")),
                            q.fieldValue(QStringLiteral("productName")),
                            q.getFloatField(QStringLiteral("quantity"))});
    }
    const QString billType = income ? QStringLiteral("出货") : QStringLiteral("进货");
    for (const Row& row : rows) {
        // Example: undoing an income detail of quantity 3 adds 3 back to that product's stock,
        // while undoing a payout detail of 3 subtracts 3.
        CProductBLL product;
        // A sale gives its quantity back; a purchase takes its quantity out again.
        product.updateProductStock(db, row.name, income ? row.quantity : -row.quantity);
        DeleteStockIn(db, row.id, billType);
    }
}

// ---- projects

int CSaleBill::DelProject(CppSQLite3DB& db, QString name, int type) {
    // type 1 checks Income and any other type checks Payout. If any entry names the project, it is
    // soft-deleted with IsDelete = '1' so those entries still find it; otherwise the row is
    // removed. Returns 0, or -1 on a SQLite error.
    CSysBLL::GetSafeString(name);
    const QString esc = CSqlText::Esc(name);
    try {
        const bool used = counts(
            db, CSqlText::Format(
                    type == 1 ? QStringLiteral(" SELECT COUNT(*) FROM Income WHERE project ='%s';")
                              : QStringLiteral(" SELECT COUNT(*) FROM Payout WHERE project ='%s';"),
                    {esc}));
        db.execDML(CSqlText::Format(
            used ? QStringLiteral("update Project  set  IsDelete = '1' where projectName ='%s' and "
                                  "projectType = %d;")
                 : QStringLiteral(
                       "Delete from Project where projectName ='%s' and projectType = %d;"),
            {esc, CSqlText::Int(type)}));
        return 0;
    } catch (const CppSQLite3Exception&) {
        return -1;
    }
}

// Returns addProjectRow's code: 0 when the project was added or revived, 2 when it was already
// active, or -1 when SQLite throws.
int CSaleBill::addProject(CppSQLite3DB& db, QString name, int type) {
    CSysBLL::GetSafeString(name);
    try {
        return addProjectRow(db, name, type);
    } catch (const CppSQLite3Exception&) {
        return -1;
    }
}

// Checks for an active row, then a deleted one, then inserts. An active name and type pair returns
// 2 and changes nothing. A deleted one is revived with IsDelete = '0' and returns 0. Otherwise a
// row with a search code and local creation time is inserted and 0 is returned. Exceptions are
// left to the caller, so addEntry's savepoint is not released.
int CSaleBill::addProjectRow(CppSQLite3DB& db, const QString& name, int type) {
    const QString esc = CSqlText::Esc(name);
    const QString t = CSqlText::Int(type);
    if (counts(db, CSqlText::Format(QStringLiteral(" SELECT COUNT(*) FROM Project WHERE "
                                                   "projectName='%s' AND projectType=%d and "
                                                   "IsDelete = '0';"),
                                    {esc, t})))
        return 2;
    if (counts(db, CSqlText::Format(QStringLiteral(" SELECT COUNT(*) FROM Project WHERE "
                                                   "projectName='%s' AND projectType=%d and "
                                                   "IsDelete = '1';"),
                                    {esc, t}))) {
        db.execDML(CSqlText::Format(QStringLiteral("update Project set IsDelete = '0' where "
                                                   "projectName='%s' and projectType=%d;"),
                                    {esc, t}));
        return 0;
    }
    db.execDML(CSqlText::Format(
        QStringLiteral(" insert into Project(projectName,projectType,searchCode,createDate,"
                       "IsDelete) values('%s',%d,'%s',dateTime('now','localtime'),'0');"),
        {esc, t, CSqlText::Esc(searchCodeOf(name))}));
    return 0;
}

// Counts rows whatever their IsDelete value, so a soft-deleted project still reads as existing.
// Returns -1 on a SQLite error.
int CSaleBill::projectIsExisted(CppSQLite3DB& db, QString name, int type) {
    CSysBLL::GetSafeString(name);
    try {
        return db.execScalar(CSqlText::Format(
            QStringLiteral(
                " SELECT COUNT(*) FROM Project WHERE projectName='%s' AND projectType=%d;"),
            {CSqlText::Esc(name), CSqlText::Int(type)}));
    } catch (const CppSQLite3Exception&) {
        return -1;
    }
}

// ---- customers

int CSaleBill::addCustomer(CppSQLite3DB& db, QString name, int mode, QString custPerson,
                           QString telephone, QString mobilephone, QString address, QString fax,
                           QString email, QString qq, QString remark, QString field1,
                           QString field2, QString field3, QString field4) {
    // Stored as the entries store it, so "A,B商店" stays one customer whichever way it came.
    CSysBLL::GetSafeString(name);
    // The twelve detail strings are handed over in the order addCustomerRow indexes them. A
    // failure is logged with the mode and reported as -1.
    try {
        return addCustomerRow(db, name, mode,
                              {custPerson, telephone, mobilephone, address, fax, email, qq, remark,
                               field1, field2, field3, field4});
    } catch (const CppSQLite3Exception&) {
        CZazizIva::WriteLog(QStringLiteral("addCustomer(): %1 失败\r\n\r\n").arg(mode),
                            CZazizIva::enLogLevel1, true);
        return -1;
    }
}

// Return codes: 2 when an active customer of that name exists and mode is not 2; 1 when mode 2
// overwrote that active customer; 0 when a deleted customer was revived or a new one inserted; -1
// when execDML returns nonzero. Mode 0 revives without touching the stored details, and any other
// mode writes all of them.
int CSaleBill::addCustomerRow(CppSQLite3DB& db, const QString& name, int mode,
                              const QStringList& details) {
    // contact, telephone, mobile, address, fax, e-mail, messaging number, remark, spare 1..4
    QStringList d;
    // details.value(i) yields an empty string past the end, so a short or empty list, such as the
    // one addEntry passes, becomes twelve empty fields.
    for (int i = 0; i < 12; ++i) d << CSqlText::Esc(details.value(i));
    const QString esc = CSqlText::Esc(name);

    bool updating = false;
    if (counts(db, CSqlText::Format(QStringLiteral(" SELECT COUNT(*) FROM Customer WHERE "
                                                   "customerName='%s' and isDelete = 0;"),
                                    {esc}))) {
        if (mode != 2) return 2;
        updating = true;
    }
    QString sql;
    // updating sends an active customer under mode 2 straight into the update branch without a
    // second count.
    if (updating ||
        counts(db, CSqlText::Format(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE "
                                                   "customerName='%s' and isDelete = 1;"),
                                    {esc}))) {
        // Mode 0 only clears isDelete, which leaves an active customer unchanged. Other modes map
        // the list by index, and the SQL order differs from the list order: d[4] goes to FAX, d[6]
        // to QQ, d[5] to Email, d[3] to address and d[7] to remark.
        if (mode == 0)
            sql = CSqlText::Format(
                QStringLiteral("update Customer set isDelete = 0 where customerName = '%s'"),
                {esc});
        else
            sql = CSqlText::Format(
                QStringLiteral("update Customer set isDelete = 0,custPerson = '%s',telephone = "
                               "'%s', mobilephone = '%s', FAX = '%s', QQ = '%s', Email = '%s', "
                               "Filed1 = '%s',Filed2 = '%s',Filed3 = '%s',Filed4 = '%s', address "
                               "= '%s',remark = '%s' where customerName = '%s';"),
                {d[0], d[1], d[2], d[4], d[6], d[5], d[8], d[9], d[10], d[11], d[3], d[7], esc});
    } else {
        // The insert uses the same index mapping as the update, plus a search code built from the
        // cleaned name.
        sql = CSqlText::Format(
            QStringLiteral(" insert into Customer(customerName,custPerson,searchCode,telephone,"
                           "mobilephone,FAX,QQ,Email, Filed1,Filed2,Filed3,Filed4,address,"
                           "createDate,remark) values('%s','%s','%s','%s','%s','%s','%s','%s', "
                           "'%s','%s','%s','%s','%s',dateTime('now','localtime'),'%s' );"),
            {esc, d[0], CSqlText::Esc(searchCodeOf(name)), d[1], d[2], d[4], d[6], d[5], d[8], d[9],
             d[10], d[11], d[3], d[7]});
    }
    if (db.execDML(sql) != 0) return -1;
    return updating ? 1 : 0;
}

// Returns the execDML status of a soft delete (isDelete = '1') when any Income or Payout row names
// the customer, or of a hard delete otherwise. Returns -1 on a SQLite error.
int CSaleBill::deleteCustomerByID(CppSQLite3DB& db, int id, QString name) {
    CSysBLL::GetSafeString(name);
    const QString n = CSqlText::Int(id);
    try {
        // Whether entries name the customer is asked of the stored name, so a stale name from
        // the page cannot get a used customer removed.
        const QString stored = db.execScalarStr(CSqlText::Format(
            QStringLiteral("select customerName from Customer where id = %d;"), {n}));
        // When no customer has that id, the stored name is empty and the name passed in is used
        // for the usage test instead.
        const QString esc = CSqlText::Esc(stored.isEmpty() ? name : stored);
        const bool used =
            counts(db, CSqlText::Format(
                           QStringLiteral("select count(*) from Income where customer = '%s';"),
                           {esc})) ||
            counts(db, CSqlText::Format(
                           QStringLiteral("select count(*) from Payout where customer = '%s';"),
                           {esc}));
        return db.execDML(CSqlText::Format(
            used ? QStringLiteral("update Customer set isDelete = '1' where id = %d;")
                 : QStringLiteral("delete from Customer where id = %d"),
            {n}));
    } catch (const CppSQLite3Exception&) {
        return -1;
    }
}

// Returns 1 as soon as Income or Payout names the customer (Income is asked first), 0 when neither
// does, and -1 when a query fails.
int CSaleBill::IsCustomerUsed(CppSQLite3DB& db, QString name) {
    CSysBLL::GetSafeString(name);
    const QString esc = CSqlText::Esc(name);
    try {
        for (const QString& sql :
             {QStringLiteral("select count(*) from Income where customer = '%s';"),
              QStringLiteral("select count(*) from Payout where customer = '%s';")})
            if (counts(db, CSqlText::Format(sql, {esc}))) return 1;
        return 0;
    } catch (const CppSQLite3Exception& e) {
        // Unknown is not "unused": the page would remove a customer that entries name.
        CZazizIva::WriteLog(QStringLiteral("IsCustomerUsed  \r\n%1").arg(e.errorMessage()),
                            CZazizIva::enLogLevel1, true);
        return -1;
    }
}

// text must split on '~' into exactly six fields, e.g. "Acme~Li~555~139~x~vip". Field 0 becomes
// the name, 1 the contact, 2 the telephone, 3 the mobile and 5 the remark. Returns 2 when another
// id already holds the new name, the update status otherwise, and -1 on bad input or an error.
int CSaleBill::UpdateCustomer(CppSQLite3DB& db, QString text, int id) {
    QStringList f;
    CSysBLL sys;
    sys.splitString(text, '~', f);
    if (f.size() != 6) {
        CZazizIva::WriteLog(text + QStringLiteral("客户资料更新错误"), CZazizIva::enLogLevel1,
                            true);
        return -1;
    }
    CSysBLL::GetSafeString(f[0]);
    // A name that is empty after GetSafeString is rejected before any query runs.
    if (f[0].isEmpty()) return -1;
    const QString n = CSqlText::Int(id);
    const QString newName = CSqlText::Esc(f[0]);
    try {
        if (counts(db, CSqlText::Format(QStringLiteral(" SELECT COUNT(*) FROM Customer WHERE "
                                                       "customerName='%s' and id <> %d;"),
                                        {newName, n})))
            return 2;
        // The savepoint opens after the duplicate test and covers the update and its cascade. The
        // old name is read before the update overwrites it, since the cascade matches entries by
        // that old name.
        CSavepoint whole(db);
        const QString oldName = db.execScalarStr(CSqlText::Format(
            QStringLiteral("select customerName from Customer WHERE id = %d;"), {n}));
        const QString code = CSqlText::Esc(searchCodeOf(f[0]));
        const int status = db.execDML(CSqlText::Format(
            QStringLiteral(
                "update Customer set customerName = '%s',custPerson = '%s',searchCode = "
                "'%s', telephone = '%s',mobilephone = '%s',remark = '%s' where id = %d;"),
            {newName, CSqlText::Esc(f[1]), code, CSqlText::Esc(f[2]), CSqlText::Esc(f[3]),
             CSqlText::Esc(f[5]), n}));
        // Without a customer of that id there is no old name: renaming "" would hand the new
        // name to every entry that has no customer.
        if (status == 0 && !oldName.isEmpty() && oldName != f[0]) {
            const QString oldEsc = CSqlText::Esc(oldName);
            db.execDML(CSqlText::Format(
                QStringLiteral("update Income set customer = '%s' where customer = '%s';"),
                {newName, oldEsc}));
            db.execDML(CSqlText::Format(
                QStringLiteral("update Payout set customer = '%s' where customer = '%s';"),
                {newName, oldEsc}));
            // The stock rows name the customer too; the per-product details by customer keep
            // their history only when these follow.
            db.execDML(CSqlText::Format(
                QStringLiteral("update Stocks set CompanyName = '%s', CompanySearchCode = '%s' "
                               "where CompanyName = '%s';"),
                {newName, code, oldEsc}));
        }
        // Reached only if every statement returned without throwing. The update status is returned
        // whether or not the name changed.
        whole.release();
        return status;
    } catch (const std::exception&) {
        return -1;
    }
}

// Counts deleted customers too, like projectIsExisted; returns -1 on a SQLite error.
int CSaleBill::CustomerIsExisted(CppSQLite3DB& db, QString name) {
    CSysBLL::GetSafeString(name);
    try {
        return db.execScalar(CSqlText::Format(
            QStringLiteral(" SELECT COUNT(*) FROM Customer WHERE customerName='%s';"),
            {CSqlText::Esc(name)}));
    } catch (const CppSQLite3Exception&) {
        return -1;
    }
}
