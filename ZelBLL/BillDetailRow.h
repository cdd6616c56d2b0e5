#pragma once

#include <QString>

// One product row of an entry, as the entry page collects it.
struct BillDetailRow {
    QString productCode;  // barcode
    QString productName;  // name with its model or size (品名及规格)
    QString unit;
    QString quantity;
    QString price;
    QString money;  // amount
    QString remark;
};
