// The page's side of its product rows: the totals row under the grid and the amount edit that
// the rows fill. The rows themselves are CProductRowsGrid's.
#include "CRecordEntryDlg.h"

#include "BookHost.h"
#include "CGridUtil.h"
#include "CNumberEdit.h"
#include "CSpreadGrid.h"
#include "TqbNumber.h"

void CRecordEntryDlg::InitDetailGrid() {
    const int price = BookHost::PriceDecimal();
    const int count = BookHost::CountDecimal();
    const int money = BookHost::MoneyDecimal();
    CSpreadGridCellType type;

    CGridUtil::StyleGrid(m_gridTotal, true, false);
    m_gridTotal->SetRowUserResize(-1, 2);
    m_gridTotal->SetColUserResize(-1, 2);
    m_gridTotal->SetMaxRows(1);
    m_gridTotal->SetMaxCols(kColumns);
    m_gridTotal->SetRowHeightInPixels(-1, 25);
    m_gridTotal->SetColHeaderRows(0);
    m_gridTotal->SetCellType(-1, -1, *m_gridTotal->SetTypeStaticText(&type, 1 | 8));
    m_gridTotal->SetCellText(0, 1, QStringLiteral("合计"));
    m_gridTotal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gridTotal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A name or a unit and its arrow cell read as one cell, as in the rows above.
    m_gridTotal->SetBorder(ColName, -1, 2, 1, 0xFFFFFF);
    m_gridTotal->SetBorder(ColUnit, -1, 2, 1, 0xFFFFFF);
    m_gridTotal->SetBorder(ColNameArrow, -1, 4 | 8, 1, 0xBEBEBE);
    m_gridTotal->SetBorder(ColUnitArrow, -1, 4 | 8, 1, 0xBEBEBE);
    m_gridTotal->SetCellType(
        ColPrice, -1,
        *m_gridTotal->SetTypeCurrencyEx(&type, 0, price, -9999999.9999, 9999999.9999, true));
    m_gridTotal->SetCellType(
        ColQuantity, -1,
        *m_gridTotal->SetTypeCurrencyEx(&type, 0, count, -9999999.9999, 9999999.9999, true));
    m_gridTotal->SetCellType(ColMoney, -1,
                             *m_gridTotal->SetTypeCurrencyEx(&type, 0, money, -1e14, 1e14, true));
    m_gridTotal->SetModeValue(1);

    m_pRows->SetMode(m_nMode);
    m_pRows->InitGrid();
    LayoutControls();
}

int CRecordEntryDlg::CountDetailRows() const { return m_pRows->CountDetailRows(); }

bool CRecordEntryDlg::CollectDetailRows(std::vector<BillDetailRow>& rows) {
    return m_pRows->CollectDetailRows(rows);
}

bool CRecordEntryDlg::CheckDetailRows(const std::vector<BillDetailRow>& rows) {
    return m_pRows->CheckDetailRows(rows);
}

void CRecordEntryDlg::HighlightActiveRow() { m_pRows->HighlightActiveRow(); }
int CRecordEntryDlg::LookupProductByCode() { return m_pRows->LookupProductByCode(); }
int CRecordEntryDlg::LookupProductByName(const QString& name) {
    return m_pRows->LookupProductByName(name);
}
void CRecordEntryDlg::ShowProductPicker(const QString& text, const QString& barcode, bool all) {
    m_pRows->ShowProductPicker(text, barcode, all);
}
void CRecordEntryDlg::ShowUnitPicker(const QString& unit) { m_pRows->ShowUnitPicker(unit); }
void CRecordEntryDlg::OnPickerChoice(const QString& kind, const QString& text) {
    m_pRows->OnPickerChoice(kind, text);
}
void CRecordEntryDlg::OnInsertRow() { m_pRows->InsertRow(); }
void CRecordEntryDlg::OnCopyRow() { m_pRows->CopyRow(); }
void CRecordEntryDlg::OnDeleteRow() { m_pRows->DeleteRow(); }

void CRecordEntryDlg::OnClearRows() {
    m_pRows->ClearRows();
    m_gridTotal->ClearRange(1, 1, kColumns, 1);
    // Clearing the rows clears the amount too, also one typed before any row had a name.
    m_editAmount->SetValue(QString());
    m_editAmount->setEnabled(true);
}

void CRecordEntryDlg::RecalcTotals() {
    double totalQuantity = 0;
    double totalMoney = 0;
    const int filled = m_pRows->SumRows(&totalQuantity, &totalMoney);
    m_gridTotal->SetFloat(ColQuantity, 1, totalQuantity);
    m_gridTotal->SetFloat(ColMoney, 1, totalMoney);
    m_gridTotal->SetCellText(ColPrice, 1, QString());
    if (filled > 0) {
        // With product rows the entry's amount is their sum and cannot be typed.
        m_editAmount->SetValue(TqbNumber::fixed(totalMoney, 2));
        m_editAmount->setEnabled(false);
    } else if (!m_editAmount->isEnabled()) {
        // The rows that made the amount are gone; an amount the user typed is never touched.
        m_editAmount->SetValue(QString());
        m_editAmount->setEnabled(true);
    }
}
