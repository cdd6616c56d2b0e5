/*
 * Fills in the customer page of the shared info-page base by supplying its columns, the add row of
 * five edits, and the query, save, delete, export and import steps. The base drives the grid,
 * search and batch actions through these overrides. QueryRows yields one ten-field string list per
 * customer. FillRow and ApplySavedRow map those fields, or the editor's fields, onto grid columns,
 * and the base's LoadRows reloads after each change.
 */
#include "CCustomerInfoDlg.h"

#include "CFlatEdit.h"
#include "CGrapChexBox.h"
#include "CGridUtil.h"
#include "CImageTextBtn.h"
#include "CImportDlg.h"
#include "CSaleBill.h"
#include "CSheetExport.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"
#include "CSkinMessageBox.h"
#include "CSpreadGrid.h"
#include "ProductTitle.h"
#include "RecordFuncUse.h"

namespace {
const FieldHintSpot kNameHint = FieldHintSpot::TopLeft(5, 5, 2000);
}  // namespace

CCustomerInfoDlg::CCustomerInfoDlg(QWidget* parent) : CInfoPageBase(parent) {
    setObjectName(QStringLiteral("customerPage"));
    m_pAddBtn->setText(QStringLiteral("添加客户"));
    m_pImportBtn->setText(QStringLiteral("导入客户资料"));
    m_pSearch->SetCueText(SearchCueText());
    auto make = [this](const char* name, int limit) {
        auto* e = new CSkinEdit(this);
        e->setObjectName(QLatin1String(name));
        e->SetMaxLength(limit);
        // The line edit's own limit holds for every way text gets in (keys, input methods,
        // paste).
        e->setMaxLength(limit);
        return e;
    };
    m_pName = make("addName", 50);
    m_pPerson = make("addPerson", 20);
    m_pPhone = make("addPhone", 30);
    // The mobile number is text: "+86", "-", blanks and leading zeros stay as typed.
    m_pMobile = make("addMobile", 30);
    m_pRemark = make("addRemark", 1000);
    AddRowField(0, QStringLiteral("客户名称(必填)"), m_pName, 100);
    AddRowField(0, QStringLiteral("联系人"), m_pPerson, 45);
    AddRowField(1, QStringLiteral("固定电话"), m_pPhone, 58);
    AddRowField(1, QStringLiteral("手机号码"), m_pMobile, 58);
    AddRowField(1, QStringLiteral("备注"), m_pRemark, 32);
    m_pSaveBtn->hide();
    m_pCancelBtn->hide();
    InitGrid();
}

CCustomerInfoDlg::~CCustomerInfoDlg() = default;

QString CCustomerInfoDlg::SearchCueText() const {
    return QStringLiteral("请输入客户名称或联系人或联系电话关键字查找");
}

// Ten columns in grid order, counted from 1 elsewhere: name is 3, contact 4, phone 5, mobile 6,
// remarks 7 and the ID 10.
QList<CInfoPageBase::Column> CCustomerInfoDlg::Columns() const {
    return {{QStringLiteral("行号"), 0.04},     {QStringLiteral("行号"), 0.06},
            {QStringLiteral("客户名称"), 0.2},  {QStringLiteral("联系人"), 0.1},
            {QStringLiteral("固定电话"), 0.14}, {QStringLiteral("手机号码"), 0.14},
            {QStringLiteral("备注"), -1},       {QStringLiteral("操作"), 0.08},
            {QStringLiteral("操作"), 0.08},     {QStringLiteral("ID"), 0}};
}

// Each row holds id, name, contact, phone, mobile and remarks, then three sort keys. These are the
// filter's position in the name, the upper-cased filter's position in the search code (both -1
// with no filter or no match), and the name length, followed by a trailing "0". For example,
// filter "ab" in name "xab" gives 1. With a filter, SortByMatch orders the rows by those three
// keys.
QList<QStringList> CCustomerInfoDlg::QueryRows(const QString& filter) {
    QList<QStringList> rows;
    const QString upper = filter.toUpper();
    CppSQLite3Query q = CSaleBill().queryCustomerInfo(Db(), filter);
    // A null query yields an empty list.
    if (q.isNull()) return rows;
    for (; !q.eof(); q.nextRow()) {
        const QString name = q.getStringField("customerName");
        QStringList f;
        f.reserve(10);
        f << q.getStringField("id") << name << q.getStringField("custPerson")
          << q.getStringField("telephone") << q.getStringField("mobilephone")
          << q.getStringField("remark")
          << QString::number(filter.isEmpty() ? -1 : int(name.indexOf(filter)))
          << QString::number(filter.isEmpty() ? -1
                                              : int(q.getStringField("searchCode").indexOf(upper)))
          << QString::number(name.size()) << QStringLiteral("0");
        rows.append(std::move(f));
    }
    q.finalize();
    if (!filter.isEmpty()) SortByMatch(rows, 6, 7, 8);
    return rows;
}

// Fields 1 to 5 go to columns 3 to 7 and the id to column 10; the sort keys are not put in the
// grid.
void CCustomerInfoDlg::FillRow(int row, const QStringList& f) {
    for (int i = 1; i <= 5; ++i) m_pGrid->SetCellText(2 + i, row, f.value(i));
    m_pGrid->SetCellText(10, row, f.value(0));
}

// Suggestions use the same query and match order as the grid, keeping only the id, converted to a
// number, and the name.
std::vector<CIdNameItem> CCustomerInfoDlg::SuggestionItems(const QString& filter) {
    std::vector<CIdNameItem> items;
    const QList<QStringList> rows = QueryRows(filter);
    for (const QStringList& f : rows) items.emplace_back(f.value(0).toInt(), f.value(1));
    return items;
}

void CCustomerInfoDlg::ClearAddRow() {
    for (CSkinEdit* e : {m_pName, m_pPerson, m_pPhone, m_pMobile, m_pRemark}) e->SetValueText({});
    m_pName->setFocus();
}

QWidget* CCustomerInfoDlg::FirstAddField() const { return m_pName; }

// Only the name is required. From addCustomer, 2 means the name already exists, a negative result
// means failure, and anything else is success, after which the row clears and the grid reloads.
void CCustomerInfoDlg::SaveAddRow() {
    const QString name = Clean(m_pName->text());
    if (name.isEmpty()) {
        Hint(m_pName, QStringLiteral("客户名称不能为空"), kNameHint);
        m_pName->setFocus();
        return;
    }
    const int result = CSaleBill().addCustomer(
        Db(), name, 1, Clean(m_pPerson->text()), Clean(m_pPhone->text()), Clean(m_pMobile->text()),
        {}, {}, {}, {}, Clean(m_pRemark->text()), {}, {}, {}, {});
    if (result == 2) {
        Hint(m_pName, QStringLiteral("客户名称已经存在"), kNameHint);
        m_pName->setFocus();
    } else if (result < 0) {
        Hint(m_pName, QStringLiteral("添加失败，请稍候重试.."), kNameHint);
    } else {
        ClearAddRow();
        ReportSaved();
        LoadRows();
        RecordFuncUse(QStringLiteral("3027"));
    }
}

// Proceeds only when the question is answered with 1, and deleteCustomerByID must return 0 for
// success. Returns true only when the customer was deleted.
bool CCustomerInfoDlg::DeleteOne(int, int id, const QString& name) {
    const QString caption = ProductTitle() + QStringLiteral("提示");
    if (SkinMessageBox(caption, QStringLiteral("您确定要删除该客户资料吗？"), 0x20, 1, {}, {},
                       this) != 1)
        return false;
    if (CSaleBill().deleteCustomerByID(Db(), id, name) != 0) {
        SkinMessageBox(caption, QStringLiteral("客户资料删除失败，请稍候再试.."), 0x60, 0, {}, {},
                       this);
        return false;
    }
    // Reloaded rather than taken out of the last load, which may be older than the grid.
    LoadRows();
    return true;
}

// Batch deletes skip the question and the reload; the base gets the raw result.
int CCustomerInfoDlg::DeleteInBatch(int id, const QString& name) {
    return CSaleBill().deleteCustomerByID(Db(), id, name);
}

QString CCustomerInfoDlg::BatchFailText(const QString& name) const {
    return QStringLiteral("客户资料:  %1 \r\n\r\n删除失败，请问是否继续其他删除").arg(name);
}

void CCustomerInfoDlg::ExportIds(const QString& ids) {
    ExportQueryToExcel(QStringLiteral("客户资料"), CSaleBill().queryCustomerByIds(Db(), ids),
                       QStringLiteral("客户名称（必填）,联系人,固定电话,手机号码,备注"),
                       QStringLiteral("customerName,custPerson,telephone,mobilephone,remark"),
                       QStringLiteral("-1,-1,-1,-1,-1"), this);
}

// Use is recorded before the dialog opens and again, with the second code, only when the dialog
// was accepted, after the grid reloads.
void CCustomerInfoDlg::Import() {
    RecordFuncUse(QStringLiteral("3031"));
    CImportDlg dlg(this);
    dlg.m_nMode = CImportDlg::ModeCustomers;
    if (dlg.DoModal() == QDialog::Accepted) {
        LoadRows();
        RecordFuncUse(QStringLiteral("3032"));
    }
}

// Joins name, contact, phone and mobile with '~', then an empty field, then the remarks read with
// option 1002. The empty fifth field matches the 0 in EditorWidths and is skipped by
// ApplySavedRow, which takes field 5 for the remarks.
QString CCustomerInfoDlg::EditorRowText(int row) {
    return QStringLiteral("%1~%2~%3~%4~~%5")
        .arg(CellText(3, row), CellText(4, row), CellText(5, row), CellText(6, row),
             CGridUtil::GetGridCellText(m_pGrid, 7, row, 1002));
}

// Gives one width per editor field in the same order; the 0 entry stands for the empty field and
// gets width 0.
QList<int> CCustomerInfoDlg::EditorWidths() {
    QList<int> w;
    for (int c : {3, 4, 5, 6, 0, 7}) {
        int cw = 0;
        if (c) m_pGrid->GetColWidthInPixels(c, &cw);
        w << cw;
    }
    return w;
}

void CCustomerInfoDlg::ApplySavedRow(int row, const QStringList& f) {
    m_pGrid->SetCellText(3, row, f.value(0));
    m_pGrid->SetCellText(4, row, f.value(1));
    m_pGrid->SetCellText(5, row, f.value(2));
    m_pGrid->SetCellText(6, row, f.value(3));
    m_pGrid->SetCellText(7, row, f.value(5));
}

QStringList CCustomerInfoDlg::FeatureCodes() const {
    return {QStringLiteral("3028"), QStringLiteral("3029"), QStringLiteral("3030"),
            QStringLiteral("3033"), QStringLiteral("3034")};
}
