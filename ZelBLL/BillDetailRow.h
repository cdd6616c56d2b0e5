#pragma once

#include <QString>

// One product row of an entry, as the entry page collects it.
struct BillDetailRow {
    QString productCode;  // barcode
    QString productName;  // name and specification
    QString unit;
    QString quantity;
    QString price;
    QString money;  // amount
    QString remark;
};
