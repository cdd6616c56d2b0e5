#include "CSheetImport.h"

#include <QHash>

#include <memory>

#include "CProductBLL.h"
#include "CSaleBill.h"
#include "CSheetReader.h"
#include "CSysBLL.h"
#include "CppSQLite3DB.h"
#include "CppSQLite3Exception.h"
#include "CppSQLite3Transaction.h"
#include "TqbNumber.h"

namespace {

// The reason of a row whose cell is a formula without a stored result, naming the column by
// its header.
QString UnsolvedFormulaReason(const QString& header, int column) {
    const QString name = header.trimmed().isEmpty() ? QStringLiteral("第%1列").arg(column + 1)
                                                    : QStringLiteral("“%1”").arg(header.trimmed());
    return QStringLiteral("%1是公式，文件中没有它的计算结果，请用Excel打开并保存后再导入")
        .arg(name);
}

QString Clean(QString text) {
    CSysBLL::GetSafeString(text);
    return text;
}

}  // namespace

QList<int> CSheetImport::Limits(int mode) {
    // Name, barcode, unit and figures as the product edits take them; name, contact,
    // telephones and remark as the customer edits do.
    if (mode == Products) return {50, 20, 10, 30, 30, 30};
    return {50, 20, 30, 30, 1000};
}

QString CSheetImport::Header(int mode) {
    return mode == Products
               ? QStringLiteral("品名及规格(必填),商品条码,单位,库存数量,最近进货价,销售价")
               : QStringLiteral("客户名称(必填),联系人,固定电话,手机号码,备注");
}

QString CSheetImport::FailedHeader(int mode) { return Header(mode) + QStringLiteral(",失败原因"); }

CSheetImport::Result CSheetImport::Run(CppSQLite3DB& db, const QString& path, int mode) {
    Result res;
    CSheetReader sheet;
    if (!sheet.Open(path)) {
        res.unreadable = true;
        // The message names the file already.
        res.error = QString(sheet.ErrorText()).remove(path) +
                    QStringLiteral("，请确认它是完好的Excel文件（.xls或.xlsx）");
        return res;
    }
    const QList<int> limits = Limits(mode);
    const int columns = int(limits.size());
    const int first = sheet.FirstRow();
    const int c0 = sheet.FirstColumn();
    // Blank rows after the last one with text in the template's columns are no rows of data
    // (a stray cell further down or to the right widens the used range only).
    int last = first;
    for (int r = sheet.RowCount(); first > 0 && r > first && last == first; --r)
        for (int k = 0; k < columns && last == first; ++k)
            if (!sheet.CellText(r, c0 + k).trimmed().isEmpty()) last = r;
    if (last - first > MaxRows) {
        res.unreadable = true;
        res.error = QStringLiteral("文件中有%1行数据，一次最多导入%2行，请分成几个文件导入")
                        .arg(last - first)
                        .arg(int(MaxRows));
        return res;
    }
    CSaleBill bills;
    try {
        CppSQLite3Transaction tx(db);
        // What an updated row keeps of its record (fields the file does not have), read in one
        // go rather than once per row.
        QHash<QString, QStringList> kept;
        CppSQLite3Query old = db.execQuery(
            mode == Products
                ? QStringLiteral("select productName,remark from Product where isDelete <> 1;")
                : QStringLiteral("select customerName,address,FAX,Email,QQ,Filed1,Filed2,Filed3,"
                                 "Filed4 from Customer where isDelete = 0;"));
        for (; !old.eof(); old.nextRow()) {
            QStringList fields;
            for (int k = 1; k < old.numFields(); ++k) fields << old.getStringField(k);
            kept.insert(old.getStringField(0), fields);
        }
        old.finalize();
        std::unique_ptr<CProductImport> productRows;
        if (mode == Products) productRows = std::make_unique<CProductImport>(db);
        for (int r = first + 1; first > 0 && r <= last; ++r) {
            QStringList raw, f;
            QString unsolved;
            for (int k = 0; k < columns; ++k) {
                raw << sheet.CellText(r, c0 + k).trimmed();
                f << Clean(raw.last().left(limits[k]));
                if (unsolved.isEmpty() && sheet.IsUnsolvedFormula(r, c0 + k))
                    unsolved = UnsolvedFormulaReason(sheet.CellText(first, c0 + k), k);
            }
            // A formula the file keeps no result for could stand for any value: the row is
            // not guessed at, it goes to the failed rows.
            if (!unsolved.isEmpty()) {
                res.failed << (f << unsolved);
                continue;
            }
            if (mode == Products) {
                // Figures are read before cleaning, which would turn "1,234.5" into two words.
                static const char* names[] = {"库存数量", "最近进货价", "销售价"};
                double v[3] = {0, 0, 0};
                QString reason;
                for (int k = 0; k < 3; ++k) {
                    if (raw[3 + k].isEmpty()) {
                        f[3 + k] = QStringLiteral("0");
                        continue;
                    }
                    if (!TqbNumber::parseAmount(raw[3 + k], v[k]) && reason.isEmpty())
                        reason = QStringLiteral("%1不是数字").arg(QString::fromUtf8(names[k]));
                }
                if (f[0].isEmpty()) reason = QStringLiteral("品名规格为空");
                if (!reason.isEmpty()) {
                    res.failed << (f << reason);
                    continue;
                }
                // The remark is not in the file: an updated product keeps its own.
                const QString remark = kept.value(f[0]).value(0);
                const int result = productRows->Add(f[0], f[1], v[0], v[1], v[2], f[2], remark);
                if (result == 0)
                    ++res.added;
                else if (result == 2)
                    ++res.updated;
                else
                    res.failed << (f << QStringLiteral("未知错误"));
            } else {
                if (f[0].isEmpty()) {
                    res.failed << (f << QStringLiteral("客户名称为空"));
                    continue;
                }
                // Address, fax, e-mail and the spare fields are not in the file: kept.
                QStringList keep = kept.value(f[0]);
                keep.resize(8);
                const int result =
                    bills.addCustomer(db, f[0], 2, f[1], f[2], f[3], keep[0], keep[1], keep[2],
                                      keep[3], f[4], keep[4], keep[5], keep[6], keep[7]);
                // addCustomer reports a database error only as a negative result: the import
                // stops whole, as for any other row the database could not take.
                if (result < 0)
                    throw CppSQLite3Exception(-1, QStringLiteral("保存客户“%1”失败").arg(f[0]));
                if (result == 1)
                    ++res.updated;
                else
                    ++res.added;
            }
        }
        tx.commit();
    } catch (const CppSQLite3Exception& e) {
        Result failed;
        failed.error = e.errorMessage();
        return failed;
    }
    res.ok = true;
    return res;
}
