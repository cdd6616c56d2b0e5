/*
 * Reads and writes the Func table of function records: lists filtered by account mode, use flag,
 * type and keyword, lookups by name or code, the apply and use flags, a use counter with its hot
 * flag, and the saving of a whole record. A record is a string list in kFuncColumns order.
 * WriteFunc checks with a count query whether the key exists, then either updates every column
 * except the stored code and the in-use flag, or inserts all columns. SQLite errors are caught,
 * logged and returned as 0 or -1.
 */
#include "CSysBLL.h"

#include "CBoundSql.h"
#include "CSqlText.h"
#include "CZazizIva.h"

namespace {

// All log lines of this file go through here, so they share one level and form.
void Log(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// The columns of a function record, by their index in the record.
const char* const kFuncColumns[] = {
    "FuncCode",   "FuncName",    "FuncType",     "Desc",        "SmallIcon",  "BigIcon",
    "FuncStyle",  "FuncURL",     "Width",        "Height",      "ResCode",    "IsNormal",
    "IsNetStore", "IsApply",     "IsUse",        "OrderNo",     "Price",      "ReleaseDate",
    "StartDate",  "ExpireDate",  "LimitVersion", "IsRecommend", "TotalUsers", "TotalComments",
    "Rating",     "Version",     "Remark",       "Store_Id",    "ShelfId",    "ProductType",
    "ProductId",  "ProductCode", "OrderUrl",     "StoreUrl",    "PriceLabel"};
// Counts the column names, 35 here; a record must hold at least this many strings, and the
// placeholder numbers below are derived from it.
constexpr int kRecordSize = int(std::size(kFuncColumns));
// Positions in kFuncColumns; each must stay equal to the index of FuncCode, FuncName, IsUse and
// ReleaseDate there, or the wrong values are skipped and bound.
constexpr int kCode = 0, kName = 1, kIsUse = 14, kRelease = 17;

// The stored code and the in-use flag belong to the user's installation: a record never
// changes them.
QString UpdateSql(const QString& condition) {
    QStringList sets;
    // The SET placeholders are numbered 1 to 33 in column order, with the two skipped columns left
    // out, so the condition's placeholders become 34 and 35.
    for (int i = 0; i < kRecordSize; ++i) {
        // Must skip exactly the indices BindSet skips, or every later value lands on the wrong
        // column.
        if (i == kCode || i == kIsUse) continue;
        sets << QStringLiteral("%1 = ?").arg(QString::fromUtf8(kFuncColumns[i]));
    }
    return QStringLiteral(" UPDATE Func SET ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE ") + condition;
}

QString InsertSql() {
    QStringList columns, marks;
    // Every column, the stored code and in-use flag included, takes a placeholder, so an insert
    // binds 35 values.
    for (int i = 0; i < kRecordSize; ++i) {
        columns << QString::fromUtf8(kFuncColumns[i]);
        marks << QStringLiteral("?");
    }
    return QStringLiteral(" INSERT INTO Func (") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(")VALUES(") + marks.join(QStringLiteral(",")) + QStringLiteral(");");
}

void BindSet(CppSQLite3Statement& stmt, const QStringList& record) {
    // SQLite parameters count from 1; position advances only for bound columns, giving 1 to 33.
    int position = 1;
    for (int i = 0; i < kRecordSize; ++i) {
        if (i == kCode || i == kIsUse) continue;
        stmt.bind(position++, record[i]);
    }
}

// Writes the record: updates the function when existsSql finds it, else inserts it.
int WriteFunc(CppSQLite3DB& db, const QStringList& record, const QString& existsSql, int keyIndex,
              bool byRelease, const char* logHead) {
    // A short record is logged and refused with 0 before the database is touched; items past the
    // 35th are ignored.
    if (record.size() < kRecordSize) {
        Log(QStringLiteral("%1 Err%2;\r\n")
                .arg(QString::fromUtf8(logHead), QStringLiteral("功能记录只有%1项，需要%2项")
                                                     .arg(record.size())
                                                     .arg(kRecordSize)));
        return 0;
    }
    QString sql;
    try {
        CppSQLite3Statement stmt;
        // The count of rows with the key (code or name) decides between update and insert; a
        // failing count query is caught below like a failing write.
        if (CBoundSql::Scalar(db, existsSql, {record[keyIndex]}) > 0) {
            // By name, a row is only overwritten when its ReleaseDate is older than the record's;
            // an equal or newer stored row stays unchanged, and no insert follows since the name
            // exists.
            sql = UpdateSql(byRelease ? QStringLiteral("FuncName=? AND ReleaseDate < ?")
                                      : QStringLiteral("FuncCode =? "));
            stmt = db.compileStatement(sql);
            BindSet(stmt, record);
            // kRecordSize - 1 is 34, the first placeholder after the 33 SET ones; the release date
            // takes 35.
            stmt.bind(kRecordSize - 1, record[keyIndex]);
            if (byRelease) stmt.bind(kRecordSize, record[kRelease]);
        } else {
            sql = InsertSql();
            stmt = db.compileStatement(sql);
            for (int i = 0; i < kRecordSize; ++i) stmt.bind(i + 1, record[i]);
        }
        // Any non-negative status counts as success, so an update that changed no row, such as an
        // up-to-date release, still returns 1.
        const int status = stmt.execDML();
        stmt.finalize();
        return status > -1 ? 1 : 0;
    } catch (const CppSQLite3Exception& e) {
        // The SQL text is logged after the message; it is empty when the existence query failed
        // before a statement was built.
        Log(QStringLiteral("%1 Err%2;\r\n%3")
                .arg(QString::fromUtf8(logHead), e.errorMessage(), sql));
        return 0;
    }
}

int SetFlag(CppSQLite3DB& db, const QString& funcCode, int flag, const char* column,
            const char* logHead) {
    try {
        // A code with no row returns -1 without writing.
        if (CBoundSql::Query(db, QStringLiteral("select FuncCode from Func where FuncCode = ?"),
                             {funcCode})
                .eof())
            return -1;
        // The column name is pasted into the SQL, so only the fixed names passed by UpdateAppApply
        // and UpdateAppUse go here; flag and code are bound.
        return CBoundSql::Exec(db,
                               QStringLiteral("update Func set %1 = ? where FuncCode = ?")
                                   .arg(QString::fromUtf8(column)),
                               {flag, funcCode});
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("%1 Err:%2").arg(QString::fromUtf8(logHead), e.errorMessage()));
        return -1;
    }
}

}  // namespace

CppSQLite3Query CSysBLL::GetFuncList(CppSQLite3DB& db, QString funcType, QString keyword,
                                     bool all) {
    const QString mode =
        GetSysSettingForCString(db, QStringLiteral("AccountMode"), QStringLiteral("1"));
    // Functions marked for the other account mode are hidden; 2 is shown in both.
    QString condition = mode == QStringLiteral("1") ? QStringLiteral(" IsNormal != '0' ")
                                                    : QStringLiteral(" IsNormal != '1' ");
    // Without all, only in-use functions are listed and funcType is matched as given; with all,
    // type 4 becomes the IsApply filter and is cleared so that it is not matched against FuncType.
    if (!all) {
        condition += QStringLiteral("AND IsUse='1' ");
    } else if (funcType == QStringLiteral("4")) {
        condition += QStringLiteral(" AND IsApply = '1' ");
        funcType.clear();
    }
    // The keyword is matched anywhere in the name or the description, and is bound once for each
    // of the two.
    const QString byKeyword = QStringLiteral(
        "(FuncName like '%' || ? || '%' escape '\\' OR Desc like '%' || ? "
        "|| '%' escape '\\')");
    const QString order = QStringLiteral(" ORDER BY FuncType, OrderNo");
    // Each combination of empty and given type and keyword builds its own statement; the bare
    // listing has no parameter and runs directly.
    if (funcType.isEmpty() && keyword.isEmpty())
        return db.execQuery(QStringLiteral("SELECT * FROM  Func WHERE ") + condition + order);
    if (funcType.isEmpty())
        return CBoundSql::Query(db,
                                QStringLiteral("SELECT * FROM  Func WHERE ") + byKeyword +
                                    QStringLiteral(" AND ") + condition + order,
                                {CSqlText::LikeLiteral(keyword), CSqlText::LikeLiteral(keyword)});
    if (keyword.isEmpty())
        return CBoundSql::Query(
            db, QStringLiteral("SELECT * FROM  Func WHERE (FuncType = ?) AND ") + condition + order,
            {funcType});
    return CBoundSql::Query(
        db,
        QStringLiteral("SELECT * FROM  Func WHERE (FuncType = ? AND ") + byKeyword +
            QStringLiteral(") AND ") + condition + order,
        {funcType, CSqlText::LikeLiteral(keyword), CSqlText::LikeLiteral(keyword)});
}

CppSQLite3Query CSysBLL::GetFuncByName(CppSQLite3DB& db, QString funcName) {
    return CBoundSql::Query(
        db, QStringLiteral("SELECT * FROM  Func WHERE (FuncName = ?) ORDER BY FuncType, OrderNo"),
        {funcName});
}

CppSQLite3Query CSysBLL::GetFuncByCode(CppSQLite3DB& db, QString funcCode) {
    return CBoundSql::Query(
        db, QStringLiteral("SELECT * FROM  Func WHERE (FuncCode = ?) ORDER BY FuncType, OrderNo"),
        {funcCode});
}

int CSysBLL::UpdateAppApply(CppSQLite3DB& db, QString funcCode, int flag) {
    return SetFlag(db, funcCode, flag, "IsApply", "UpdateAppApply");
}

int CSysBLL::UpdateAppUse(CppSQLite3DB& db, QString funcCode, int flag) {
    return SetFlag(db, funcCode, flag, "IsUse", "UpdateAppUse");
}

int CSysBLL::GetUseCount(CppSQLite3DB& db, QString funcName) {
    try {
        CppSQLite3Query q = CBoundSql::Query(
            db, QStringLiteral("select UseCount from Func where FuncName = ?"), {funcName});
        // A missing function and a failed query both read as 0 uses.
        return q.eof() ? 0 : q.getIntField(QStringLiteral("UseCount"), 0);
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("GetUseCount Err:%1").arg(e.errorMessage()));
        return 0;
    }
}

void CSysBLL::AddUseCount(CppSQLite3DB& db, QString funcName) {
    try {
        CBoundSql::Exec(db,
                        QStringLiteral("update Func SET UseCount=UseCount+1 where FuncName = ?"),
                        {funcName});
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("AddUseCount Err:%1").arg(e.errorMessage()));
        return;
    }
    // Once the count passes 10 (the 11th use counted from zero) the hot flag is cleared, and again
    // on every later use; a failed increment returns before this check.
    if (GetUseCount(db, funcName) > 10) SetHotFlag(db, funcName, 0);
}

void CSysBLL::SetHotFlag(CppSQLite3DB& db, QString funcName, int flag) {
    try {
        // The flag is bound as its decimal text.
        CBoundSql::Exec(db, QStringLiteral("update Func SET IsHot=? where FuncName = ?"),
                        {QString::number(flag), funcName});
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("SetHotFlag Err:%1").arg(e.errorMessage()));
    }
}

int CSysBLL::UpdateFuncByName(CppSQLite3DB& db, QStringList& record) {
    // Keyed by name and release date, as WriteFunc describes.
    return WriteFunc(db, record, QStringLiteral(" SELECT COUNT(*) FROM Func WHERE FuncName=? "),
                     kName, true, " UpdateFunByName()");
}

int CSysBLL::UpdateFunc(CppSQLite3DB& db, QStringList& record) {
    // Keyed by code: an existing code is overwritten whatever its release date.
    return WriteFunc(db, record, QStringLiteral(" SELECT COUNT(*) FROM Func WHERE FuncCode=?"),
                     kCode, false, " UpdateFun()");
}
