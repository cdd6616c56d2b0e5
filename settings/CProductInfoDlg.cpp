/*
 * Builds the product page on CInfoPageBase: an add row of name, barcode, stock, unit and two price
 * fields above a grid filled through the overrides below. A load runs StartList first, which keeps
 * the filter and the ordered ids from QueryOrder. ListRows then reads any slice of those ids, and
 * FillRow writes each row into the grid. Decimal places come from the page host, or 2 without one,
 * and apply to both the add-row edits and the grid's number columns. Adding, deleting, exporting
 * and the unit list all go through CProductBLL on Db().
 */
#include "CProductInfoDlg.h"

#include <QHash>
#include <QKeyEvent>
#include <QTimer>

#include "CBaseDataPickerDlg.h"
#include "CGrapChexBox.h"
#include "CGridUtil.h"
#include "CSkinBtn.h"
#include "CImageTextBtn.h"
#include "CImportDlg.h"
#include "CIniFile.h"
#include "CPlatform.h"
#include "CNumberEdit.h"
#include "CProductBLL.h"
#include "CSheetExport.h"
#include "CSkinEdit.h"
#include "CSkinMessageBox.h"
#include "CSpreadGrid.h"
#include "CSpreadGridCellType.h"
#include "CFlatEdit.h"
#include "IPageHost.h"
#include "ProductTitle.h"
#include "RecordFuncUse.h"
#include "TqbNumber.h"
#include "CppSQLite3Exception.h"

namespace {

// One placement shared by every hint at the name field: empty, taken or failed save.
const FieldHintSpot kNameHint = FieldHintSpot::BottomLeft(20, 10, 2000);

// Tries TqbNumber::parseAmount first; when that fails, it falls back to whatever number leads the
// text.
double Num(const QString& text) {
    double v = 0;
    return TqbNumber::parseAmount(text, v) ? v : TqbNumber::leadingDouble(text);
}

// Where the other-settings page marks a change of the decimal places.
QString IniPath() { return CPlatform::ProgramFolder() + QStringLiteral("TQBMain.ini"); }

}  // namespace

// The add-row fields exist before ApplyEditSettings sets their limits, and InitGrid runs last. Row
// 0 holds name and barcode; row 1 holds stock, unit and prices.
CProductInfoDlg::CProductInfoDlg(QWidget* parent) : CInfoPageBase(parent) {
    setObjectName(QStringLiteral("productPage"));
    m_pAddBtn->setText(QStringLiteral("添加商品"));
    m_pImportBtn->setText(QStringLiteral("导入商品资料"));
    m_pSearch->SetCueText(SearchCueText());
    m_pName = new CSkinEdit(this);
    m_pName->setObjectName(QStringLiteral("addName"));
    m_pCode = new CSkinEdit(this);
    m_pCode->setObjectName(QStringLiteral("addCode"));
    m_pStock = new CNumberEdit(this);
    m_pStock->setObjectName(QStringLiteral("addStock"));
    m_pUnit = new CImageTextBtn(QStringLiteral("单位"), this);
    m_pUnit->setObjectName(QStringLiteral("addUnit"));
    m_pInPrice = new CNumberEdit(this);
    m_pInPrice->setObjectName(QStringLiteral("addInPrice"));
    m_pOutPrice = new CNumberEdit(this);
    m_pOutPrice->setObjectName(QStringLiteral("addOutPrice"));
    AddRowField(0, QStringLiteral("品名及规格(必填)"), m_pName, 110);
    AddRowField(0, QStringLiteral("商品条码"), m_pCode, 55);
    AddRowField(1, QStringLiteral("库存数量"), m_pStock, 60);
    AddRowField(1, QStringLiteral("单位"), m_pUnit, 30);
    AddRowField(1, QStringLiteral("最近进货价"), m_pInPrice, 68);
    AddRowField(1, QStringLiteral("销售价"), m_pOutPrice, 45);
    connect(m_pUnit, &QPushButton::clicked, this, &CProductInfoDlg::ShowUnitList);
    ApplyEditSettings();
    m_pSaveBtn->hide();
    m_pCancelBtn->hide();
    InitGrid();
}

CProductInfoDlg::~CProductInfoDlg() = default;

QString CProductInfoDlg::SearchCueText() const {
    return QStringLiteral("请输入品名规格或商品条码关键字查找");
}

// One entry per grid column from column 1: index 3 (品名及规格) is NameColumn 4, index 8 is EditColumn
// 9 and index 11 (ID) is IdColumn 12.
QList<CInfoPageBase::Column> CProductInfoDlg::Columns() const {
    return {{QStringLiteral("行号"), 0.04},      {QStringLiteral("行号"), 0.06},
            {QStringLiteral("商品条码"), 0.14},  {QStringLiteral("品名及规格"), -1},
            {QStringLiteral("单位"), 0.06},      {QStringLiteral("库存数量"), 0.1},
            {QStringLiteral("最近进货价"), 0.1}, {QStringLiteral("销售价"), 0.1},
            {QStringLiteral("操作"), 0.08},      {QStringLiteral("操作"), 0.08},
            {QStringLiteral("删除标记"), 0},     {QStringLiteral("ID"), 0}};
}

QString CProductInfoDlg::WidestText(int col) const {
    // A 13-digit barcode, the common one, is read in full.
    return col == 3 ? QStringLiteral("6901234567890") : QString();
}

// The name is limited to 50 characters and the barcode to 20. Stock allows 8 integer digits with
// the count decimals, and each price 7 with the price decimals. Refresh calls this again when the
// decimals change.
void CProductInfoDlg::ApplyEditSettings() {
    IPageHost* host = PageHost();
    const int count = host ? host->CountDecimal() : 2;
    const int price = host ? host->PriceDecimal() : 2;
    m_pName->SetMaxLength(50);
    m_pCode->SetMaxLength(20);
    // The line edit's own limit holds for every way text gets in (keys, input methods, paste).
    m_pName->setMaxLength(50);
    m_pCode->setMaxLength(20);
    m_pStock->SetMaxIntDigits(8);
    m_pStock->SetDecimalPlaces(count);
    for (CNumberEdit* e : {m_pInPrice, m_pOutPrice}) {
        e->SetMaxIntDigits(7);
        e->SetDecimalPlaces(price);
    }
}

// Stock (column 6) takes the count decimals; both prices (columns 7 and 8) take the price
// decimals.
void CProductInfoDlg::PrepareNumberColumns() {
    IPageHost* host = PageHost();
    const int count = host ? host->CountDecimal() : 2;
    const int price = host ? host->PriceDecimal() : 2;
    CSpreadGridCellType t;
    m_pGrid->SetTypeCurrencyEx(&t, 0x10C20000, count, -99999999999999.0, 999999999999.0, true);
    m_pGrid->SetCellType(6, -1, t);
    m_pGrid->SetTypeCurrencyEx(&t, 0x10C20000, price, -99999999999999.0, 999999999999.0, true);
    m_pGrid->SetCellType(7, -1, t);
    m_pGrid->SetCellType(8, -1, t);
}

void CProductInfoDlg::Refresh() {
    // The other-settings page marks a change of the decimal places here.
    if (CIniFile::GetPrivateProfileString(QStringLiteral("OTHERSET"), QStringLiteral("Report"),
                                          QString(), IniPath()) == QLatin1String("1")) {
        // This runs before the base refresh, so the reload already sees the new decimals. Writing
        // 0 back makes the rebuild happen once per change.
        ApplyEditSettings();
        InitGrid();
        CIniFile::WritePrivateProfileString(QStringLiteral("OTHERSET"), QStringLiteral("Report"),
                                            QStringLiteral("0"), IniPath());
    }
    CInfoPageBase::Refresh();
}

// Ids, names and match keys are collected at the same index for each row. With a filter,
// MatchOrder returns the indices in their new order; for example, 2,0,1 puts the third row first.
// names may be null.
bool CProductInfoDlg::QueryOrder(const QString& filter, std::vector<qint64>* ids,
                                 QStringList* names) {
    QString err;
    CppSQLite3Query q = CProductBLL().QueryProductOrder(Db(), filter, err);
    // No row is a list like any other; only a failed query leaves the grid as it was.
    if (!err.isEmpty()) return false;
    std::vector<qint64> found;
    QStringList foundNames;
    std::vector<MatchKey> keys;
    const QString upper = filter.toUpper();
    for (; !q.eof(); q.nextRow()) {
        found.push_back(q.getInt64Field(0));
        // An unfiltered, id-only list needs nothing more, so the name is not read.
        if (!names && filter.isEmpty()) continue;
        const QString name = q.getStringField(1);
        // Names holding the text first, the earlier the better, then the initials' matches;
        // the shorter name first where those agree.
        if (!filter.isEmpty())
            keys.push_back({int(name.indexOf(filter)), int(q.getStringField(2).indexOf(upper)),
                            int(name.size())});
        if (names) foundNames << name;
    }
    q.finalize();
    if (filter.isEmpty()) {
        *ids = std::move(found);
        if (names) *names = std::move(foundNames);
        return true;
    }
    // Each index from MatchOrder picks an id and its name together.
    ids->clear();
    ids->reserve(found.size());
    if (names) names->clear();
    for (const qsizetype i : MatchOrder(keys)) {
        ids->push_back(found[size_t(i)]);
        if (names) names->append(foundNames[i]);
    }
    return true;
}

// Returns the row count, or -1 when the query failed; in that case the previous list and filter
// stay.
int CProductInfoDlg::StartList(const QString& filter) {
    std::vector<qint64> ids;
    if (!QueryOrder(filter, &ids, nullptr)) return -1;
    m_listIds = std::move(ids);
    m_strListFilter = filter;
    return int(m_listIds.size());
}

// The slice is clipped at the list's end. For example, with 50 ids, from 40 and count 20 read ids
// 40 to 49 in one query. An empty slice gives an empty list; a closed database gives nullopt.
std::optional<QList<QStringList>> CProductInfoDlg::ListRows(int from, int count) {
    QList<QStringList> rows;
    const int last = qMin(from + count, int(m_listIds.size()));
    if (from >= last) return rows;
    // Closed while a backup copies the book: the fill asks again later.
    if (!Db().isOpen()) return std::nullopt;
    QString ids;
    QHash<qint64, int> slot;
    for (int i = from; i < last; ++i) {
        if (i > from) ids += u',';
        ids += QString::number(m_listIds[size_t(i)]);
        // slot puts each row at its list position, whatever order the query returns them in.
        slot.insert(m_listIds[size_t(i)], i - from);
    }
    std::vector<QStringList> read(size_t(last - from));
    const QString& filter = m_strListFilter;
    const QString upper = filter.toUpper();
    static const QString none = QStringLiteral("-1");
    CppSQLite3Query q = CProductBLL().QueryProductRows(Db(), ids);
    for (; !q.eof(); q.nextRow()) {
        const auto at = slot.constFind(q.getInt64Field(0));
        if (at == slot.constEnd()) continue;
        const QString name = q.getStringField(2);
        QStringList f;
        // The first eight fields are what FillRow uses, with the id last. They are followed by the
        // name and initials match positions for the list's filter (-1 without one), the name
        // length and a 0.
        f.reserve(12);
        f << q.getStringField(1) << name << q.getStringField(3) << q.getStringField(4)
          << q.getStringField(5) << q.getStringField(6) << q.getStringField(7)
          << q.getStringField(0);
        if (filter.isEmpty())
            f << none << none;
        else
            f << QString::number(name.indexOf(filter))
              << QString::number(q.getStringField(8).indexOf(upper));
        f << QString::number(name.size()) << QStringLiteral("0");
        read[size_t(*at)] = std::move(f);
    }
    q.finalize();
    rows.reserve(qsizetype(read.size()));
    // A product deleted since the list was ordered has no row left.
    for (QStringList& f : read)
        if (!f.isEmpty()) rows.append(std::move(f));
    return rows;
}

// Fields 0 to 2 go in as text to columns 3 to 5. Fields 3 to 5 go in as numbers to columns 6 to 8,
// so the column types format them. Field 6 goes to column 11 and the id to column 12.
void CProductInfoDlg::FillRow(int row, const QStringList& f) {
    for (int i = 0; i < 3; ++i) m_pGrid->SetCellText(3 + i, row, f.value(i));
    for (int i = 3; i < 6; ++i) m_pGrid->SetFloat(3 + i, row, Num(f.value(i)));
    m_pGrid->SetCellText(11, row, f.value(6));
    m_pGrid->SetCellText(12, row, f.value(7));
}

std::vector<CIdNameItem> CProductInfoDlg::SuggestionItems(const QString& filter) {
    std::vector<qint64> ids;
    QStringList names;
    std::vector<CIdNameItem> items;
    if (!QueryOrder(filter, &ids, &names)) return items;
    items.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) items.emplace_back(int(ids[i]), names[qsizetype(i)]);
    return items;
}

// The picker is built once and reused; each call clears its add bar and reads the units afresh.
void CProductInfoDlg::ShowUnitList() {
    if (!m_pUnitList) {
        m_pUnitList = new CBaseDataPickerDlg(this);
        m_pUnitList->setObjectName(QStringLiteral("unitList"));
        m_pUnitList->m_nReplyKind = 5;
        // The add bar lets the user type a unit that is not in the list yet.
        m_pUnitList->ShowPicker(2, true);
        m_pUnitList->m_strMode = QStringLiteral("unit");
        m_pUnitList->m_strOwnerName = QStringLiteral("ProdcutDlg");
    }
    m_pUnitList->ResetAddBar();
    // The chosen unit becomes the button's caption.
    m_pUnitList->LoadQuery(CProductBLL().queryUnit(Db(), QString()), m_pUnit, QString(), true);
}

void CProductInfoDlg::BackgroundClicked() {
    CInfoPageBase::BackgroundClicked();
    if (m_pUnitList) m_pUnitList->hide();
}

bool CProductInfoDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pUnit && event->type() == QEvent::FocusOut && m_pUnitList) {
        // Decided once the focus has settled: the list's own name edit may be taking it.
        QTimer::singleShot(0, this, [this] {
            if (m_pUnitList->isVisible() && !m_pUnitList->isActiveWindow() && !m_pUnit->hasFocus())
                m_pUnitList->hide();
        });
    }
    if (watched == m_pUnit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter on the unit button opens the list; Up, Down and Enter then walk and take it.
        const bool open = m_pUnitList && m_pUnitList->isVisible();
        if (open && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            // MoveSelection gets 1 for Down and 0 for Up; consuming the key keeps focus on the
            // button.
            m_pUnitList->MoveSelection(key == Qt::Key_Down ? 1 : 0);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (open && !m_pUnitList->CurrentText().isEmpty())
                m_pUnitList->ConfirmSelection();
            else
                ShowUnitList();
            return true;
        }
    }
    return CInfoPageBase::eventFilter(watched, event);
}

// Clears the add row and puts the unit caption back to the placeholder, which SaveAddRow reads as
// no unit.
void CProductInfoDlg::ClearAddRow() {
    m_pSelectAll->SetChecked(0);
    m_pName->SetValueText(QString());
    m_pCode->SetValueText(QString());
    m_pStock->SetValue(QString());
    m_pInPrice->SetValue(QString());
    m_pOutPrice->SetValue(QString());
    m_pUnit->setText(QStringLiteral("单位"));
    m_pName->setFocus();
}

QWidget* CProductInfoDlg::FirstAddField() const { return m_pName; }

// Every value is read before the name check, and a blank number field counts as 0. Result 0 means
// saved and 2 means the name exists. Anything else, including a thrown database error, is a
// failure.
void CProductInfoDlg::SaveAddRow() {
    const QString name = Clean(m_pName->text());
    const QString code = Clean(m_pCode->text());
    QString unit = Clean(m_pUnit->text());
    if (unit == QStringLiteral("单位")) unit.clear();
    auto number = [](QLineEdit* e) {
        const QString t = Clean(e->text());
        return t.isEmpty() ? 0.0 : Num(t);
    };
    const double stock = number(m_pStock);
    const double inPrice = number(m_pInPrice);
    const double outPrice = number(m_pOutPrice);
    if (name.isEmpty()) {
        Hint(m_pName, QStringLiteral("品名及规格不能为空！"), kNameHint);
        m_pName->setFocus();
        return;
    }
    // Flag 0: a product of this name stays as it is (its stock must only change through the
    // ledger), and the page says the name is taken.
    int result = -1;
    try {
        result = CProductBLL().addProduct(Db(), name, code, stock, inPrice, outPrice, unit,
                                          QString(), 2, stock, 0);
    } catch (const CppSQLite3Exception&) {
        result = -1;
    }
    if (result == 0) {
        ReportSaved();
        LoadRows();
        ClearAddRow();
        RecordFuncUse(QStringLiteral("3036"));
    } else if (result == 2) {
        Hint(m_pName, QStringLiteral("品名及规格已经存在！"), kNameHint);
        m_pName->setFocus();
    } else {
        Hint(m_pName, QStringLiteral("添加失败，请稍候重试.."), kNameHint);
    }
}

// Check 0 or 1 gets a plain confirm and becomes the delete flag. Check 2 means the stock is not
// zero; the clear-stock button then deletes with flag 1. Any other check is reported, and nothing
// is deleted.
bool CProductInfoDlg::DeleteOne(int, int id, const QString& name) {
    CProductBLL bll;
    const int check = bll.checkProduct(Db(), name);
    const QString caption = ProductTitle();
    int answer = 0;
    int flag = 0;
    switch (check) {
        case 0:
        case 1:
            answer = SkinMessageBox(caption, QStringLiteral("您确定要删除该记录吗？"), 0x20, 1,
                                    QString(), QString(), this);
            flag = check;
            break;
        case 2:
            answer = SkinMessageBox(caption, QStringLiteral("该货品当前数量不为零，确定要删除吗？"),
                                    0x20, -1, QStringLiteral("库存清零并删除"),
                                    QStringLiteral("  取消  "), this);
            flag = 1;
            break;
        default:
            SkinMessageBox(caption, QStringLiteral("商品%1检查有误，请稍候重试").arg(name), 0x40, 0,
                           QString(), QString(), this);
            return false;
    }
    if (answer != 1) return false;
    // The grid reloads only when DeleteProduct returns 0.
    if (bll.DeleteProduct(Db(), id, name, flag) != 0) return false;
    LoadRows();
    return true;
}

// Deletes without asking: a failed check gives -1, check 0 uses flag 0, and 1 or 2 use flag 1,
// like a confirmed single delete.
int CProductInfoDlg::DeleteInBatch(int id, const QString& name) {
    CProductBLL bll;
    const int check = bll.checkProduct(Db(), name);
    if (check < 0) return -1;
    return bll.DeleteProduct(Db(), id, name, check == 0 ? 0 : 1);
}

// For example, three ticked products with one at check 2 give one question about 1 product. With
// none, the batch goes on unasked.
bool CProductInfoDlg::ConfirmBatch(const QList<BatchItem>& items) {
    // The batch clears the stock of what it deletes: the products with entries and stock are
    // told once, with the same buttons as a single delete.
    CProductBLL bll;
    int withStock = 0;
    for (const BatchItem& item : items)
        if (bll.checkProduct(Db(), item.name) == 2) ++withStock;
    if (withStock == 0) return true;
    return SkinMessageBox(
               ProductTitle(),
               QStringLiteral("选中的商品中有%1条当前数量不为零，确定要删除吗？").arg(withStock),
               0x20, -1, QStringLiteral("库存清零并删除"), QStringLiteral("  取消  "), this) == 1;
}

QString CProductInfoDlg::BatchFailText(const QString& name) const {
    return QStringLiteral("商品:  %1 \r\n\r\n删除失败，请问是否继续其他删除").arg(name);
}

// The heading, field and format lists line up column by column, six each.
void CProductInfoDlg::ExportIds(const QString& ids) {
    const int r = ExportQueryToExcel(
        QStringLiteral("商品资料"), CProductBLL().queryProductByIds(Db(), ids),
        QStringLiteral("品名及规格（必填）,商品条码,单位,库存数量,最近进货价,销售价"),
        QStringLiteral("productName,productCode,unit,curStock,inPrice,outPrice"),
        QStringLiteral("-1,-1,-1,6,6,6"), this);
    (void)r;  // the export has said why it failed
}

// Opening is logged; 3041 and a reload follow only when the import is accepted.
void CProductInfoDlg::Import() {
    RecordFuncUse(QStringLiteral("3040"));
    CImportDlg dlg(this);
    dlg.m_nMode = CImportDlg::ModeProducts;
    if (dlg.DoModal() == QDialog::Accepted) {
        LoadRows();
        RecordFuncUse(QStringLiteral("3041"));
    }
}

// Joins the same six columns that EditorWidths measures and ApplySavedRow writes back.
QString CProductInfoDlg::EditorRowText(int row) {
    QStringList f;
    for (int c = 3; c <= 8; ++c) f << CellText(c, row);
    return f.join(u'~');
}

QList<int> CProductInfoDlg::EditorWidths() {
    QList<int> w;
    for (int c = 3; c <= 8; ++c) {
        int cw = 0;
        m_pGrid->GetColWidthInPixels(c, &cw);
        w << cw;
    }
    return w;
}

// Leaves the delete-mark and id columns as they are.
void CProductInfoDlg::ApplySavedRow(int row, const QStringList& f) {
    for (int i = 0; i < 3; ++i) m_pGrid->SetCellText(3 + i, row, f.value(i));
    for (int i = 3; i < 6; ++i) m_pGrid->SetFloat(3 + i, row, Num(f.value(i)));
}

QStringList CProductInfoDlg::FeatureCodes() const {
    return {QStringLiteral("3037"), QStringLiteral("3038"), QStringLiteral("3039"),
            QStringLiteral("3042"), QStringLiteral("3043")};
}
