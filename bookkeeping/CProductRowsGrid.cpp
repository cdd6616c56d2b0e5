// The product rows of an entry: the grid, its look-ups, pickers, walks, menu, and the checks
// before a save.
#include "CProductRowsGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>

#include "BookHost.h"
#include "CBaseDataPickerDlg.h"
#include "CGridUtil.h"
#include "CProductBLL.h"
#include "CSkinMenu.h"
#include "CSpreadGrid.h"
#include "CSysBLL.h"
#include "TqbNumber.h"

namespace {

// Drives a spreadsheet grid of product rows for an entry form. It builds the columns and cell
// types, looks products up in the database by barcode or by name and fills the hidden columns with
// what was found, and opens picker dialogs for product names and units. Grid signals arrive in
// OnGridClick, OnGridEditEnd, OnGridValueChange, OnGridKeyInput and OnGridKeyDown, and Enter walks
// the active cell from barcode to name, unit, quantity, price and money, then on to the next row.
// The flags m_bWalking and m_bCellJustChanged keep moves made by the code from being handled as
// user clicks, and m_strLastLookupKey stops the picker from reopening for text already looked up.
// Before a save, CollectDetailRows and CheckDetailRows turn the filled rows into BillDetailRow
// records, and they refuse zero quantities and any name that has two units or two barcodes.
constexpr quint32 kActiveBack = 0xFFEBE1;
// kNormalBack is the background a row gets back when the highlight leaves it; kActiveBack marks
// the row that holds the active cell.
constexpr quint32 kNormalBack = 0xFFFFFF;

// These values are stored as each menu action's data and read back in RowOperation. An action with
// no data gives 0, which falls to the default case there and does nothing.
enum MenuCommand { CmdInsertRow = 1, CmdCopyRow = 2, CmdDeleteRow = 3, CmdClearRows = 4 };

// Works on a copy: GetSafeString takes the text by reference, and the result is then trimmed. It
// is used for every value that goes into a saved row and for the name matching in CheckDetailRows.
QString Cleaned(QString text) {
    CSysBLL::GetSafeString(text);
    return text.trimmed();
}

}  // namespace

// Connects to the grid's signals and then builds the grid. KeyDown uses a direct connection so the
// slot runs inside the emit and can set *handled before the grid carries on.
CProductRowsGrid::CProductRowsGrid(CSpreadGrid* grid, QWidget* owner, int mode,
                                   const Options& options)
    : QObject(owner), m_grid(grid), m_owner(owner), m_nMode(mode), m_opt(options) {
    // The flag tells the Click from the same press that it has already been answered. While
    // m_bWalking is set, the code that made the move does its own follow-up, so OnGridClick is
    // skipped.
    connect(m_grid, &CSpreadGrid::ActiveCellChanged, this, [this](int col, int row) {
        m_bCellJustChanged = true;
        if (!m_bWalking) OnGridClick(col, row);
    });
    connect(m_grid, &CSpreadGrid::Click, this, [this](int col, int row) {
        // A press that moved the active cell was answered already.
        if (m_bCellJustChanged) {
            m_bCellJustChanged = false;
            return;
        }
        OnGridClick(col, row);
    });
    connect(m_grid, &CSpreadGrid::EditEnded, this, &CProductRowsGrid::OnGridEditEnd);
    connect(m_grid, &CSpreadGrid::ValueChanged, this, &CProductRowsGrid::OnGridValueChange);
    connect(m_grid, &CSpreadGrid::KeyTyped, this, &CProductRowsGrid::OnGridKeyInput);
    connect(m_grid, &CSpreadGrid::KeyDown, this, &CProductRowsGrid::OnGridKeyDown,
            Qt::DirectConnection);
    connect(m_grid, &CSpreadGrid::RightClick, this, &CProductRowsGrid::OnGridContextMenu);
    connect(m_grid, &CSpreadGrid::FocusLost, this, [this](QWidget*) { OnGridFocusLost(); });
    InitGrid();
}

// The pickers were created with m_owner as their parent, not this object, so they are hidden here
// rather than deleted.
CProductRowsGrid::~CProductRowsGrid() {
    for (CBaseDataPickerDlg* p : {m_pProductPicker.data(), m_pUnitPicker.data()})
        if (p) p->hide();
}

QString CProductRowsGrid::Cell(int col, int row) const {
    return CGridUtil::GetGridCellText(m_grid, col, row);
}

void CProductRowsGrid::SetCell(int col, int row, const QString& text) {
    m_grid->SetCellText(col, row, text);
}

// Reads the cell text through TqbNumber::leadingDouble, so the number is taken from the start of
// the text.
double CProductRowsGrid::CellNumber(int col, int row) const {
    return TqbNumber::leadingDouble(CGridUtil::GetGridCellText(m_grid, col, row));
}

// Mode 1 reads the selling-price field; any other mode reads the purchase-price field.
QString CProductRowsGrid::PriceField() const {
    return m_nMode == 1 ? QStringLiteral("outPrice") : QStringLiteral("inPrice");
}

// Only grows the grid; a smaller count leaves the existing rows in place.
void CProductRowsGrid::SetRowCount(int rows) {
    if (rows > m_grid->GetMaxRows()) m_grid->SetMaxRows(rows);
}

void CProductRowsGrid::SetMinRows(int rows) {
    // Clamped to at least one row, so 0 becomes 1, and the grid grows to match.
    m_opt.minRows = qMax(1, rows);
    SetRowCount(m_opt.minRows);
}

// Clears the per-entry state so a new entry starts with no remembered lookup, no barcode choice
// and a default quantity of "1.00".
void CProductRowsGrid::ResetState() {
    m_strLastLookupKey.clear();
    m_nBarcodeChoice = 0;
    m_nPickerFromArrow = 0;
    m_nPrevRow = 0;
    m_strDefaultQuantity = QStringLiteral("1.00");
    HidePickers();
}

void CProductRowsGrid::HidePickers() {
    for (CBaseDataPickerDlg* p : {m_pProductPicker.data(), m_pUnitPicker.data()})
        if (p) p->hide();
}

void CProductRowsGrid::SetMode(int mode) {
    // Rebuilds only on a real change, since the captions and the price field depend on the mode.
    if (mode == m_nMode) return;
    m_nMode = mode;
    InitGrid();
}

// ---- Building

void CProductRowsGrid::InitGrid() {
    // InitGrid runs from the constructor and again on each mode change, so every step here runs on
    // a grid that may already hold rows.
    m_grid->SetBool(33, true);
    m_grid->SetBool(32, true);
    m_grid->SetRowUserResize(-1, 2);
    m_grid->SetColUserResize(-1, 2);
    CGridUtil::StyleGrid(m_grid, true, false);
    // Grows to minRows but never cuts rows that already exist.
    if (m_grid->GetMaxRows() < m_opt.minRows) m_grid->SetMaxRows(m_opt.minRows);
    m_grid->SetMaxCols(kColumns);
    m_grid->SetColHeaderRows(1);
    m_grid->SetRowHeightInPixels(-1, m_opt.rowHeight);
    // With a header height set, the height goes to header row 0; otherwise it goes to the first
    // data row.
    m_grid->SetRowHeightInPixels(m_opt.headerHeight ? 0 : 1, m_opt.firstRowHeight);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    const bool income = m_nMode == 1;
    // Indexed by column number from 0 to kColumns, so the order must match the column numbers. The
    // name and unit captions appear twice because each column shares its caption with its arrow
    // column.
    const QString captions[kColumns + 1] = {
        QStringLiteral("行号"),
        QStringLiteral("商品条码"),
        QStringLiteral("* 品名及规格"),
        QStringLiteral("* 品名及规格"),
        QStringLiteral("单位"),
        QStringLiteral("单位选择"),
        income ? QStringLiteral("* 销售数量") : m_opt.expenseQuantityCaption,
        income ? QStringLiteral("销售价") : QStringLiteral("进货价"),
        QStringLiteral("金额"),
        QStringLiteral("备注"),
        QStringLiteral("商品ID"),
        QStringLiteral("隐藏单位"),
        QStringLiteral("隐藏编码"),
        QStringLiteral("隐藏名称")};
    for (int c = 0; c <= kColumns; ++c) m_grid->SetCellText(c, 0, captions[c]);

    // A name or a unit and its arrow cell read as one cell: no line between them, and the
    // arrow cell's row line in the grid's own line colour so the rows run on unbroken (a top
    // line of its own would double the row line above).
    constexpr quint32 kRowLine = 0xE4DEDA;
    m_grid->SetBorder(ColName, -1, 2, 1, 0xFFFFFF);
    m_grid->SetBorder(ColUnit, -1, 2, 1, 0xFFFFFF);
    m_grid->SetBorder(ColNameArrow, -1, 8, 1, kRowLine);
    m_grid->SetBorder(ColUnitArrow, -1, 8, 1, kRowLine);
    // Header row 0 spans each name and unit column with its arrow, so each pair shows a single
    // caption.
    m_grid->AddCellSpan(ColName, 0, 2, 1);
    m_grid->AddCellSpan(ColUnit, 0, 2, 1);

    CSpreadGridCellType type;
    // Every cell starts as a plain edit cell. Later SetCellType calls replace that for the number
    // columns, the unit column and the arrow columns, so the order of these calls matters.
    m_grid->SetCellType(-1, -1, *m_grid->SetTypeEdit(&type, 0, 100, 0, 1));
    ApplyNumberFormats();
    // The arrow cells are static text and cannot be typed into; a click on them opens a picker in
    // OnGridClick.
    m_grid->SetCellType(ColNameArrow, -1, *m_grid->SetTypeStaticText(&type, 4 | 8));
    m_grid->SetCellType(ColUnitArrow, -1, *m_grid->SetTypeStaticText(&type, 4 | 8));
}

void CProductRowsGrid::ApplyNumberFormats() {
    // With wideNumberRange, all three columns allow ±999999999.9999. Without it, price and
    // quantity allow ±9999999.9999 and money allows ±1e14. The decimal places come from BookHost.
    const double small = m_opt.wideNumberRange ? 999999999.9999 : 9999999.9999;
    const double large = m_opt.wideNumberRange ? 999999999.9999 : 1e14;
    CSpreadGridCellType type;
    m_grid->SetCellType(
        ColPrice, -1,
        *m_grid->SetTypeCurrencyEx(&type, 0, BookHost::PriceDecimal(), -small, small, true));
    m_grid->SetCellType(
        ColQuantity, -1,
        *m_grid->SetTypeCurrencyEx(&type, 0, BookHost::CountDecimal(), -small, small, true));
    m_grid->SetCellType(
        ColMoney, -1,
        *m_grid->SetTypeCurrencyEx(&type, 0, BookHost::MoneyDecimal(), -large, large, true));
    m_grid->SetCellType(ColUnit, -1, *m_grid->SetTypeEdit(&type, 0, 5, 0, 1));
}

// ---- Rows

void CProductRowsGrid::HighlightActiveRow() {
    // Moves the highlight to the active row. The row highlighted before gets its normal colours
    // back and loses its ▼, and the active row gets the highlight and a ▼ in its name-arrow cell,
    // so one row at a time shows the arrow.
    int col = 0, row = 0;
    m_grid->GetActiveCell(&col, &row);
    if (row < 1) return;
    // The range check covers a remembered row that no longer exists after rows were removed.
    if (m_nHighlightRow >= 1 && m_nHighlightRow <= m_grid->GetMaxRows()) {
        m_grid->SetColorRange(1, m_nHighlightRow, kColumns, m_nHighlightRow, kNormalBack, 0x000000);
        SetCell(ColNameArrow, m_nHighlightRow, QString());
    }
    m_grid->SetColorRange(1, row, kColumns, row, kActiveBack, 0x000000);
    m_grid->SetColor(ColNameArrow, row, kActiveBack, 0x878A80);
    SetCell(ColNameArrow, row, QStringLiteral("▼"));
    m_nHighlightRow = row;
}

// The remark is not cleared. keepCode leaves the barcode as typed, for a barcode lookup that has
// to clear what it filled before.
void CProductRowsGrid::WipeRow(int row, bool keepCode) {
    for (int col : {int(ColName), int(ColUnit), int(ColQuantity), int(ColPrice), int(ColMoney),
                    int(ColId), int(ColLookedCode), int(ColFixedUnit), int(ColLookedName)})
        SetCell(col, row, QString());
    if (!keepCode) SetCell(ColCode, row, QString());
}

// m_bWalking stops the ActiveCellChanged handler from running OnGridClick for a move the code
// makes itself.
void CProductRowsGrid::MoveToCell(int col, int row) {
    m_bWalking = true;
    m_grid->SetActiveCell(col, row);
    m_bWalking = false;
}

void CProductRowsGrid::SelectCellText(int col, int row) {
    MoveToCell(col, row);
    const auto type = m_grid->GridModel()->TypeAt(col, row);
    // The whole text of an editable cell is selected, so the next key replaces it.
    if (type.IsEditable()) m_grid->SetEditSel(0, -1);
}

void CProductRowsGrid::CellHint(int col, int row, const QString& text, const FieldHintSpot& spot,
                                int spotRow) {
    m_grid->setFocus();
    SelectCellText(col, row);
    HighlightActiveRow();
    QRect cell;
    // The hint points at (col, spotRow) when that cell has a rect. If it has none, as one row past
    // the last row would, the cell's own rect moved down by one row height is used. If even the
    // cell has no rect, the whole grid is used.
    const bool spotFound = spotRow > 0 && m_grid->GetCellRect(col, spotRow, &cell);
    if (!spotFound) {
        if (!m_grid->GetCellRect(col, row, &cell))
            cell = m_grid->rect();
        else if (spotRow > 0)
            cell.translate(0, cell.height());  // the last row: where the next one would be
    }
    BookHost::ShowHint(m_grid, cell, text, spot);
}

int CProductRowsGrid::CountDetailRows() const {
    // Counts rows whose name is not blank; blank rows between filled ones are not counted.
    int n = 0;
    const int rows = m_grid->GetMaxRows();
    for (int r = 1; r <= rows; ++r)
        if (!Cell(ColName, r).trimmed().isEmpty()) ++n;
    return n;
}

int CProductRowsGrid::LastFilledRow() const {
    // Scans upward from the bottom and gives 0 when no row has a name.
    for (int r = m_grid->GetMaxRows(); r >= 1; --r)
        if (!Cell(ColName, r).trimmed().isEmpty()) return r;
    return 0;
}

bool CProductRowsGrid::CollectDetailRows(std::vector<BillDetailRow>& rows) {
    // Rows with a blank name are skipped. The first quantity with |q| < 0.000001 (0.0000004, for
    // example) points a hint at that cell, empties the output and returns false. The other numbers
    // are rounded to the decimal places BookHost gives.
    rows.clear();
    const int count = BookHost::CountDecimal();
    const int price = BookHost::PriceDecimal();
    const int money = BookHost::MoneyDecimal();
    const int maxRows = m_grid->GetMaxRows();
    for (int r = 1; r <= maxRows; ++r) {
        const QString name = Cleaned(Cell(ColName, r));
        if (name.isEmpty()) continue;
        const double quantity = CellNumber(ColQuantity, r);
        if (qAbs(quantity) < 0.000001) {
            CellHint(ColQuantity, r, QStringLiteral("请输入非零数值"),
                     FieldHintSpot::AboveAt(0.8, 10, 2000));
            rows.clear();
            return false;
        }
        BillDetailRow row;
        row.productCode = Cleaned(Cell(ColCode, r));
        row.productName = name;
        row.unit = Cleaned(Cell(ColUnit, r));
        row.quantity = TqbNumber::fixed(quantity, count);
        row.price = TqbNumber::fixed(CellNumber(ColPrice, r), price);
        row.money = TqbNumber::fixed(CellNumber(ColMoney, r), money);
        row.remark = Cleaned(Cell(ColRemark, r));
        rows.push_back(row);
    }
    return true;
}

bool CProductRowsGrid::CheckDetailRows(const std::vector<BillDetailRow>& rows) {
    // Compares every pair of rows, including a row with itself, which can never differ. Rows with
    // the same trimmed name must have the same unit, which is checked first, and the same barcode.
    // For example, "A" in box and "A" in case gives the unit message.
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const QString name = rows[i].productName.trimmed();
            if (name != rows[j].productName.trimmed()) continue;
            QString fault;
            if (rows[i].unit.trimmed() != rows[j].unit.trimmed())
                fault = QStringLiteral("同一件商品只支持一个单位");
            else if (rows[i].productCode.trimmed() != rows[j].productCode.trimmed())
                fault = QStringLiteral("同一件商品，商品条码必须一致");
            if (fault.isEmpty()) continue;
            const int maxRows = m_grid->GetMaxRows();
            // The hint goes to the first grid row with that name, which may be either row of the
            // pair.
            for (int r = 1; r <= maxRows; ++r) {
                if (Cleaned(Cell(ColName, r)) == name) {
                    CellHint(ColName, r, fault, FieldHintSpot::AboveAt(0.8, 0, 3000));
                    break;
                }
            }
            return false;
        }
    }
    return true;
}

// Rows with a blank name have any stray quantity, price or money cleared. Quantity is summed at
// the count decimals and money at two decimals. Null pointers are allowed, and the return value is
// the number of filled rows.
int CProductRowsGrid::SumRows(double* quantity, double* money) {
    const int count = BookHost::CountDecimal();
    double totalQuantity = 0;
    double totalMoney = 0;
    const int rows = m_grid->GetMaxRows();
    int filled = 0;
    for (int r = 1; r <= rows; ++r) {
        if (Cell(ColName, r).trimmed().isEmpty()) {
            if (!Cell(ColQuantity, r).isEmpty() || !Cell(ColPrice, r).isEmpty() ||
                !Cell(ColMoney, r).isEmpty()) {
                SetCell(ColQuantity, r, QString());
                SetCell(ColPrice, r, QString());
                SetCell(ColMoney, r, QString());
            }
            continue;
        }
        ++filled;
        totalQuantity += TqbNumber::fixed(CellNumber(ColQuantity, r), count).toDouble();
        totalMoney += TqbNumber::fixed(CellNumber(ColMoney, r), 2).toDouble();
    }
    if (quantity) *quantity = totalQuantity;
    if (money) *money = totalMoney;
    return filled;
}

// ---- Look-ups

int CProductRowsGrid::LookupProductByCode() {
    // Returns 1 when the barcode filled the row and 0 otherwise. ColLookedCode holds the last code
    // looked up, so an unchanged code returns at once.
    int col = 0, row = 0;
    m_grid->GetActiveCell(&col, &row);
    if (row < 1) return 0;
    QString code = Cell(ColCode, row).trimmed();
    const QString looked = Cell(ColLookedCode, row);
    if (code == looked) return 0;
    if (code.isEmpty()) {
        // Erasing the barcode takes the product off the row as well.
        WipeRow(row, true);
        Changed();
        return 0;
    }
    CSysBLL::GetSafeString(code);
    CProductBLL product;
    CppSQLite3DB& db = BookHost::Database();
    // When several products share the barcode, m_nBarcodeChoice makes the picker query by code,
    // and it makes the next OnGridKeyInput clear the flag instead of reopening the picker by name.
    if (product.QueryProductCountByCode(db, code) > 1) {
        m_nBarcodeChoice = 1;
        ShowProductPicker(code, code, false);
        return 0;
    }
    int found = 0;
    CppSQLite3Query q = product.QueryProductByCode(db, code, found);
    if (!q.isNull()) {
        SetCell(ColLookedCode, row, code);
        if (!q.eof() && !q.getStringField(QStringLiteral("productName")).isEmpty()) {
            const QString name = q.getStringField(QStringLiteral("productName"));
            const QString unit = q.getStringField(QStringLiteral("unit"));
            const QString price = q.getStringField(PriceField());
            SetCell(ColName, row, name);
            SetCell(ColUnit, row, unit);
            // The quantity starts at 1, so money starts equal to the price.
            SetCell(ColQuantity, row, QStringLiteral("1"));
            SetCell(ColId, row, q.getStringField(QStringLiteral("id")));
            SetCell(ColFixedUnit, row, unit);
            SetCell(ColLookedName, row, name);
            SetCell(ColPrice, row, price);
            SetCell(ColMoney, row, price);
            // The key is name_row, for example "Tea_3", which OnGridKeyInput compares against so
            // it does not reopen the picker for this same text.
            m_strLastLookupKey = QStringLiteral("%1_%2").arg(name).arg(row);
            Changed();
            return 1;
        }
    }
    // A code that finds nothing clears the row only if it held a product before (its id was set).
    // Otherwise the typed code just stays.
    if (!Cell(ColId, row).isEmpty()) {
        WipeRow(row, true);
        SetCell(ColLookedCode, row, QString());
        Changed();
        // The hint points at the barcode cell of the row below, clear of the typed code.
        CellHint(ColCode, row,
                 QStringLiteral("该货品代码没有对应的货品，请修改货品代码\r\n"
                                "或在品名规格字段直接录入以新增该货品！  \r\n"),
                 FieldHintSpot::AboveAt(0.8, 10, 3000), row + 1);
    }
    return 0;
}

int CProductRowsGrid::LookupProductByName(const QString& nameArg) {
    int col = 0, row = 0;
    m_grid->GetActiveCell(&col, &row);
    if (row < 1) return 0;
    // Returns 1 when a product was found by name. The name comes from the argument when one is
    // given and from the cell otherwise.
    const QString id = Cell(ColId, row);
    const QString lookedName = Cell(ColLookedName, row);
    QString name = nameArg.isEmpty() ? Cell(ColName, row).trimmed() : nameArg.trimmed();
    // Clears the product fields and sets the quantity and money to "0.00"; the name cell is left
    // for the caller.
    auto emptyRow = [&](bool lookedCodeToo) {
        for (int c : {int(ColUnit), int(ColPrice), int(ColId), int(ColCode), int(ColRemark),
                      int(ColFixedUnit), int(ColLookedName)})
            SetCell(c, row, QString());
        if (lookedCodeToo) SetCell(ColLookedCode, row, QString());
        SetCell(ColQuantity, row, QStringLiteral("0.00"));
        SetCell(ColMoney, row, QStringLiteral("0.00"));
    };
    if (name.isEmpty()) {
        emptyRow(false);
        Changed();
        return 0;
    }
    if (name == lookedName) return 0;
    // A new name on a row that held a product drops the old product first, looked code included,
    // so a stale id cannot stay beside an unknown name.
    if (!id.isEmpty()) {
        emptyRow(true);
        Changed();
    }
    QString key = name;
    CSysBLL::GetSafeString(key);
    CppSQLite3Query q = CProductBLL().QueryProductByName(BookHost::Database(), key);
    if (q.isNull() || q.eof()) {
        // An unknown name stays typed: the save adds it as a new product.
        SetCell(ColName, row, name);
        return 0;
    }
    const QString found = q.getStringField(QStringLiteral("productName"));
    const QString code = q.getStringField(QStringLiteral("productCode"));
    const QString unit = q.getStringField(QStringLiteral("unit"));
    const QString price = q.getStringField(PriceField());
    // A quantity passed in from the picker as "name~qty" is used once, and then the default goes
    // back to "1.00".
    const QString quantity = m_strDefaultQuantity;
    m_strDefaultQuantity = QStringLiteral("1.00");
    SetCell(ColName, row, found);
    SetCell(ColCode, row, code);
    SetCell(ColLookedCode, row, code);
    SetCell(ColUnit, row, unit);
    SetCell(ColFixedUnit, row, unit);
    SetCell(ColQuantity, row, quantity);
    SetCell(ColId, row, q.getStringField(QStringLiteral("id")));
    SetCell(ColLookedName, row, found);
    SetCell(ColPrice, row, price);
    // Money is price × quantity at six decimals, for example "2.5" and "4" give "10.000000".
    SetCell(ColMoney, row,
            QString::asprintf(
                "%0.6f", TqbNumber::leadingDouble(price) * TqbNumber::leadingDouble(quantity)));
    m_strLastLookupKey = QStringLiteral("%1_%2").arg(found).arg(row);
    // A product found on the last row adds one more row below it.
    if (row == m_grid->GetMaxRows()) m_grid->SetMaxRows(row + 1);
    Changed();
    return 1;
}

// ---- Pickers

void CProductRowsGrid::ShowProductPicker(const QString& text, const QString& barcode, bool all) {
    // text is the entry to preselect; with all set the search is empty, so every product is
    // listed. The picker is created once, on first use, and reused after that.
    const QString current = text;
    QString search = all ? QString() : text;
    CSysBLL::GetSafeString(search);
    if (!m_pProductPicker) {
        m_pProductPicker = new CBaseDataPickerDlg(m_owner);
        m_pProductPicker->m_nReplyKind = 1;
        connect(m_pProductPicker, &CBaseDataPickerDlg::PickedForGrid, this,
                &CProductRowsGrid::OnPickerChoice);
    }
    m_pProductPicker->ShowPicker(m_nMode, true);
    m_pProductPicker->m_strMode = QStringLiteral("product");
    m_pProductPicker->m_strOwnerName = m_opt.productOwner;
    m_pProductPicker->m_bGridReply = true;
    m_pProductPicker->ResetAddBar();
    CProductBLL product;
    QString err;
    // Queries by barcode while a shared-barcode choice is pending, and by name fragment otherwise.
    CppSQLite3Query q = m_nBarcodeChoice
                            ? product.QueryProductNameByCode(BookHost::Database(), search)
                            : product.QueryProductName(BookHost::Database(), search, err);
    // While the picker loads against the grid, m_bWalking keeps any active-cell change from being
    // handled as a click.
    m_bWalking = true;
    m_pProductPicker->LoadGridQuery(q, m_grid, ColName, current, m_nPickerFromArrow != 0, barcode);
    m_bWalking = false;
}

void CProductRowsGrid::ShowUnitPicker(const QString& unit) {
    if (!m_pUnitPicker) {
        m_pUnitPicker = new CBaseDataPickerDlg(m_owner);
        m_pUnitPicker->m_nReplyKind = 1;
        connect(m_pUnitPicker, &CBaseDataPickerDlg::PickedForGrid, this,
                &CProductRowsGrid::OnPickerChoice);
    }
    m_pUnitPicker->ShowPicker(m_nMode, true);
    m_pUnitPicker->m_strMode = QStringLiteral("unit");
    m_pUnitPicker->m_strOwnerName = m_opt.unitOwner;
    m_pUnitPicker->m_bGridReply = true;
    m_pUnitPicker->ResetAddBar();
    m_bWalking = true;
    // Lists every unit, with the row's current unit preselected.
    m_pUnitPicker->LoadGridQuery(CProductBLL().queryUnit(BookHost::Database(), QString()), m_grid,
                                 ColUnit, unit, false, QString());
    m_bWalking = false;
}

void CProductRowsGrid::OnPickerChoice(const QString& kind, const QString& text) {
    // A product choice may come as "name~qty": "Tea~3" looks up Tea with quantity 3, and "Tea~"
    // uses 1. Text with more than one '~' is taken whole as the name. Any other kind is a unit and
    // goes into the active row.
    m_strDefaultQuantity = QStringLiteral("1.00");
    if (kind == QLatin1String("product")) {
        QString name = text;
        const QStringList parts = text.split(QLatin1Char('~'));
        if (parts.size() == 2) {
            name = parts[0];
            m_strDefaultQuantity = parts[1].isEmpty() ? QStringLiteral("1") : parts[1];
        }
        if (name.isEmpty()) return;
        int col = 0, row = 0;
        m_grid->GetActiveCell(&col, &row);
        // Chosen from the arrow's list with the mouse: the quantity is what is typed next.
        // (After Enter the walk moves on by itself.)
        const bool fromArrow = m_nPickerFromArrow == 1 && !m_bConfirming;
        if (LookupProductByName(name) == 1 && fromArrow && row >= 1) {
            SelectCellText(ColQuantity, row);
            HighlightActiveRow();
        }
        return;
    }
    int col = 0, row = 0;
    m_grid->GetActiveCell(&col, &row);
    if (row >= 1) SetCell(ColUnit, row, text);
}

// ---- Grid events

void CProductRowsGrid::OnGridClick(int col, int row) {
    // OnGridClick also runs for moves made by the Up/Down keys, and it sets m_nPrevRow for the
    // row-leaving check on the next call.
    if (m_pProductPicker && col != ColName) m_pProductPicker->hide();
    if (row != m_nPrevRow) {
        // Leaving a row without a name leaves nothing of it behind.
        if (m_nPrevRow >= 1 && m_nPrevRow <= m_grid->GetMaxRows() &&
            Cell(ColName, m_nPrevRow).trimmed().isEmpty())
            WipeRow(m_nPrevRow, false);
        if (m_pProductPicker) m_pProductPicker->hide();
    }
    m_nPrevRow = row;
    if (m_pUnitPicker) m_pUnitPicker->hide();
    if (row >= 1) {
        // The arrow lists all products. m_nPickerFromArrow = 1 lets a mouse choice jump on to the
        // quantity.
        if (col == ColNameArrow) {
            m_nPickerFromArrow = 1;
            m_nBarcodeChoice = 0;
            ShowProductPicker(Cell(ColName, row), Cell(ColLookedCode, row), true);
        } else if (col == ColUnit || col == ColUnitArrow) {
            // A unit fixed by the looked-up product cannot be changed: the click moves the active
            // cell to column 0 instead of opening the unit picker.
            if (!Cell(ColFixedUnit, row).isEmpty())
                MoveToCell(0, row);
            else
                ShowUnitPicker(Cell(ColUnit, row));
        } else if (col == ColName || col == ColQuantity || col == ColPrice || col == ColMoney) {
            SelectCellText(col, row);
        }
    }
    HighlightActiveRow();
}

void CProductRowsGrid::OnGridEditEnd(int col, int row) {
    Q_UNUSED(row);
    // Lookups run for user edits only; edits ended during a walk or picker load are ignored.
    if (m_bWalking) return;
    if (col == ColCode)
        LookupProductByCode();
    else if (col == ColName)
        LookupProductByName(QString());
}

void CProductRowsGrid::OnGridValueChange(int col, int row) {
    // Quantity or price sets money = quantity × price at the money decimals. Money sets price =
    // money ÷ quantity; for example, 10 with quantity 4 gives price 2.5.
    if (col == ColQuantity || col == ColPrice) {
        m_grid->SetCellText(
            ColMoney, row,
            TqbNumber::fixed(CellNumber(ColQuantity, row) * CellNumber(ColPrice, row),
                             BookHost::MoneyDecimal()));
    } else if (col == ColMoney) {
        const double quantity = CellNumber(ColQuantity, row);
        // Without a quantity there is no price to work out; the price stays as it is.
        if (qAbs(quantity) >= 0.000001)
            m_grid->SetCellText(
                ColPrice, row,
                TqbNumber::fixed(CellNumber(ColMoney, row) / quantity, BookHost::PriceDecimal()));
    }
    Changed();
}

void CProductRowsGrid::OnGridKeyInput(int col, int row, int key) {
    // Typing in the name cell opens the picker filtered by the text; keys for moving, confirming
    // and modifiers are ignored.
    if (col != ColName) return;
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
            return;
        default:
            break;
    }
    int activeCol = 0, activeRow = 0;
    m_grid->GetActiveCell(&activeCol, &activeRow);
    // Acts only while the typed cell is still the active one.
    if (activeCol != ColName || activeRow != row) return;
    const QString text = m_grid->GetCellData(ColName, row);
    const QString lookupKey = QStringLiteral("%1_%2").arg(text).arg(row);
    // The same text on the same row, such as "Tea_3" right after a lookup filled it, does not
    // reopen the picker.
    if (lookupKey == m_strLastLookupKey) return;
    m_strLastLookupKey = lookupKey;
    m_nPickerFromArrow = 0;
    if (m_nBarcodeChoice == 0)
        ShowProductPicker(text, Cell(ColCode, row), false);
    else
        m_nBarcodeChoice = 0;
}

void CProductRowsGrid::OnGridKeyDown(int key, Qt::KeyboardModifiers, bool* handled) {
    // Up and Down move a visible picker's selection or else move between rows with wrap-around.
    // Enter confirms a picker selection and then walks to the next cell.
    int col = 0, row = 0;
    m_grid->GetActiveCell(&col, &row);
    const int maxRows = m_grid->GetMaxRows();
    const bool pickerOpen = m_pProductPicker && m_pProductPicker->isVisible();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        *handled = true;
        if (pickerOpen) {
            m_pProductPicker->MoveSelection(key == Qt::Key_Down ? 1 : 0);
            return;
        }
        if (m_pUnitPicker && m_pUnitPicker->isVisible()) {
            m_pUnitPicker->MoveSelection(key == Qt::Key_Down ? 1 : 0);
            return;
        }
        // With 10 rows, Up on row 1 goes to row 10 and Down on row 10 goes to row 1.
        if (row < 1) row = 1;
        int target = key == Qt::Key_Up ? row - 1 : row + 1;
        if (target < 1) target = maxRows;
        if (target > maxRows) target = 1;
        MoveToCell(qMax(col, 1), target);
        // MoveToCell suppresses the click handling, so OnGridClick is called here itself.
        OnGridClick(qMax(col, 1), target);
        return;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    *handled = true;
    if (m_pProductPicker) {
        BookHost::HideHint();
        if (pickerOpen && m_pProductPicker->m_nCurSel != -1) {
            // m_bConfirming keeps OnPickerChoice from jumping to the quantity; the walk below
            // picks the next cell instead.
            m_bConfirming = true;
            m_pProductPicker->ConfirmFirstSelection();
            m_bConfirming = false;
        }
    }
    if (m_pUnitPicker && m_pUnitPicker->isVisible() && m_pUnitPicker->m_nCurSel != -1)
        m_pUnitPicker->ConfirmFirstSelection();
    // Read again because a confirmed choice may have changed the row.
    m_grid->GetActiveCell(&col, &row);
    if (row < 1) row = 1;
    int nextCol = col, nextRow = row;
    if (col == ColCode) {
        // A barcode that was found goes on to the next row's barcode, adding a row when this is
        // the last one; one that was not found goes on to the name.
        if (LookupProductByCode() == 1) {
            if (row == m_grid->GetMaxRows()) m_grid->SetMaxRows(row + 1);
            nextCol = ColCode;
            nextRow = row + 1;
        } else {
            nextCol = ColName;
        }
        // A barcode shared by several products left its list open under the name cell.
        if (m_pProductPicker && m_pProductPicker->isVisible()) return;
    } else if (col == ColName) {
        LookupProductByName(QString());
        // A looked-up product fixes the unit: the walk goes on to the quantity.
        nextCol = Cell(ColFixedUnit, row).isEmpty() ? int(ColUnit) : int(ColQuantity);
    } else if (col == ColUnit || col == ColUnitArrow) {
        nextCol = ColQuantity;
    } else if (col == ColQuantity) {
        nextCol = ColPrice;
    } else if (col == ColPrice) {
        nextCol = ColMoney;
    } else {
        // From the money, the remark or any other column, the row is finished and the walk goes to
        // the next row's barcode.
        Changed();
        if (row == m_grid->GetMaxRows()) m_grid->SetMaxRows(row + 1);
        nextCol = ColCode;
        nextRow = row + 1;
    }
    if (m_pUnitPicker) m_pUnitPicker->hide();
    if (nextRow != row) {
        // The walk does not pass through OnGridClick, so m_nPrevRow is updated here to the row it
        // reached.
        m_nPrevRow = nextRow;
        if (m_pProductPicker) m_pProductPicker->hide();
    }
    SelectCellText(nextCol, nextRow);
    HighlightActiveRow();
    if (nextCol == ColCode || nextCol == ColUnit) {
        // Opening the editor by the program must not count as typing in the new cell.
        m_strLastLookupKey = QStringLiteral("%1_%2").arg(Cell(ColName, nextRow)).arg(nextRow);
    }
}

void CProductRowsGrid::OnGridFocusLost() {
    // A picker is hidden only when it is visible, is not the active window, and focus has not
    // moved into the picker or back into the grid.
    for (CBaseDataPickerDlg* p : {m_pProductPicker.data(), m_pUnitPicker.data()})
        if (p && p->isVisible() && !p->isActiveWindow() &&
            !(QApplication::focusWidget() && p->isAncestorOf(QApplication::focusWidget())) &&
            !(QApplication::focusWidget() && m_grid->isAncestorOf(QApplication::focusWidget())))
            p->hide();
}

// ---- Row menu

void CProductRowsGrid::OnGridContextMenu(int col, int row, const QPoint& globalPos) {
    // The clicked row (the header maps to row 1) becomes the active row and is highlighted before
    // the menu opens; a dismissed menu gives no action.
    int activeCol = 0, activeRow = 0;
    m_grid->GetActiveCell(&activeCol, &activeRow);
    Q_UNUSED(col);
    if (row < 1) row = 1;
    MoveToCell(qMax(activeCol, 1), row);
    m_nPrevRow = row;
    HighlightActiveRow();
    QMenu menu(m_owner);
    menu.addAction(QStringLiteral("插入空白行"))->setData(int(CmdInsertRow));
    menu.addSeparator();
    menu.addAction(QStringLiteral("复制当前行"))->setData(int(CmdCopyRow));
    menu.addSeparator();
    menu.addAction(QStringLiteral("删除当前行"))->setData(int(CmdDeleteRow));
    menu.addSeparator();
    menu.addAction(QStringLiteral("清空所有行"))->setData(int(CmdClearRows));
    QAction* chosen = CSkinMenu::GetInstance()->TrackPopupMenu(&menu, globalPos, m_owner);
    if (chosen) RowOperation(row, chosen->data().toInt());
}

void CProductRowsGrid::RowOperation(int row, int kind) {
    // Rows out of range are ignored. The operations read the active cell, so it is moved to the
    // row first.
    if (row < 1 || row > m_grid->GetMaxRows()) return;
    int col = 0, active = 0;
    m_grid->GetActiveCell(&col, &active);
    if (active != row) MoveToCell(qMax(col, 1), row);
    m_nPrevRow = row;
    switch (kind) {
        case CmdInsertRow:
            InsertRow();
            break;
        case CmdCopyRow:
            CopyRow();
            break;
        case CmdDeleteRow:
            DeleteRow();
            break;
        case CmdClearRows:
            ClearRows();
            break;
        default:
            break;
    }
}

// Shifts the rows from the last filled one down to this row by one, starting from the bottom so no
// row is overwritten before it is copied. The arrow column is skipped because its glyph belongs to
// the highlight. With rows 1–3 filled, inserting at 2 moves 3 to 4 and 2 to 3, then clears row 2.
// Below the last filled row nothing happens.
void CProductRowsGrid::InsertRow() {
    int col = 0, row = 0;
    m_grid->GetActiveCell(&col, &row);
    if (row < 1) return;
    const int last = LastFilledRow();
    if (last < row) return;
    if (last == m_grid->GetMaxRows()) m_grid->SetMaxRows(last + 1);
    for (int r = last; r >= row; --r)
        for (int c = 1; c <= kColumns; ++c)
            if (c != ColNameArrow) SetCell(c, r + 1, m_grid->GetCellData(c, r));
    WipeRow(row, false);
    // WipeRow keeps the remark, so it is cleared here.
    SetCell(ColRemark, row, QString());
    HighlightActiveRow();
    Changed();
}

// Copies the row to the first row after the last filled one. The grid grows when either of its two
// bottom rows has a name: with 10 rows and a name on row 9, it grows to 11 and the copy lands on
// row 10.
void CProductRowsGrid::CopyRow() {
    int col = 0, row = 0;
    m_grid->GetActiveCell(&col, &row);
    if (row < 1 || Cell(ColName, row).trimmed().isEmpty()) return;
    const int maxRows = m_grid->GetMaxRows();
    if (!Cell(ColName, maxRows - 1).trimmed().isEmpty() ||
        !Cell(ColName, maxRows).trimmed().isEmpty())
        m_grid->SetMaxRows(maxRows + 1);
    const int target = LastFilledRow() + 1;
    for (int c = ColCode; c <= ColRemark; ++c)
        if (c != ColNameArrow) SetCell(c, target, m_grid->GetCellData(c, row));
    HighlightActiveRow();
    Changed();
}

// Above the last filled row, the rows below move up, the bottom row is cleared, and the count
// drops by one, or is set to minRows when the last filled row is within minRows. Otherwise the row
// is cleared and one row is dropped when there are more than minRows and the row is not the bottom
// one. For example, with minRows 5, 8 rows and 6 filled, deleting row 2 leaves 7.
void CProductRowsGrid::DeleteRow() {
    int col = 0, row = 0;
    m_grid->GetActiveCell(&col, &row);
    if (row < 1) return;
    int last = LastFilledRow();
    if (last == 0) last = row;
    const int maxRows = m_grid->GetMaxRows();
    if (row < last) {
        for (int r = row; r < maxRows; ++r)
            for (int c = 1; c <= kColumns; ++c)
                if (c != ColNameArrow) SetCell(c, r, m_grid->GetCellData(c, r + 1));
        for (int c = 1; c <= kColumns; ++c)
            if (c != ColNameArrow) SetCell(c, maxRows, QString());
        m_grid->SetMaxRows(last <= m_opt.minRows ? m_opt.minRows : maxRows - 1);
    } else {
        WipeRow(row, false);
        SetCell(ColRemark, row, QString());
        if (maxRows > m_opt.minRows && row != maxRows) m_grid->SetMaxRows(maxRows - 1);
    }
    HighlightActiveRow();
    Changed();
}

void CProductRowsGrid::ClearRows() {
    // Clears columns 1 to kColumns of every data row; the header row, column 0 and the row count
    // are kept.
    m_grid->ClearRange(1, 1, kColumns, m_grid->GetMaxRows());
    MoveToCell(0, 0);
    m_nPrevRow = 0;
    Changed();
}
