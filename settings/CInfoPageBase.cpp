/*
 * Carries the common machinery of a settings list page: a grid of records, a search box with a
 * suggestion list, an add row of labelled fields, batch delete and export of ticked rows, and an
 * editor laid over a single row. Loading runs LoadRows, then StartList (QueryRows into m_loaded),
 * then FillGrid, which sets the cell types and starts m_pFill. m_pFill then calls ReadRows step by
 * step, and each row goes through the FillRow hook, until OnFillFinished settles the count.
 * m_nRowCount is always the next grid row to fill, so rows 1 to m_nRowCount - 1 match m_arrRows.
 * Every tick, delete and edit works only inside that range. The page-specific parts, such as
 * Columns, the column indexes, QueryRows, DeleteInBatch and ApplySavedRow, are reached through
 * these calls.
 */
#include "CInfoPageBase.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "CSkinCanvas.h"
#include "CBaseDataPickerDlg.h"
#include "CFieldHint.h"
#include "CFlatEdit.h"
#include "CGrapChexBox.h"
#include "CGridUtil.h"
#include "CImageTextBtn.h"
#include "CPanleforSp.h"
#include "CSetCenterDlg.h"
#include "CSkinBtn.h"
#include "CSkinMessageBox.h"
#include "CSkinStatic.h"
#include "CSpreadGrid.h"
#include "CSpreadGridCellType.h"
#include "CSuggestListDlg.h"
#include "CSysBLL.h"
#include "CppSQLite3Exception.h"
#include "CppSQLite3Transaction.h"
#include "IPageHost.h"
#include "ProductTitle.h"
#include "RecordFuncUse.h"

namespace {

// Takes a colour written as 0xBBGGRR: 0xF5F5F5 stays grey, and 0xD4601C gives red 0x1C, green 0x60
// and blue 0xD4.
QColor Bgr(quint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
constexpr int kRowHeight = 24;
constexpr int kHeaderHeight = 26;
// Rows written before the page shows: a screen of the tallest window, and a scroll or two.
constexpr int kFirstRows = 200;

}  // namespace

CInfoPageBase::CInfoPageBase(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole rectangle itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pGrid = new CSpreadGrid(this);
    m_pGrid->setObjectName(QStringLiteral("grid"));
    m_pSearch = new CFlatEdit(this);
    m_pSearch->setObjectName(QStringLiteral("searchEdit"));
    m_pSearch->setFont(HostFont(IMainWindowHost::FontSong12));
    // The filter handles Enter, the arrow keys and Esc in the search box, and hides the suggestion
    // list when the box loses focus.
    m_pSearch->installEventFilter(this);
    m_pDropBtn = new CSkinBtn(this);
    m_pDropBtn->setObjectName(QStringLiteral("dropArrow"));
    m_pDropBtn->SetBitmaps(QStringLiteral("/picfile/SourceFile/droparrow_normal.bmp"),
                           QStringLiteral("/picfile/SourceFile/droparrow_on.bmp"),
                           QStringLiteral("/picfile/SourceFile/droparrow_press.bmp"),
                           QStringLiteral("/picfile/SourceFile/droparrow_disable.bmp"));
    m_pSearchBtn = new CImageTextBtn(QStringLiteral("查找"), this);
    m_pSearchBtn->setObjectName(QStringLiteral("btnSearch"));
    m_pSelectAll = new CGrapChexBox(0, this);
    m_pSelectAll->setText(QStringLiteral("全选"));
    m_pSelectAll->setObjectName(QStringLiteral("chkSelectAll"));
    m_pDeleteBtn = new CImageTextBtn(QStringLiteral("删除选中项"), this);
    m_pDeleteBtn->setObjectName(QStringLiteral("btnDeleteSelected"));
    m_pExportBtn = new CImageTextBtn(QStringLiteral("导出选中项"), this);
    m_pExportBtn->setObjectName(QStringLiteral("btnExportSelected"));
    m_pAddBtn = new CImageTextBtn(this);
    m_pAddBtn->setObjectName(QStringLiteral("btnAdd"));
    m_pImportBtn = new CSkinBtn(this);
    m_pImportBtn->setObjectName(QStringLiteral("btnImport"));
    m_pImportBtn->SetFontHeight(12);
    m_pImportBtn->SetTextColors(Bgr(0xD4601C), Bgr(0xD4601C));
    m_pImportBtn->SetRightAlign(1);
    m_pSaveBtn = new CImageTextBtn(QStringLiteral("保存"), this);
    m_pSaveBtn->setObjectName(QStringLiteral("btnSave"));
    // The filter lets Enter on a focused "保存" save the add row.
    m_pSaveBtn->installEventFilter(this);
    m_pCancelBtn = new CImageTextBtn(QStringLiteral("取消"), this);
    m_pCancelBtn->setObjectName(QStringLiteral("btnCancelAdd"));

    connect(m_pSearchBtn, &QPushButton::clicked, this, &CInfoPageBase::Search);
    connect(m_pDropBtn, &QPushButton::clicked, this, [this] {
        ShowSuggestions(true);
        m_pSearch->setFocus();
        m_pSearch->selectAll();
    });
    connect(m_pSelectAll, &QPushButton::clicked, this, &CInfoPageBase::SelectAll);
    connect(m_pDeleteBtn, &QPushButton::clicked, this, &CInfoPageBase::DeleteSelected);
    connect(m_pExportBtn, &QPushButton::clicked, this, &CInfoPageBase::ExportSelected);
    connect(m_pAddBtn, &QPushButton::clicked, this, &CInfoPageBase::ToggleAddRow);
    connect(m_pCancelBtn, &QPushButton::clicked, this, &CInfoPageBase::ToggleAddRow);
    connect(m_pSaveBtn, &QPushButton::clicked, this, [this] { SaveAddRow(); });
    connect(m_pImportBtn, &QPushButton::clicked, this, [this] { Import(); });
    // textEdited fires only on typing, not on setText, so text set by the program does not open
    // the list.
    connect(m_pSearch, &QLineEdit::textEdited, this, [this] {
        ShowSuggestions(false);
        m_pSearch->setFocus();
    });
    connect(m_pGrid, &CSpreadGrid::ButtonClicked, this, &CInfoPageBase::OnGridButton);
    connect(m_pGrid, &CSpreadGrid::Click, this, &CInfoPageBase::OnGridClick);
    connect(m_pGrid, &CSpreadGrid::DblClick, this, &CInfoPageBase::OnGridOpen);
    // The editor lies over its row: it follows the grid when it scrolls.
    connect(m_pGrid, &CSpreadGrid::TopLeftChanged, this, [this] { PlaceRowEditor(); });
    m_pFill = new CSteppedFill(this);
    // Short steps: the first of them runs before the first screen is painted.
    m_pFill->SetStep(200, 15);
    connect(m_pFill, &CSteppedFill::Finished, this, &CInfoPageBase::OnFillFinished);
}

// The editor is deleted here, before QWidget's destructor deletes the remaining children.
CInfoPageBase::~CInfoPageBase() {
    HideFieldHint();
    delete m_pRowEditor;
    m_pRowEditor = nullptr;
}

// PageHost() must not be null when this is called.
CppSQLite3DB& CInfoPageBase::Db() const { return PageHost()->BusinessDatabase(); }

// The copy passed in is changed in place by GetSafeString and then returned.
QString CInfoPageBase::Clean(QString text) {
    CSysBLL::GetSafeString(text);
    return text;
}

QString CInfoPageBase::CellText(int col, int row) const {
    return CGridUtil::GetGridCellText(m_pGrid, col, row);
}

void CInfoPageBase::Hint(QWidget* field, const QString& text, const FieldHintSpot& spot) {
    ShowFieldHint(field, text, spot);
}

// Walks up the parents to the first CSetCenterDlg; with none among them, nothing is shown.
void CInfoPageBase::ReportSaved() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* centre = qobject_cast<CSetCenterDlg*>(w)) {
            centre->ShowStatus(QStringLiteral("保存成功"));
            return;
        }
}

// Example: keys (2, -1, 5), (-1, 0, 1) and (2, 0, 3) become (2, MAX, 5), (MAX, 0, 1) and (2, 0,
// 3), giving the order 2, 0, 1. The stable sort keeps equal keys in their input order.
std::vector<qsizetype> CInfoPageBase::MatchOrder(const std::vector<MatchKey>& keys) {
    // An absent position sorts after every found one.
    auto pos = [](int n) { return n < 0 ? INT_MAX : n; };
    std::vector<qsizetype> order(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) order[i] = qsizetype(i);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
        const MatchKey& a = keys[size_t(x)];
        const MatchKey& b = keys[size_t(y)];
        return std::make_tuple(pos(a.a), pos(a.b), a.c) < std::make_tuple(pos(b.a), pos(b.b), b.c);
    });
    return order;
}

void CInfoPageBase::SortByMatch(QList<QStringList>& rows, int a, int b, int c) {
    // The keys are read once per row, not once per comparison.
    std::vector<MatchKey> keys;
    keys.reserve(size_t(rows.size()));
    for (const QStringList& f : std::as_const(rows))
        keys.push_back({f.value(a).toInt(), f.value(b).toInt(), f.value(c).toInt()});
    QList<QStringList> sorted;
    sorted.reserve(rows.size());
    // Rows are moved out of the input and into the new order, then replace it.
    for (const qsizetype i : MatchOrder(keys)) sorted.append(std::move(rows[i]));
    rows = std::move(sorted);
}

QStringList CInfoPageBase::Rows() const {
    QStringList texts;
    // Fields are joined by '~', the separator that OnEditorSaved splits on.
    for (const QStringList& f : m_arrRows) texts << f.join(u'~');
    return texts;
}

// line is 0 or 1, the only lines that LayoutControls places. The label and field stay hidden until
// ToggleAddRow shows them.
void CInfoPageBase::AddRowField(int line, const QString& label, QWidget* field, int labelWidth) {
    auto* l = new CSkinStatic(this);
    l->setText(label);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setParent(this);
    field->installEventFilter(this);
    if (auto* e = qobject_cast<QLineEdit*>(field))
        e->setFont(HostFont(IMainWindowHost::FontSong12));
    m_addFields.append({line, l, field, labelWidth});
    l->hide();
    field->hide();
}

// Row 0 holds the captions and column 0 the header "行号". Caption c goes to column c + 1, so column
// indexes from 1 match Columns().
void CInfoPageBase::InitGrid() {
    CGridUtil::StyleGrid(m_pGrid, true, false);
    const QList<Column> cols = Columns();
    m_pGrid->SetRowUserResize(-1, 2);
    m_pGrid->SetColUserResize(-1, 1);
    m_pGrid->SetMaxCols(cols.size());
    m_pGrid->SetMaxRows(m_nGridRows);
    m_pGrid->SetCellText(0, 0, QStringLiteral("行号"));
    for (int c = 0; c < cols.size(); ++c) m_pGrid->SetCellText(c + 1, 0, cols[c].caption);
    // The first caption spans the tick column and the row-number column, and the edit caption
    // spans both button columns.
    m_pGrid->AddCellSpan(1, 0, 2, 1);
    m_pGrid->AddCellSpan(EditColumn(), 0, 2, 1);
    m_pGrid->SetCursor(1, QCursor(Qt::ArrowCursor));
    m_pGrid->SetCursor(8, QCursor(Qt::PointingHandCursor));
    // Every cell is static: the row number and the unit are not typed into (what was typed
    // there would never be stored).
    CSpreadGridCellType t;
    m_pGrid->SetTypeStaticText(&t, 72);
    m_pGrid->SetCellType(-1, -1, t);
    m_pGrid->SetBool(33, true);
    m_pGrid->SetBool(32, true);
    PrepareNumberColumns();
    // Every row, also one the grid gets later, is 24 pixels high.
    m_pGrid->SetRowHeightInPixels(-1, kRowHeight);
    // Rows that already exist are set one by one as well as through the default.
    for (int r = 1; r <= m_nGridRows; ++r) m_pGrid->SetRowHeightInPixels(r, kRowHeight);
    m_pGrid->SetRowHeightInPixels(0, kHeaderHeight);
    m_bGridReady = true;
}

void CInfoPageBase::LoadRows() {
    QString filter = Clean(m_pSearch->text());
    // The cue text and the "all" text stand for no filter.
    if (filter == SearchCueText() || filter == AllText()) filter.clear();
    // A fill still running for an earlier load is dropped before its list is replaced, so the
    // rows of two searches never meet in the grid.
    const bool wasFilling = m_pFill->IsRunning();
    m_pFill->Stop();
    const int listed = StartList(filter);
    // A negative count means the list did not start; the grid keeps its rows, and only a fill that
    // was cut short gets its ending.
    if (listed >= 0)
        FillGrid(listed);
    else if (wasFilling)
        OnFillFinished();  // the grid keeps what it shows, and the count says so
    m_pSelectAll->SetChecked(0);
}

int CInfoPageBase::StartList(const QString& filter) {
    // The base keeps the whole result in m_loaded, and ListRows cuts steps out of it.
    m_loaded = QueryRows(filter);
    return int(m_loaded.size());
}

std::optional<QList<QStringList>> CInfoPageBase::ListRows(int from, int count) {
    // mid past the end gives an empty list; the base never returns nullopt.
    return m_loaded.mid(from, count);
}

bool CInfoPageBase::IsFilling() const { return m_pFill->IsRunning(); }

void CInfoPageBase::SetFillStep(int rows, int ms) { m_pFill->SetStep(rows, ms); }

void CInfoPageBase::FillGrid(int listed) {
    if (!m_bGridReady) InitGrid();
    const int lastCol = Columns().size();
    const int editCol = EditColumn();
    CSpreadGridCellType check;
    m_pGrid->SetTypeCheckBox(&check, 0x200000, QString());
    CSpreadGridCellType::ButtonColors colors;
    colors.face = colors.border = colors.shadow = colors.highlight = 0xFFFFFF;
    colors.text = 0xD4601C;
    CSpreadGridCellType edit, del, stat;
    m_pGrid->SetTypeButton(&edit, 0x4000, QStringLiteral("修改"), {}, {}, 0, 2, &colors);
    m_pGrid->SetTypeButton(&del, 0x4000, QStringLiteral("删除"), {}, {}, 0, 2, &colors);
    m_pGrid->SetTypeStaticText(&stat, 72);
    // Only the rows the last fill used hold texts of their own: the rest of a large grid is
    // left alone, so a short result after a long list costs what it shows.
    const int oldLast = qMin(m_nRowCount - 1, m_pGrid->GetMaxRows());
    const int newLast = listed;
    if (oldLast > 0) m_pGrid->ClearRange(1, 1, lastCol, oldLast);
    // Every row goes back to a white background, which also clears the highlight.
    m_pGrid->SetColorRange(1, -1, lastCol, -1, 0xFFFFFF, 0);
    // The grid grows once to the rows the list has, never row by row; it never shrinks. The
    // scroll bar has its whole range from the first screen on.
    if (newLast > m_nGridRows) m_nGridRows = newLast;
    if (newLast > m_pGrid->GetMaxRows()) m_pGrid->SetMaxRows(newLast);
    // The check box and the two buttons of the listed rows, the static cells below them: cell
    // by cell for the fewer rows, for a whole column when most rows are listed.
    const int maxRows = m_pGrid->GetMaxRows();
    // Example: on a 500-row grid, 300 listed rows are set by column, and rows 301 to 500 are then
    // set static one by one. With 50 listed after 300, rows 1 to 50 are set cell by cell and rows
    // 51 to 300 become static.
    const bool byColumn = newLast > maxRows - newLast;
    if (byColumn) {
        m_pGrid->SetCellType(1, -1, check);
        m_pGrid->SetCellType(editCol, -1, edit);
        m_pGrid->SetCellType(editCol + 1, -1, del);
    } else {
        for (int r = 1; r <= newLast; ++r) {
            m_pGrid->SetCellType(1, r, check);
            m_pGrid->SetCellType(editCol, r, edit);
            m_pGrid->SetCellType(editCol + 1, r, del);
        }
    }
    const int staticTo = byColumn ? maxRows : oldLast;
    for (int r = newLast + 1; r <= staticTo; ++r)
        for (int c : {1, editCol, editCol + 1}) m_pGrid->SetCellType(c, r, stat);
    m_arrRows.clear();
    m_nRowCount = 1;
    m_nListedRows = listed;
    m_nNextListRow = 0;
    m_nHighlightRow = 0;
    // A new list starts unticked, whatever select-all did to the last one.
    m_pFill->SetTickArriving(false);
    if (listed > 0)
        m_pFill->Start([this](int count) { return ReadRows(count); }, kFirstRows, m_pGrid);
    update();
}

CSteppedFill::Read CInfoPageBase::ReadRows(int count) {
    std::optional<QList<QStringList>> rows = ListRows(m_nNextListRow, count);
    // A failed read reports -1 and asks for another step.
    if (!rows) return {-1, true};
    // took is capped at what is left to list. Example: with 450 listed, 400 read and a step of
    // 200, took is 50 and the second value says the list is done.
    const int took = qMin(count, m_nListedRows - m_nNextListRow);
    m_nNextListRow += took;
    for (QStringList& f : *rows) {
        const int r = m_nRowCount;
        // An empty check cell reads as not ticked.
        if (m_pFill->TickArriving() || f.last() == QLatin1String("1"))
            m_pGrid->SetCellText(1, r, QStringLiteral("1"));
        m_pGrid->SetCellText(2, r, QString::number(r));
        // m_nRowCount advances per row actually returned, which can fall short of took;
        // OnFillFinished deals with that gap.
        FillRow(r, f);
        m_arrRows.append(std::move(f));
        ++m_nRowCount;
    }
    return {took, m_nNextListRow < m_nListedRows};
}

// Example: with 300 listed and only 280 rows read, rows 281 to 300 become static and the title's
// count drops to 280. m_loaded is emptied either way.
void CInfoPageBase::OnFillFinished() {
    // Rows that went while the list came in leave the rows at its end without a record: they
    // become plain cells again, and the count says what the grid shows.
    const int shown = m_nRowCount - 1;
    if (shown < m_nListedRows) {
        CSpreadGridCellType stat;
        m_pGrid->SetTypeStaticText(&stat, 72);
        for (int r = m_nRowCount; r <= m_nListedRows; ++r)
            for (int c : {1, EditColumn(), EditColumn() + 1}) m_pGrid->SetCellType(c, r, stat);
        m_nListedRows = shown;
        update();
    }
    m_loaded.clear();
}

// The add row is cleared, then closed if it is open. Layout follows because the band moves with
// it, and only then is the list loaded.
void CInfoPageBase::Refresh() {
    ClearAddRow();
    if (m_bAddRowShown) ToggleAddRow();
    LayoutControls();
    LoadRows();
}

void CInfoPageBase::BackgroundClicked() {
    // The editor is asked with 0 here, while a click into the grid uses 1.
    if (m_pRowEditor) m_pRowEditor->AskSave(0);
    if (m_pSuggest) m_pSuggest->hide();
}

void CInfoPageBase::ClosePopups() {
    if (m_pSuggest) m_pSuggest->hide();
    // findChildren also searches grandchildren, so lists and pickers owned by the fields are
    // hidden too.
    for (auto* list : findChildren<CSuggestListDlg*>()) list->hide();
    for (auto* list : findChildren<CBaseDataPickerDlg*>()) list->hide();
}

void CInfoPageBase::ToggleAddRow() {
    m_bAddRowShown = !m_bAddRowShown;
    for (const AddField& f : std::as_const(m_addFields)) {
        f.label->setVisible(m_bAddRowShown);
        f.field->setVisible(m_bAddRowShown);
    }
    m_pSaveBtn->setVisible(m_bAddRowShown);
    m_pCancelBtn->setVisible(m_bAddRowShown);
    // "新增" and "导入" swap places with "保存" and "取消", and LayoutControls then moves the band down by
    // 56 pixels.
    m_pAddBtn->setVisible(!m_bAddRowShown);
    m_pImportBtn->setVisible(!m_bAddRowShown);
    LayoutControls();
    if (m_bAddRowShown && FirstAddField()) FirstAddField()->setFocus();
    update();
}

void CInfoPageBase::Search() {
    LoadRows();
    m_pSelectAll->SetChecked(0);
    // The use is counted once the list is on the screen: its write waits for the disk, the
    // user need not.
    QTimer::singleShot(0, this, [code = FeatureCodes().value(0)] { RecordFuncUse(code); });
}

void CInfoPageBase::ShowSuggestions(bool all) {
    // The list is created on first use and loads the grid when an item is picked.
    if (!m_pSuggest) {
        m_pSuggest = new CSuggestListDlg(this);
        m_pSuggest->setObjectName(QStringLiteral("suggestList"));
        connect(m_pSuggest, &CSuggestListDlg::ItemPicked, this, [this] { LoadRows(); });
    }
    QString filter = Clean(m_pSearch->text());
    if (all || filter == AllText() || filter == SearchCueText()) filter.clear();
    std::vector<CIdNameItem> items;
    // Showing all entries puts the "all" item with id 0 first, and the filter is ignored.
    if (all) items.emplace_back(0, AllText());
    const std::vector<CIdNameItem> found = SuggestionItems(filter);
    items.insert(items.end(), found.begin(), found.end());
    // The first item is current when there are items; -1 means none.
    m_pSuggest->SetItems(items, items.empty() ? -1 : 0);
    m_pSuggest->ShowUnder(m_pSearch, items.empty() ? 0 : 1);
}

void CInfoPageBase::SelectAll() {
    // The new state is the opposite of the box's current one.
    const int state = m_pSelectAll->GetCheck() ? 0 : 1;
    m_pSelectAll->SetChecked(state);
    // Rows that are still to arrive from the fill get the same tick.
    m_pFill->SetTickArriving(state != 0);
    // OnGridButton ignores any ButtonClicked these writes raise, so they cannot untick select-all
    // again.
    m_bGridEvents = false;
    for (int r = 1; r < m_nRowCount; ++r)
        m_pGrid->SetCellText(1, r, state ? QStringLiteral("1") : QStringLiteral("0"));
    m_bGridEvents = true;
}

int CInfoPageBase::CheckedCount() const {
    // Only filled rows are counted; blank rows below the list are skipped.
    int n = 0;
    for (int r = 1; r < m_nRowCount; ++r)
        if (m_pGrid->GetCellData(1, r) == QLatin1String("1")) ++n;
    return n;
}

void CInfoPageBase::ShowToolbar(bool show) {
    for (QWidget* w : {static_cast<QWidget*>(m_pSearch), static_cast<QWidget*>(m_pDropBtn),
                       static_cast<QWidget*>(m_pSearchBtn), static_cast<QWidget*>(m_pSelectAll),
                       static_cast<QWidget*>(m_pDeleteBtn), static_cast<QWidget*>(m_pExportBtn)})
        w->setVisible(show);
}

// repaint paints at once, so the band's counter updates during the delete loop, which does not
// return to the event loop.
void CInfoPageBase::RepaintBand() { repaint(); }

void CInfoPageBase::DeleteSelected() {
    // Called before any tick is read.
    m_pFill->FinishTicked();
    const int n = CheckedCount();
    if (n == 0) {
        Hint(m_pSelectAll, QStringLiteral("请选择要删除的项"), FieldHintSpot::TopLeft(5, 5, 2000));
        return;
    }
    const QString caption = ProductTitle() + QStringLiteral("提示");
    if (SkinMessageBox(caption, QStringLiteral("您确定要删除所选记录吗？"), 0x20, 1, QString(),
                       QString(), this) != 1)
        return;
    QList<BatchItem> items;
    for (int r = 1; r < m_nRowCount; ++r) {
        if (m_pGrid->GetCellData(1, r) != QLatin1String("1")) continue;
        // Ticked rows without an id are left out, so n can be larger than the number of items
        // deleted.
        const QString id = Clean(CellText(IdColumn(), r));
        if (id.isEmpty()) continue;
        items.append({id.toInt(), Clean(CellText(NameColumn(), r))});
    }
    if (!ConfirmBatch(items)) return;
    RecordFuncUse(FeatureCodes().value(1));
    int deleted = 0;
    m_nBandState = 2;
    // The band takes the toolbar's place and shows BandFormat with the ticked count and the count
    // deleted so far.
    m_strBandText = BandFormat().arg(n).arg(deleted);
    ShowToolbar(false);
    RepaintBand();
    try {
        CppSQLite3Transaction tx(Db());
        for (const BatchItem& item : std::as_const(items)) {
            // DeleteInBatch returns 0 on success. On failure, any answer other than 1 stops the
            // loop, and the rows already deleted are still committed.
            if (DeleteInBatch(item.id, item.name) == 0) {
                ++deleted;
                m_strBandText = BandFormat().arg(n).arg(deleted);
                RepaintBand();
                continue;
            }
            if (SkinMessageBox(caption, BatchFailText(item.name), 0x20, 4, QString(), QString(),
                               this) != 1)
                break;
        }
        tx.commit();
    } catch (const CppSQLite3Exception&) {
        // The transaction went back as it left scope: nothing of the batch stays.
    }
    // The toolbar comes back and the list reloads whether the batch committed or went back.
    m_nBandState = 0;
    m_strBandText.clear();
    ShowToolbar(true);
    LoadRows();
    m_pGrid->SetActiveCell(1, 1);
    update();
}

QString CInfoPageBase::CollectCheckedIds() const {
    QStringList ids;
    for (int r = 1; r < m_nRowCount; ++r) {
        if (m_pGrid->GetCellData(1, r) != QLatin1String("1")) continue;
        const QString id = Clean(CellText(IdColumn(), r));
        if (!id.isEmpty()) ids << id;
    }
    // Example: rows with ids 12, 15 and 40 ticked give "12,15,40".
    return ids.join(u',');
}

void CInfoPageBase::ExportSelected() {
    m_pFill->FinishTicked();
    const QString ids = CollectCheckedIds();
    if (ids.isEmpty()) {
        Hint(m_pSelectAll, QStringLiteral("请选择要导出的项"), FieldHintSpot::TopLeft(5, 5, 2000));
        return;
    }
    ExportIds(ids);
    RecordFuncUse(FeatureCodes().value(2));
}

void CInfoPageBase::Highlight(int row) {
    // Row 0 (the header) and negative rows are ignored. The previous row goes back to white before
    // the new one is tinted.
    if (row <= 0) return;
    const int lastCol = Columns().size();
    if (m_nHighlightRow > 0)
        m_pGrid->SetColorRange(1, m_nHighlightRow, lastCol, m_nHighlightRow, 0xFFFFFF, 0);
    m_pGrid->SetColorRange(1, row, lastCol, row, 0xFFEBE1, 0);
    m_nHighlightRow = row;
}

void CInfoPageBase::OnGridClick(int col, int row) {
    // A click into the grid saves a changed row without a question.
    if (m_pRowEditor && m_pRowEditor->isVisible()) m_pRowEditor->AskSave(1);
    if (col > 0 && row > 0) Highlight(row);
}

void CInfoPageBase::OnGridOpen(int col, int row) {
    if (col <= 0 || row <= 0) return;
    Highlight(row);
    // Blank rows below the list have no name, so they never open an editor.
    if (!CellText(NameColumn(), row).isEmpty()) OpenRowEditor(row);
}

void CInfoPageBase::OnGridButton(int col, int row) {
    // Only filled rows count, and nothing happens while SelectAll writes ticks.
    if (!m_bGridEvents || row <= 0 || row >= m_nRowCount) return;
    if (col == 1) {
        // Unticking any row unticks select-all; ticking one does not tick it.
        if (m_pGrid->GetCellData(1, row) != QLatin1String("1")) m_pSelectAll->SetChecked(0);
    } else if (col == EditColumn()) {
        OpenRowEditor(row);
    } else if (col == EditColumn() + 1) {
        DeleteRow(row);
    }
}

void CInfoPageBase::OpenRowEditor(int row) {
    if (row <= 0 || row >= m_nRowCount) return;
    // An open editor is deleted at once and replaced, without asking.
    delete m_pRowEditor;
    m_pRowEditor = new CPanleforSp(this);
    m_nEditRow = row;
    m_pRowEditor->SetRowData(EditorRowText(row), QRect(), EditorMode());
    // The editor keeps the record id from the id column, so it still names the record after the
    // grid scrolls.
    m_pRowEditor->m_nRecordId = CellText(IdColumn(), row).toInt();
    connect(m_pRowEditor, &CPanleforSp::Saved, this, &CInfoPageBase::OnEditorSaved);
    connect(m_pRowEditor, &CPanleforSp::Closed, this, &CInfoPageBase::OnEditorClosed);
    PlaceRowEditor();
    m_pRowEditor->show();
    m_pRowEditor->raise();
    // The fields are laid out after show, once the editor has its final size.
    m_pRowEditor->LayoutFields(EditorWidths());
}

void CInfoPageBase::PlaceRowEditor() {
    if (!m_pRowEditor) return;
    QRect cell;
    if (!m_pGrid->GetCellRect(3, m_nEditRow, &cell) || cell.isEmpty()) {
        // Scrolled out of view: the editor asks (or closes) rather than float over other rows.
        if (m_pRowEditor->isVisible()) m_pRowEditor->AskSave(0);
        return;
    }
    int w = 0;
    // The editor covers columns 3 to EditColumn() + 1, that is, through both button columns.
    for (int c = 3; c <= EditColumn() + 1; ++c) {
        int cw = 0;
        m_pGrid->GetColWidthInPixels(c, &cw);
        w += cw;
    }
    const QPoint tl = m_pGrid->mapTo(this, cell.topLeft());
    // The editor starts 1 pixel below the cell's top and is 1 pixel shorter, which keeps the line
    // between rows visible.
    const QRect r(tl.x(), tl.y() + 1, w, cell.height() - 1);
    const QRect gridArea(m_pGrid->mapTo(this, QPoint(0, kHeaderHeight)),
                         m_pGrid->mapTo(this, QPoint(m_pGrid->width(), m_pGrid->height())));
    // A row that is partly under the header counts as out of view.
    if (!gridArea.intersects(r) || r.top() < gridArea.top()) {
        if (m_pRowEditor->isVisible()) m_pRowEditor->AskSave(0);
        return;
    }
    m_pRowEditor->setGeometry(r);
}

void CInfoPageBase::OnEditorSaved(const QString& text) {
    // The text is split on '~', the same separator Rows uses.
    ApplySavedRow(m_nEditRow, text.split(u'~'));
    RecordFuncUse(FeatureCodes().value(3));
}

void CInfoPageBase::OnEditorClosed() {
    // The editor reported last; it goes once its own handler has returned.
    if (m_pRowEditor) m_pRowEditor->deleteLater();
    // The pointer is cleared at once, so a later call cannot reach the editor on its way out.
    m_pRowEditor = nullptr;
}

void CInfoPageBase::DeleteRow(int row) {
    const QString idText = Clean(CellText(IdColumn(), row));
    if (idText.isEmpty()) return;
    // The use is counted only when DeleteOne reports that the row went.
    if (DeleteOne(row, idText.toInt(), Clean(CellText(NameColumn(), row))))
        RecordFuncUse(FeatureCodes().value(4));
}

void CInfoPageBase::LayoutControls() {
    const int W = width();
    const int H = height();
    const int u = W / 10;
    auto place = [](QWidget* w, int l, int t, int r, int b) {
        w->setGeometry(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
    };
    place(m_pAddBtn, W - 100, 20, W - 20, 46);
    place(m_pImportBtn, W - 190, 20, W - 110, 46);
    // Add row: two lines of labelled fields, the first field of each line the widest.
    for (int line = 0; line < 2; ++line) {
        QList<AddField> fields;
        for (const AddField& f : std::as_const(m_addFields))
            if (f.line == line) fields << f;
        const int top = line == 0 ? 20 : 47;
        int x = 20;
        // Example: with W = 840 and four fields on a line, each slot is 200 pixels. A field runs
        // from x + labelWidth + 2 to x + 190, leaving 10 pixels before the next label.
        const int slot = fields.isEmpty() ? 0 : (W - 40) / int(fields.size());
        for (const AddField& f : std::as_const(fields)) {
            place(f.label, x, top, x + f.labelWidth, top + 22);
            place(f.field, x + f.labelWidth + 2, top, x + slot - 10, top + 22);
            x += slot;
        }
    }
    (void)u;
    place(m_pSaveBtn, W - 170, 79, W - 90, 103);
    place(m_pCancelBtn, W - 80, 79, W - 20, 103);
    const int e = m_bAddRowShown ? 56 : 0;
    // The band's top is 67, or 123 with the add row shown, matching paintEvent.
    const int Y = 67 + e;
    place(m_pSelectAll, 6, Y + 15, 51, Y + 15 + m_pSelectAll->FitHeight());
    place(m_pDeleteBtn, 56, Y + 10, 131, Y + 34);
    place(m_pExportBtn, 136, Y + 10, 211, Y + 34);
    place(m_pSearchBtn, W - 80, Y + 10, W - 20, Y + 34);
    place(m_pDropBtn, W - 103, Y + 10, W - 85, Y + 34);
    // The search box is as wide as its cue text needs, where the band has the room.
    const int cueWidth = QFontMetrics(m_pSearch->font()).horizontalAdvance(SearchCueText()) + 24;
    // Example: with W = 900 and a cue 200 pixels wide, the left edge is max(220, min(537, 597)) =
    // 537. The box never starts before 220, where the export button ends.
    const int searchLeft = qMax(220, qMin(W - 363, W - 103 - cueWidth));
    place(m_pSearch, searchLeft, Y + 10, W - 103, Y + 34);
    place(m_pGrid, 0, Y + 45, W - 1, H);
    // InitGrid runs here as well, because the first layout can come before the first fill.
    if (!m_bGridReady) InitGrid();
    // Blank rows fill the view down to its last whole row: a row cut by the bottom edge would
    // bring a scroll bar while the list fits.
    const int fit = (H - (Y + 45) - kHeaderHeight) / kRowHeight;
    const int rows = qMax(m_nGridRows, fit);
    if (m_pGrid->GetMaxRows() != rows) {
        const int before = m_pGrid->GetMaxRows();
        m_pGrid->SetMaxRows(rows);
        // Rows below the list are empty static cells, also where a fill set a whole column.
        CSpreadGridCellType stat;
        m_pGrid->SetTypeStaticText(&stat, 72);
        // New rows get static cells; rows only become fewer when the view shrinks below the list.
        for (int r = before + 1; r <= rows; ++r)
            for (int c : {1, EditColumn(), EditColumn() + 1}) m_pGrid->SetCellType(c, r, stat);
    }
    const QList<Column> cols = Columns();
    QList<double> fr{0};
    for (const Column& c : cols) fr << c.fraction;
    // A column is never narrower than its caption ("最近进货价" stays whole on a small window);
    // the column that takes the rest gives up the room.
    const double whole = 1.0;
    const int usable = CGridUtil::GetGridColWidth(0, m_pGrid->width(), 1, &whole);
    const QFontMetrics fm(m_pGrid->font());
    for (int c = 1; c < fr.size() && usable > 0; ++c) {
        const bool spanned = c == 1 || c == 2 || c == EditColumn() || c == EditColumn() + 1;
        // Columns with no share and the spanned columns (tick, row number and both buttons) keep
        // their fractions.
        if (fr[c] <= 0 || spanned) continue;
        const int least =
            qMax(fm.horizontalAdvance(cols[c - 1].caption), fm.horizontalAdvance(WidestText(c))) +
            16;
        // Example: with 800 usable pixels, a 0.1 share gives 80. If the caption needs 96, the
        // share becomes 97 / 800.
        if (fr[c] * usable < least) fr[c] = double(least + 1) / usable;
    }
    CGridUtil::SetGridColWidths(m_pGrid, m_pGrid->width(), fr.size(), fr.constData());
    // The editor follows its row's new column widths.
    PlaceRowEditor();
}

void CInfoPageBase::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CInfoPageBase::mousePressEvent(QMouseEvent* event) {
    // Only presses on the page itself arrive here: they close the editor and the suggestion list.
    BackgroundClicked();
    QWidget::mousePressEvent(event);
}

void CInfoPageBase::keyPressEvent(QKeyEvent* event) {
    // Esc and Enter never end the page.
    event->accept();
}

bool CInfoPageBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_pSearch) {
            if (enter) {
                // Enter takes the highlighted suggestion first and then searches, so the search
                // uses the picked text.
                if (m_pSuggest && m_pSuggest->isVisible() && m_pSuggest->GetCurrent() >= 0)
                    m_pSuggest->PickCurrent();
                Search();
                return true;
            }
            if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && m_pSuggest &&
                m_pSuggest->isVisible()) {
                // The arrow keys move through the list while the box keeps focus.
                m_pSuggest->MoveSelection(key->key() == Qt::Key_Down ? 1 : 0, 0);
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                if (m_pSuggest) m_pSuggest->hide();
                return true;
            }
        } else if (enter) {
            // Enter in any add-row field saves the whole row, just like "保存".
            for (const AddField& f : std::as_const(m_addFields))
                if (f.field == watched) {
                    SaveAddRow();
                    return true;
                }
            if (watched == m_pSaveBtn) {
                SaveAddRow();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_pSearch) {
        // A list that has become the active window (being clicked) stays open.
        if (m_pSuggest && m_pSuggest->isVisible() && !m_pSuggest->isActiveWindow())
            m_pSuggest->hide();
    }
    return QWidget::eventFilter(watched, event);
}

void CInfoPageBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int W = width();
    p.fillRect(rect(), Bgr(0xF5F5F5));
    const int e = m_bAddRowShown ? 56 : 0;
    // The white panel grows by 56 pixels with the add row; its title and count are drawn only
    // without it.
    const QRect panel(QPoint(10, 10), QPoint(W - 11, 55 + e));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Bgr(0xD6D6D6));
    p.setBrush(Qt::white);
    p.drawRoundedRect(panel, 6, 6);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (!m_bAddRowShown) {
        p.setPen(Bgr(0x505050));
        p.setFont(HostFont(IMainWindowHost::FontSong14Bold));
        p.drawText(QPoint(20, 25 + p.fontMetrics().ascent()), TitleText());
        p.setFont(HostFont(IMainWindowHost::FontTahoma18Bold));
        p.drawText(QPoint(90, 22 + p.fontMetrics().ascent()),
                   QStringLiteral("%1条").arg(m_nListedRows));
    }
    const int Y = 67 + e;
    p.setPen(Bgr(0xB2B2B2));
    CSkinCanvas::HairLine(&p, 0, Y, W, Y);
    CSkinCanvas::HairLine(&p, 0, Y + 44, W, Y + 44);
    const QRect band(QPoint(1, Y + 1), QPoint(W - 2, Y + 43));
    // During a batch delete the band is tinted and shows the progress text over the hidden
    // toolbar.
    if (m_nBandState > 0) {
        p.fillRect(band, Bgr(0xCCFFFF));
        p.setPen(Bgr(0x505050));
        p.setFont(HostFont(IMainWindowHost::FontSong14Bold));
        p.drawText(band, Qt::AlignCenter, m_strBandText);
    } else {
        p.fillRect(band, Bgr(0xE6E6E6));
    }
}
