/*
 * Lists the stored entries of one kind (income when m_bIncome is set, expense otherwise) for a
 * date range and an optional project and customer filter, with their count and total shown in a
 * summary row. LoadList first asks the database for the count and the total, sizes the grid once,
 * and then hands ReadPage to a CSteppedFill that writes the rows a page at a time. Each page is
 * keyed on the date and id of the last row read. Batch mode adds check boxes and deletes or
 * exports the ticked entries. An edit panel slides up over the grid to change one entry, and the
 * entry page joined in SetEntryPage saves new entries, after which the list reloads and shows a
 * timed banner. m_nListState is 1 exactly when the list shows the empty-book picture and tip
 * instead of the grid.
 */
#include "CRecordListDlg.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "BookHost.h"
#include "CEntryEditDlg.h"
#include "CGrapChexBox.h"
#include "CGridUtil.h"
#include "CImageTextBtn.h"
#include "CListFilterDlg.h"
#include "CRecordEntryDlg.h"
#include "CSaleBill.h"
#include "CSheetExport.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinImage.h"
#include "CSkinImageCache.h"
#include "CSkinMessageBox.h"
#include "CSkinTextEdit.h"
#include "CSpreadGrid.h"
#include "CSysBLL.h"
#include "CppSQLite3Exception.h"
#include "CppSQLite3Transaction.h"
#include "IMainWindowHost.h"
#include "RecordFuncUse.h"
#include "TqbNumber.h"

namespace {

// Width fractions for the ten grid columns, indexed like the captions in InitGrid. The check and
// row-number columns get width only in batch mode, and the id column never gets any.
// LayoutControls also copies these into the filter bar.
const double kNormalFractions[10] = {0, 0, 0.10, 0.16, 0.20, 0.16, -1, 0.09, 0.09, 0};
const double kBatchFractions[10] = {0, 0.05, 0.05, 0.16, 0.20, 0.16, -1, 0.09, 0.09, 0};

// Resolves a skin file under the program directory through CSkinDraw::ProgramPath.
QString Pic(const QString& relative) { return CSkinDraw::ProgramPath(relative); }

// Images come from the shared cache. Callers check for a null result before drawing.
CSkinImage* CachedImage(const char* relative) {
    return CSkinImageCache::GetInstance()->GetImage(QString::fromUtf8(relative));
}

}  // namespace

// The members are built in this order because LoadList, called last, uses the fill, the filter
// bar, the select-all box and the grid. The edit panel gets mode 1 for income or 2 for expense,
// and stays hidden until SlidePanel opens it.
CRecordListDlg::CRecordListDlg(int bIncome, QWidget* parent) : QWidget(parent), m_bIncome(bIncome) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pEditPanel = new CEntryEditDlg(m_bIncome ? 1 : 2, this);
    connect(m_pEditPanel, &CEntryEditDlg::Cancelled, this, &CRecordListDlg::OnEditCancelled);
    connect(m_pEditPanel, &CEntryEditDlg::Saved, this, &CRecordListDlg::OnEditSaved);
    connect(m_pEditPanel, &CEntryEditDlg::Pressed, this, &CRecordListDlg::Pressed);
    m_pEditPanel->hide();

    const QString today = CSysBLL().GetTimeNowShort();
    // The range defaults to the first of the current month through today: the first eight
    // characters of the short date followed by "01", which gives the month's first day when the
    // date is in yyyy-MM-dd form.
    m_strDateFrom = today.left(8) + QStringLiteral("01");
    m_strDateTo = today;
    m_pFilterBar = new CListFilterDlg(m_bIncome, this);
    m_pFilterBar->SetDateRange(m_strDateFrom, m_strDateTo);
    connect(m_pFilterBar, &CListFilterDlg::FilterPicked, this, &CRecordListDlg::OnFilterPicked);
    connect(m_pFilterBar, &CListFilterDlg::DateRangePicked, this, &CRecordListDlg::OnDateRange);
    connect(m_pFilterBar, &CListFilterDlg::Pressed, this, &CRecordListDlg::Pressed);

    // Rows are written in steps, and the fill's Finished signal is passed on as ListFilled. The
    // single-shot timer ends the saved banner 800 ms after OnEntrySaved starts it.
    m_pFill = new CSteppedFill(this);
    connect(m_pFill, &CSteppedFill::Finished, this, &CRecordListDlg::ListFilled);
    m_pBannerTimer = new QTimer(this);
    m_pBannerTimer->setSingleShot(true);
    m_pBannerTimer->setInterval(800);
    connect(m_pBannerTimer, &QTimer::timeout, this, &CRecordListDlg::EndBanner);

    InitControls();
    InitGrid();
    LoadList();
}

// Takes down any hint still up, such as the one CollectCheckedIds shows when nothing is ticked.
CRecordListDlg::~CRecordListDlg() { BookHost::HideHint(); }

QString CRecordListDlg::KindText() const {
    return m_bIncome ? QStringLiteral("收入") : QStringLiteral("支出");
}

// The date column's name for this kind. OnExportSelected uses it as the first export field.
QString CRecordListDlg::DateField() const {
    return m_bIncome ? QStringLiteral("incomeDate") : QStringLiteral("payoutDate");
}

// Usage is logged under paired codes: the first code for income, the second for expense.
void CRecordListDlg::Record(const char* income, const char* expense) {
    RecordFuncUse(QString::fromLatin1(m_bIncome ? income : expense));
}

void CRecordListDlg::InitControls() {
    const QString button = QStringLiteral("\\picfile\\Button\\");
    m_btnSave = new CSkinBtn(this);
    m_btnSave->SetBitmaps(Pic(button + "saveBTN_normal.bmp"), Pic(button + "saveBTN_on.bmp"),
                          Pic(button + "saveBTN_press.bmp"), Pic(button + "saveBTN_normal.bmp"));
    m_btnSave->setToolTip(QStringLiteral("保存"));
    m_btnDetail = new CSkinBtn(QStringLiteral("录入商品明细(明细可不填)"), this);
    m_btnDetail->SetTextAlignLeft(1);
    m_btnDetail->setFont(HostFont(IMainWindowHost::FontSong12));
    m_btnDetail->SetTextColors(CSkinDraw::FromColorRef(0x993300),
                               CSkinDraw::FromColorRef(0x993300));
    // The two arrows share one spot. OnToggleDetailText shows exactly one of them, matching
    // whether the detail is open.
    m_btnArrowUp = new CSkinBtn(this);
    const QString up = Pic(button + "incomeDetail_up.bmp");
    m_btnArrowUp->SetBitmaps(up, up, up, up);
    m_btnArrowDown = new CSkinBtn(this);
    const QString down = Pic(button + "incomeDetail_down.bmp");
    m_btnArrowDown->SetBitmaps(down, down, down, down);
    m_btnArrowUp->hide();
    // The detail text and both arrows all send 0. SetEntryPage routes DetailToggleRequested to the
    // page's OnExpandDetail.
    for (CSkinBtn* b : {m_btnDetail, m_btnArrowUp, m_btnArrowDown})
        connect(b, &QAbstractButton::clicked, this, [this] { emit DetailToggleRequested(0); });

    m_btnTitle =
        new CSkinBtn(m_bIncome ? QStringLiteral("收入清单") : QStringLiteral("支出清单"), this);
    QFont titleFont = HostFont(IMainWindowHost::FontSong12);
    titleFont.setWeight(QFont::DemiBold);
    m_btnTitle->setFont(titleFont);
    m_btnTitle->SetTextAlignLeft(1);
    m_btnTitle->SetCursor(nullptr);
    m_btnTitle->SetTextColors(Qt::black, Qt::black);
    // The title only acts while the detail is open, and it then sends 1 rather than 0.
    connect(m_btnTitle, &QAbstractButton::clicked, this, [this] {
        if (!m_bDetailOpen) return;
        emit DetailToggleRequested(1);
    });

    const QString labels[4] = {QStringLiteral("日期"), QStringLiteral("项目"),
                               QStringLiteral("客户"),
                               m_bIncome ? QStringLiteral("收入总计") : QStringLiteral("支出总计")};
    // Eight buttons alternate a grey label (even index) with its darker value (odd index).
    // LoadList writes the values into slots 1, 3, 5 and 7, and SummaryText reads them back.
    for (int i = 0; i < 8; ++i) {
        auto* b = new CSkinBtn(i % 2 == 0 ? labels[i / 2] : QString(), this);
        b->SetCursor(nullptr);
        b->SetTextAlignLeft(1);
        b->setFont(HostFont(IMainWindowHost::FontSong12));
        const QColor c = CSkinDraw::FromColorRef(i % 2 == 0 ? 0x828282 : 0x505050);
        b->SetTextColors(c, c);
        b->setFocusPolicy(Qt::NoFocus);
        m_btnSummary[i] = b;
    }

    m_btnBatch = new CSkinBtn(QStringLiteral("批量管理"), this);
    const QString manage = Pic(button + "button_manage.bmp");
    m_btnBatch->SetBitmaps(manage, manage, manage, manage);
    m_btnBatch->SetFontHeight(13);
    m_btnBatch->SetTextColors(CSkinDraw::FromColorRef(0xD7753A), CSkinDraw::FromColorRef(0xD7753A));
    connect(m_btnBatch, &QAbstractButton::clicked, this, &CRecordListDlg::OnButtonBatch);

    // The box and its caption both call OnSelectAll, which flips the tick itself.
    m_chkAll = new CGrapChexBox(0, this);
    connect(m_chkAll, &QAbstractButton::clicked, this, &CRecordListDlg::OnSelectAll);
    m_btnSelectAll = new CSkinBtn(QStringLiteral("全选"), this);
    m_btnSelectAll->SetTextAlignLeft(1);
    connect(m_btnSelectAll, &QAbstractButton::clicked, this, &CRecordListDlg::OnSelectAll);
    m_btnDeleteSel = new CImageTextBtn(QStringLiteral("删除选中项"), this);
    connect(m_btnDeleteSel, &QAbstractButton::clicked, this, &CRecordListDlg::OnDeleteSelected);
    m_btnExportSel = new CImageTextBtn(QStringLiteral("导出选中项"), this);
    connect(m_btnExportSel, &QAbstractButton::clicked, this, &CRecordListDlg::OnExportSelected);
    m_btnCloseBatch = new CSkinBtn(this);
    const QString close = QStringLiteral("\\picfile\\new\\close_");
    m_btnCloseBatch->SetBitmaps(Pic(close + "normal.bmp"), Pic(close + "on.bmp"),
                                Pic(close + "press.bmp"), Pic(close + "disable.bmp"));
    m_btnCloseBatch->SetToolTipText(QStringLiteral("关闭"));
    connect(m_btnCloseBatch, &QAbstractButton::clicked, this, &CRecordListDlg::OnCloseBatch);

    // The picture and tip make up the empty look. ShowMainControls shows them only when
    // m_nListState is 1.
    m_btnEmptyPic = new CSkinBtn(this);
    const QString title = Pic(QStringLiteral("\\picfile\\SourceFile\\mainTittle.bmp"));
    m_btnEmptyPic->SetBitmaps(title, title, title, title);
    m_btnEmptyPic->SetCursor(nullptr);
    m_editTip = new CSkinTextEdit(this);
    m_editTip->setReadOnly(true);
    m_editTip->setFrameShape(QFrame::NoFrame);
    m_editTip->setFont(HostFont(IMainWindowHost::FontSong14));
    m_editTip->SetColors(Qt::black, CSkinDraw::FromColorRef(0xE6E6E6));
    // The tip is read, never scrolled: no bar may take a line's room.
    m_editTip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editTip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editTip->SetBorderColors(CSkinDraw::FromColorRef(0xE6E6E6), CSkinDraw::FromColorRef(0xE6E6E6),
                               0);
    m_editTip->SetValueText(QStringLiteral("温馨提示:\n\n1.项目是指您的") +
                            (m_bIncome ? QStringLiteral("收入类型，比如卖货收款")
                                       : QStringLiteral("支出类型，比如进货付款")) +
                            QStringLiteral("\n\n2.如果想记录商品信息，请点击左上方录入商品明细"));
    m_btnEmptyPic->hide();
    m_editTip->hide();
    connect(m_btnSave, &QAbstractButton::clicked, this, &CRecordListDlg::OnButtonSave);
}

void CRecordListDlg::InitGrid() {
    m_pListGrid = new CSpreadGrid(this);
    // Once the grid reports a filled view, the filter bar takes the grid's extra width. It relays
    // itself out only after LayoutControls has given it a list width.
    connect(m_pListGrid, &CSpreadGrid::ViewFilled, this, [this] {
        m_pFilterBar->m_nOpsExtra = m_pListGrid->FillExtra();
        if (m_pFilterBar->m_nListWidth > 0) m_pFilterBar->LayoutControls();
    });
    CSpreadGrid* g = m_pListGrid;
    CGridUtil::StyleGrid(g, true, false);
    g->SetRowUserResize(-1, 2);
    g->SetColUserResize(-1, 2);
    g->SetMaxCols(kColumns);
    g->SetMaxRows(m_nGridRows);
    g->SetRowHeightInPixels(-1, 25);
    // Row 0 holds the captions but is zero pixels high. The filter bar, laid out with the same
    // fractions, sits above the columns instead.
    g->SetRowHeightInPixels(0, 0);
    g->SetBool(33, true);
    g->SetBool(32, true);
    g->SetScrollBarColor(0xEBEBEB, 0xEBEBEB);
    g->SetColor(-1, -1, 0xF0F0F0, 0);
    // The list only shows what is stored: its amounts take no typing (a number typed into a
    // row would show there and never be saved). The check boxes and the buttons still act.
    g->SetModeValue(1);
    // One caption per column, indexed by column number, so the array has kColumns + 1 entries.
    static const char* const captions[kColumns + 1] = {"",     " ",    "行号", "日期", "项目",
                                                       "金额", "客户", "操作", "操作", "id"};
    for (int c = 0; c <= kColumns; ++c) g->SetCellText(c, 0, QString::fromUtf8(captions[c]));
    // The edit and delete buttons share one header cell spanning two columns.
    g->AddCellSpan(ColEdit, 0, 2, 1);
    // Column-wide types, the check box and the two buttons included; the rows below the list
    // get plain cells one by one (BlankRowsFrom), so that a list of a hundred thousand rows
    // costs no cell of its own.
    CSpreadGridCellType t;
    g->SetTypeStaticText(&t, 76);
    g->SetCellType(ColNumber, -1, t);
    g->SetCellType(ColDate, -1, t);
    g->SetTypeStaticText(&t, 73);
    g->SetCellType(ColProject, -1, t);
    g->SetCellType(ColCustomer, -1, t);
    g->SetCellType(ColId, -1, t);
    // Check cells hold the text "1" or "0". ReadPage and OnSelectAll write it, and
    // CollectCheckedIds reads it.
    g->SetTypeCheckBox(&t, 0x200000, QString());
    g->SetCellType(ColCheck, -1, t);
    CSpreadGridCellType::ButtonColors colors{0xECECEC, 0xFFEBE1, 0xFFEBE1, 0xECECEC, 0xD4601C};
    g->SetTypeButton(&t, 0x200000, QStringLiteral("修改"), {}, {}, 0, 2, &colors);
    g->SetCellType(ColEdit, -1, t);
    g->SetTypeButton(&t, 0x8000, QStringLiteral("删除"), {}, {}, 0, 2, &colors);
    g->SetCellType(ColDelete, -1, t);
    g->SetTypeCurrencyEx(&t, 0x10C20000, BookHost::MoneyDecimal(), -1e18, 1e18, true, u'.', u',');
    g->SetCellType(ColMoney, -1, t);
    connect(g, &CSpreadGrid::Click, this, &CRecordListDlg::OnGridClick);
    // Moving the active cell and clicking both go through HighlightRow.
    connect(g, &CSpreadGrid::ActiveCellChanged, this, [this](int, int row) { HighlightRow(row); });
    connect(g, &CSpreadGrid::DblClick, this, [this](int, int row) {
        // Blank rows below the list have no id, so double-clicking them does nothing.
        if (row > 0 && !CGridUtil::GetGridCellText(m_pListGrid, ColId, row).isEmpty())
            OpenRowForEdit(row);
    });
    connect(g, &CSpreadGrid::ButtonClicked, this, &CRecordListDlg::OnGridButton);
    // Stays hidden until LayoutControls, through ShowMainControls, decides whether the grid or the
    // empty look is shown.
    g->hide();
}

// ---- Loading

void CRecordListDlg::LoadList() {
    // Every path through the body reaches restoreOverrideCursor at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A fill still running for an earlier load is dropped: its rows are read again below.
    m_pFill->Stop();
    CSpreadGrid* g = m_pListGrid;
    g->setUpdatesEnabled(false);
    g->ClearRange(1, 1, kColumns, g->GetMaxRows());
    // Forgets the range blanked for the earlier list, so the BlankRowsFrom call below types every
    // row from its first argument to the end.
    m_nBlankFrom = 0;

    // The count and the total first, in one pass over an index: the grid takes its size (and
    // the scroll bar its range) at once, and the rows then come a page at a time.
    int rows = 0;
    QString total;
    CppSQLite3DB& db = BookHost::Database();
    // With the book closed, rows stays 0 and total stays empty, so the list shows as empty.
    if (db.isOpen())
        CSaleBill().queryListTotals(db, m_strDateFrom, m_strDateTo, m_strProjectFilter,
                                    m_strCustomerFilter, m_bIncome ? 1 : 2, rows, total);
    // One size for the whole list, not a row at a time; a short list after a long one gives
    // the rows back, so that the scroll bar fits what is listed.
    m_nGridRows = qMax(rows, RowsThatFit());
    if (g->GetMaxRows() != m_nGridRows) g->SetMaxRows(m_nGridRows);
    BlankRowsFrom(rows + 1);
    // m_nRowCounter is the next row to write. Rows below it are listed rows, which is the bound
    // OnGridButton, OnSelectAll and CollectCheckedIds use. Setting the state to rows + 1 makes it
    // 1 exactly when nothing was counted. The empty date and zero id make the first page start
    // from the beginning.
    m_nRowCounter = 1;
    m_nListState = rows + 1;
    m_nListedRows = rows;
    m_strAfterDate = QString();
    m_nAfterId = 0;
    // The first screen is written now; a long list goes on in steps between events, so the
    // window keeps answering while the history of years fills in.
    // Select-all stays on for the new list: its rows come in ticked.
    m_pFill->SetTickArriving(m_chkAll->GetCheck() != 0);
    // The fill calls ReadPage with m_nFillRows as the count for each step. An empty count starts
    // no fill at all.
    if (rows > 0) m_pFill->Start([this](int count) { return ReadPage(count); }, m_nFillRows, g);
    g->setUpdatesEnabled(true);

    // The total arrives as text, and only its leading number is used.
    const double sum = total.isEmpty() ? 0.0 : TqbNumber::leadingDouble(total);
    m_btnSummary[1]->setText(QStringLiteral("%1 至 %2").arg(m_strDateFrom, m_strDateTo));
    m_btnSummary[3]->setText(m_strProjectFilter.isEmpty() ? QStringLiteral("全部项目")
                                                          : m_strProjectFilter);
    m_btnSummary[5]->setText(m_strCustomerFilter.isEmpty() ? QStringLiteral("全部客户")
                                                           : m_strCustomerFilter);
    m_btnSummary[7]->setText(
        QStringLiteral("%1元").arg(QString::number(sum, 'f', BookHost::MoneyDecimal())));
    // An empty list asks CheckDataExists whether to keep the empty look (1) or show an empty grid
    // (2). The repaint is needed because paintEvent draws the two states differently.
    if (m_nListState == 1) {
        CheckDataExists();
        LayoutControls(true);
        update();
    } else {
        LayoutControls(true);
    }
    m_pFilterBar->ShowDropButtons(true);
    QApplication::restoreOverrideCursor();
}

bool CRecordListDlg::IsFilling() const { return m_pFill->IsRunning(); }

// m_nFillRows is clamped to at least 1 and used as the page size at the next LoadList. The fill
// itself gets rows as given.
void CRecordListDlg::SetFillStep(int rows, int ms) {
    m_nFillRows = qMax(1, rows);
    m_pFill->SetStep(rows, ms);
}

// Returns how many rows were written and whether to go on. A full page means more may follow: with
// count 200, a page of 200 asks for another step, while a page of 37 ends the fill.
CSteppedFill::Read CRecordListDlg::ReadPage(int count) {
    CppSQLite3DB& db = BookHost::Database();
    // Closed while a backup copies the book: the next step reads on from where this one was.
    if (!db.isOpen()) return {-1, true};
    CSpreadGrid* g = m_pListGrid;
    // Rows that arrive while select-all is on are checked like the others.
    const QString checked =
        m_bBatchMode && m_pFill->TickArriving() ? QStringLiteral("1") : QStringLiteral("0");
    CppSQLite3Query q = CSaleBill().QueryEntryListPage(
        db, m_bIncome ? 1 : 2, m_strDateFrom, m_strDateTo, m_strProjectFilter, m_strCustomerFilter,
        m_strAfterDate, m_nAfterId, count);
    int got = 0;
    for (; !q.eof(); q.nextRow(), ++got) {
        const int row = m_nRowCounter;
        // Entries stored since the count was taken still get a row of their own.
        if (row > g->GetMaxRows()) {
            m_nGridRows = row + count;
            g->SetMaxRows(m_nGridRows);
        }
        // The last row's date and id become the cursor for the next page, so each page resumes
        // after it without an offset.
        m_strAfterDate = q.getStringField(1);
        m_nAfterId = q.getInt64Field(0);
        g->SetCellText(ColCheck, row, checked);
        g->SetCellText(ColNumber, row, QString::number(row));
        g->SetCellText(ColDate, row, m_strAfterDate);
        g->SetCellText(ColProject, row, q.getStringField(2));
        g->SetCellText(ColMoney, row, q.getStringField(3));
        g->SetCellText(ColCustomer, row, q.getStringField(4));
        g->SetCellText(ColId, row, q.getStringField(0));
        ++m_nRowCounter;
    }
    // Finished before the next event, so that nothing holds the book open between steps.
    q.finalize();
    return {got, got == count};
}

// Gives rows first to the last row a plain static type in the check, edit and delete columns, so
// rows without an entry show no box or buttons. The blanked range is kept in m_nBlankFrom and
// m_nBlankLast. For example, after blanking 4 to 20 and growing the grid to 30, a call with 4
// types only rows 21 to 30 and keeps m_nBlankFrom at 4.
void CRecordListDlg::BlankRowsFrom(int first) {
    CSpreadGrid* g = m_pListGrid;
    const int last = g->GetMaxRows();
    if (m_nBlankFrom > 0 && m_nBlankFrom <= first) first = qMax(first, m_nBlankLast + 1);
    if (first > last) return;
    CSpreadGridCellType blank;
    g->SetTypeStaticText(&blank, 73);
    for (int r = first; r <= last; ++r)
        for (int c : {int(ColCheck), int(ColEdit), int(ColDelete)}) g->SetCellType(c, r, blank);
    if (m_nBlankFrom == 0 || first < m_nBlankFrom) m_nBlankFrom = first;
    m_nBlankLast = last;
}

void CRecordListDlg::CheckDataExists() {
    // Sets the state to 1 when isDatabaseExistInfo returns 0, and to 2 for any other result.
    m_nListState = CSaleBill().isDatabaseExistInfo(BookHost::Database(), m_bIncome) == 0 ? 1 : 2;
}

// Index 0 to 3 gives the date range, project, customer or total text. Any other index gives an
// empty string.
QString CRecordListDlg::SummaryText(int index) const {
    if (index < 0 || index > 3) return QString();
    return m_btnSummary[index * 2 + 1]->text();
}

// ---- Layout and painting

void CRecordListDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls(true);
}

// bLowPicture places the empty-look picture at y 140 rather than 60. OnPageShown lays out high and
// then slides it down. The rest of the geometry is in fixed pixels, with only widths tracking the
// window.
void CRecordListDlg::LayoutControls(bool bLowPicture) {
    const int W = width();
    const int R = W;
    const int B = height();
    const int picX = (W - 281) / 2 - 10;
    m_nPictureTop = bLowPicture ? 140 : 60;
    m_btnEmptyPic->setGeometry(picX, m_nPictureTop, 89, 95);
    // Its five lines whole, however tall the font's lines are.
    const int tipHeight = qMax(90, 5 * m_editTip->fontMetrics().lineSpacing() + 8);
    m_editTip->setGeometry(picX + 89 + 20, m_nPictureTop + 5, qMax(0, R - 20 - (picX + 109)),
                           tipHeight);
    m_btnSave->setGeometry(628, 15, 150, 32);
    m_btnArrowUp->setGeometry(41, 24, 8, 9);
    m_btnArrowDown->setGeometry(41, 24, 8, 9);
    m_btnDetail->setGeometry(51, 21, 160, 16);
    m_btnTitle->setGeometry(10, 72, 80, 24);
    // Summary buttons run left to right from x 90, just past the title (10 + 80). The widths sum
    // to 635, so the row ends at x 725.
    static const int widths[8] = {30, 180, 30, 90, 30, 90, 65, 120};
    int x = 90;
    for (int i = 0; i < 8; ++i) {
        m_btnSummary[i]->setGeometry(x, 72, widths[i], 24);
        x += widths[i];
    }
    m_btnBatch->setGeometry(R - 100, 72, 80, 24);
    m_chkAll->setGeometry(10, 110, 13, 13);
    m_btnSelectAll->setGeometry(28, 107, 50, 21);
    m_btnDeleteSel->setGeometry(98, 107, 78, 21);
    m_btnExportSel->setGeometry(196, 107, 80, 21);
    m_btnCloseBatch->setGeometry(R - 36, 107, 16, 16);
    // Batch controls show only in batch mode and never over the empty look.
    for (QWidget* w : {static_cast<QWidget*>(m_chkAll), static_cast<QWidget*>(m_btnSelectAll),
                       static_cast<QWidget*>(m_btnDeleteSel), static_cast<QWidget*>(m_btnExportSel),
                       static_cast<QWidget*>(m_btnCloseBatch)})
        w->setVisible(m_bBatchMode && m_nListState != 1);

    // Batch mode pushes the filter bar down by 34 pixels to make room for the batch row at y 107.
    m_nFilterTop = m_bBatchMode ? 136 : 102;
    m_pFilterBar->setGeometry(1, m_nFilterTop, qMax(0, W - 2), 26);
    const int G = m_nFilterTop + 26 + 2;
    // The grid is a 26-pixel header plus 25-pixel rows. For example, a height of 600 with G = 130
    // gives (600 − 130 − 26) / 25 = 17 rows and a grid 451 pixels high.
    m_nVisibleRows = qMax(0, (B - G - 26) / 25);
    const double* fractions = m_bBatchMode ? kBatchFractions : kNormalFractions;
    m_pFilterBar->m_nListWidth = W;
    m_pFilterBar->m_nColCount = 10;
    // The filter bar takes the same fractions so its controls sit over the matching grid columns.
    std::copy(fractions, fractions + 10, m_pFilterBar->m_dColFractions);
    m_pFilterBar->LayoutControls();
    m_pListGrid->setGeometry(1, G, qMax(0, W - 2), 26 + 25 * m_nVisibleRows);
    // A taller window adds rows so the grid has no empty gap, and the new rows are blanked past
    // the listed ones.
    if (m_nGridRows < RowsThatFit()) {
        m_nGridRows = RowsThatFit();
        m_pListGrid->SetMaxRows(m_nGridRows);
        m_pListGrid->SetRowHeightInPixels(-1, 25);
        BlankRowsFrom(m_nListedRows + 1);
    }
    CGridUtil::SetGridColWidths(m_pListGrid, m_pListGrid->width(), 10, fractions);
    // A closed panel is parked one grid-area height below its open spot. SlidePanel moves it
    // across this distance.
    m_nSlideDistance = B - G;
    m_pEditPanel->setGeometry(1, G + (m_bPanelOpen ? 0 : m_nSlideDistance), qMax(0, W - 2),
                              qMax(0, B - 1 - G));
    int col = 0;
    // The active row is saved here, and SlidePanel restores it after the panel moves.
    // OpenRowForEdit sets the active cell first for this reason.
    m_pListGrid->GetActiveCell(&col, &m_nSavedRow);
    int w[9] = {};
    for (int c = 1; c <= 8; ++c) m_pListGrid->GetColWidthInPixels(c, &w[c]);
    // The panel's columns follow the grid's widths. Column 1's width is passed last.
    m_pEditPanel->SetColumnWidths(w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[1]);
    if (!m_bGridShown) m_bGridShown = true;
    ShowMainControls(m_nListState != 1);
}

// The grid stays hidden while the edit panel covers it. The header stays hidden while the saved
// banner uses its strip. The empty look shows exactly when the rest does not.
void CRecordListDlg::ShowMainControls(bool b) {
    m_pListGrid->setVisible(b && !m_bPanelOpen);
    for (QWidget* w : {static_cast<QWidget*>(m_chkAll), static_cast<QWidget*>(m_btnSelectAll),
                       static_cast<QWidget*>(m_btnDeleteSel), static_cast<QWidget*>(m_btnExportSel),
                       static_cast<QWidget*>(m_btnCloseBatch)})
        w->setVisible(b && m_bBatchMode);
    m_pFilterBar->setVisible(b);
    ShowHeaderControls(b && !m_bSavedBanner);
    m_btnEmptyPic->setVisible(!b);
    m_editTip->setVisible(!b);
}

void CRecordListDlg::ShowHeaderControls(bool b) {
    m_btnTitle->setVisible(b);
    for (CSkinBtn* s : m_btnSummary) s->setVisible(b);
    m_btnBatch->setVisible(b);
}

void CRecordListDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, CSkinDraw::FromColorRef(0xE6E6E6));
    // The header band fills y 0 to 59, and the lower background image starts 6 pixels below it.
    const int headerLine = 59;
    if (CSkinImage* band = CachedImage("\\picfile\\dialog\\income_up_bg2.bmp"))
        band->DrawFrame(&p, 0, 0, r.width(), headerLine, 0, 0, 0, 0);
    if (CSkinImage* back = CachedImage("\\picfile\\dialog\\income_down_bg.bmp"))
        back->DrawFrame(&p, 0, headerLine + 6, r.width(), r.height(), 6, 6, 6, 6);
    p.setPen(CSkinDraw::FromColorRef(0xB2B2B2));
    // In the empty state, a flat fill covers the lower background image. Otherwise lines frame the
    // filter bar, and batch mode adds a tinted strip behind the batch row.
    if (m_nListState == 1) {
        p.fillRect(QRect(0, headerLine, r.width(), r.height() - headerLine),
                   CSkinDraw::FromColorRef(0xE6E6E6));
    } else {
        p.drawLine(0, m_nFilterTop - 1, r.right(), m_nFilterTop - 1);
        p.drawLine(0, m_nFilterTop + 26, r.right(), m_nFilterTop + 26);
        if (m_bBatchMode) {
            p.drawLine(0, 100, r.right(), 100);
            p.fillRect(QRect(QPoint(1, 101), QPoint(r.right() - 1, m_nFilterTop - 2)),
                       CSkinDraw::FromColorRef(0xCCFFFF));
        }
    }
    // The banner covers y 61 to 100, where ShowHeaderControls(false) has hidden the title and
    // summary. The icon starts at the point that would centre the text, and the text is drawn 25
    // pixels to its right.
    if (m_bSavedBanner) {
        const QRect strip(QPoint(0, headerLine + 2), QPoint(r.right(), 100));
        if (CSkinImage* bg = CachedImage("\\picfile\\dialog\\income_save_ok_bg.bmp"))
            bg->DrawFrame(&p, strip.left(), strip.top(), strip.right() + 1, strip.bottom() + 1, 0,
                          0, 0, 0);
        const QString text = QStringLiteral("成功保存至%1清单").arg(KindText());
        p.setFont(HostFont(IMainWindowHost::FontSong14));
        const QSize extent = p.fontMetrics().size(0, text);
        const int textLeft = (strip.width() - extent.width()) / 2;
        if (CSkinImage* fontBg = CachedImage("\\picfile\\Button\\save_ok_font_bg.bmp"))
            fontBg->DrawImage(&p, textLeft, strip.top() + 6);
        if (CSkinImage* ok = CachedImage("\\picfile\\picture\\save_ok.bmp"))
            ok->DrawImage(&p, textLeft, strip.top() + 10);
        p.setPen(Qt::black);
        p.drawText(textLeft + 25, strip.top() + (strip.height() - extent.height()) / 2 + 1,
                   extent.width() + 2, extent.height(), Qt::AlignLeft | Qt::AlignTop, text);
    }
}

// ---- Page, save, banner

void CRecordListDlg::SetEntryPage(CRecordEntryDlg* page) {
    // A null page clears m_pPage and connects nothing. Otherwise signals run both ways: the page
    // reports saves, shows and detail toggles, and the list forwards save requests, detail
    // requests and presses. The last call syncs the detail text with the page's current state.
    m_pPage = page;
    if (!page) return;
    page->SetRecordList(this);
    connect(page, &CRecordEntryDlg::EntrySaved, this, [this](const QString&) { OnEntrySaved(); });
    connect(page, &CRecordEntryDlg::PageShown, this, &CRecordListDlg::OnPageShown);
    connect(page, &CRecordEntryDlg::DetailToggled, this, &CRecordListDlg::OnToggleDetailText);
    connect(this, &CRecordListDlg::SaveRequested, page,
            [page](int firstUse) { page->OnSaveEntry(firstUse); });
    connect(this, &CRecordListDlg::DetailToggleRequested, page, &CRecordEntryDlg::OnExpandDetail);
    connect(this, &CRecordListDlg::Pressed, page, &CRecordEntryDlg::OnHidePopups);
    OnToggleDetailText(page->IsDetailShown());
}

void CRecordListDlg::OnButtonSave() {
    const QString key = m_bIncome ? QStringLiteral("testIncome") : QStringLiteral("testPayout");
    const QString value = CSysBLL().GetSysSetting(BookHost::Database(), key);
    // The page gets 1 only when the stored setting is exactly "0". Any other value, empty
    // included, gives 0.
    emit SaveRequested(value == QStringLiteral("0") ? 1 : 0);
}

// Shows the banner over a reloaded list, with the header hidden until EndBanner runs 800 ms later.
// The guide below runs only while the setting reads "0".
void CRecordListDlg::OnEntrySaved() {
    m_bSavedBanner = true;
    LoadList();
    ShowMainControls(true);
    ShowHeaderControls(false);
    m_pBannerTimer->start();
    update();
    CSysBLL sys;
    const QString key = m_bIncome ? QStringLiteral("testIncome") : QStringLiteral("testPayout");
    if (sys.GetSysSetting(BookHost::Database(), key) != QStringLiteral("0")) return;
    const QPoint g = m_pListGrid->mapToGlobal(QPoint(0, 0));
    const int right = g.x() + m_pListGrid->width();
    // The box sits near the grid's top right: from 400 to 180 pixels left of its right edge, and
    // from 10 above its top to 70 below.
    if (ShowMsgLeadBox(right - 400, g.y() - 10, right - 180, g.y() + 70,
                       QStringLiteral("这是您刚刚保存的记录"), QStringLiteral("我知道了"),
                       QString(), 0) == 2) {
        // Only a return of 2 marks the guide as seen. Any other answer leaves the setting at "0",
        // so the guide shows again at the next save.
        sys.UpdateSysSetting(BookHost::Database(), key, QStringLiteral("1"));
        BookHost::GuideTip(m_bIncome ? 0 : 1);
    }
}

void CRecordListDlg::EndBanner() {
    m_pBannerTimer->stop();
    m_bSavedBanner = false;
    ShowHeaderControls(m_nListState != 1);
    update();
}

void CRecordListDlg::OnPageShown(int nReason) {
    // Reason 2 re-applies the edit panel's number formats before the reload.
    if (nReason == 2) m_pEditPanel->ApplyNumberFormats();
    CSysBLL sys;
    QString first;
    try {
        // A failed read leaves first empty, which skips the animation.
        first = sys.GetSysSetting(BookHost::Database(), QStringLiteral("testFrist"));
    } catch (const CppSQLite3Exception&) {
    }
    LoadList();
    if (m_nListState <= 1 && first == QStringLiteral("0")) {
        // The first show's flag: a book that takes no more saves (found replaced, the disk
        // failing) shows the first look again at the next start, nothing more.
        try {
            sys.UpdateSysSetting(BookHost::Database(), QStringLiteral("testFrist"),
                                 QStringLiteral("1"));
        } catch (const CppSQLite3Exception&) {
        }
        LayoutControls(false);
        // The steps sum to 21, so the picture and tip slide down 84 pixels, from 60 to 144. The
        // final LayoutControls(true) then settles them at 140. Each repaint draws a step at once.
        static const int steps[10] = {5, 4, 3, 2, 2, 1, 1, 1, 1, 1};
        for (int s : steps) {
            m_btnEmptyPic->move(m_btnEmptyPic->x(), m_btnEmptyPic->y() + s * 4);
            m_editTip->move(m_editTip->x(), m_editTip->y() + s * 4);
            repaint();
        }
        LayoutControls(true);
    }
}

// The title turns brown and clickable only while the detail is open, matching the title's click
// handler. On close, the drop buttons come back unless the edit panel is open.
void CRecordListDlg::OnToggleDetailText(bool open) {
    m_bDetailOpen = open;
    m_btnDetail->setText(open ? QStringLiteral("收起商品明细(明细可不填)")
                              : QStringLiteral("录入商品明细(明细可不填)"));
    m_btnArrowUp->setVisible(open);
    m_btnArrowDown->setVisible(!open);
    const QColor title = open ? CSkinDraw::FromColorRef(0x993300) : QColor(Qt::black);
    m_btnTitle->SetTextColors(title, title);
    if (open)
        m_btnTitle->SetCursor(QCursor(Qt::PointingHandCursor));
    else
        m_btnTitle->SetCursor(nullptr);
    if (!open) m_pFilterBar->ShowDropButtons(!m_bPanelOpen);
}

// ---- Filters

void CRecordListDlg::OnFilterPicked(const QString& kind, const QString& text) {
    // An empty kind changes nothing. Kinds other than project and customer leave both filters as
    // they are but still reload.
    if (kind.isEmpty()) return;
    // Only the first rows of the lists mean "no filter"; a project may well be named "全部...".
    const bool all = text == QStringLiteral("全部收入") || text == QStringLiteral("全部支出") ||
                     text == QStringLiteral("全部客户");
    if (kind == QStringLiteral("project"))
        m_strProjectFilter = all ? QString() : text;
    else if (kind == QStringLiteral("customer"))
        m_strCustomerFilter = all ? QString() : text;
    if (m_bBatchMode) Record("1008", "1019");
    LoadList();
}

void CRecordListDlg::OnDateRange(const QString& from, const QString& to) {
    m_strDateFrom = from;
    m_strDateTo = to;
    if (m_bBatchMode) Record("1008", "1019");
    LoadList();
}

// ---- Grid

void CRecordListDlg::HighlightRow(int row) {
    if (row <= 0) return;
    // Only the row that had the highlight goes back: colouring every row one by one would
    // stall a long list at each click.
    if (m_nHighlightRow > 0 && m_nHighlightRow <= m_pListGrid->GetMaxRows())
        m_pListGrid->SetColorRange(1, m_nHighlightRow, kColumns, m_nHighlightRow, 0xF0F0F0, 0);
    m_pListGrid->SetColorRange(1, row, kColumns, row, 0xF8EFE6, 0);
    m_nHighlightRow = row;
    // A click in the grid also closes the filter bar's project list.
    if (m_pFilterBar->ProjectPicker()) m_pFilterBar->ProjectPicker()->hide();
}

void CRecordListDlg::OnGridClick(int, int row) { HighlightRow(row); }

void CRecordListDlg::OnGridButton(int col, int row) {
    // Only listed rows act, meaning those below m_nRowCounter.
    if (row <= 0 || row >= m_nRowCounter) return;
    if (col == ColEdit) {
        OpenRowForEdit(row);
    } else if (col == ColDelete) {
        // An id that is not a positive number, such as an empty cell's, which converts to 0,
        // deletes nothing.
        const int id = CGridUtil::GetGridCellText(m_pListGrid, ColId, row).toInt();
        if (id > 0) DeleteRecord(id);
    }
}

bool CRecordListDlg::DeleteRecord(int id) {
    // Only a return of 1 from the box goes on.
    if (SkinMessageBox(QStringLiteral("提示"), QStringLiteral("您确定要删除该记录吗？"), 0x20, 1,
                       QString(), QString(), this) != 1)
        return false;
    CSaleBill bill;
    bool done = false;
    try {
        // done is set only after commit returns, so any exception from the delete or the commit
        // counts as a failure.
        CppSQLite3Transaction tx(BookHost::Database());
        if (m_bIncome)
            bill.deleteIncome(BookHost::Database(), id);
        else
            bill.deletePayout(BookHost::Database(), id);
        tx.commit();
        done = true;
    } catch (const CppSQLite3Exception&) {
    }
    if (done)
        Record("1010", "1021");
    else
        SkinMessageBox(QStringLiteral("提示"), QStringLiteral("删除失败，记录未删除，请稍后再试。"),
                       0x30, 0, QString(), QString(), this);
    // The list reloads whether or not the delete went through.
    LoadList();
    return done;
}

// ---- Batch mode

void CRecordListDlg::OnButtonBatch() {
    // Setting the box to 1 and then calling OnSelectAll flips it to 0. Entering or leaving batch
    // mode therefore always clears every tick. An open panel closes while batch mode is kept, and
    // an open detail is closed.
    m_bBatchMode = !m_bBatchMode;
    m_chkAll->SetChecked(1);
    OnSelectAll();
    if (m_bPanelOpen)
        SlidePanel(true);
    else
        LayoutControls(true);
    update();
    if (m_bDetailOpen) emit DetailToggleRequested(0);
}

void CRecordListDlg::OnSelectAll() {
    // Flips the box. The new state goes to every listed row and, through the fill, to rows still
    // to arrive.
    const int now = m_chkAll->GetCheck() ? 0 : 1;
    m_chkAll->SetChecked(now);
    m_pFill->SetTickArriving(now != 0);
    for (int r = 1; r < m_nRowCounter; ++r)
        m_pListGrid->SetCellText(ColCheck, r, now ? QStringLiteral("1") : QStringLiteral("0"));
}

// Leaves the ticks as they are. OnButtonBatch clears them on the next entry.
void CRecordListDlg::OnCloseBatch() {
    m_bBatchMode = false;
    LayoutControls(true);
    update();
}

QString CRecordListDlg::CollectCheckedIds() {
    // The fill is called first, before any check cell is read.
    m_pFill->FinishTicked();
    QStringList ids;
    for (int r = 1; r < m_nRowCounter; ++r)
        if (m_pListGrid->GetCellData(ColCheck, r) == QStringLiteral("1"))
            ids << CGridUtil::GetGridCellText(m_pListGrid, ColId, r);
    if (ids.isEmpty())
        BookHost::ShowHint(m_chkAll, QStringLiteral("请选择要操作的行"),
                           FieldHintSpot::TopLeft(5, 5, 2000));
    // Ids are joined with commas. An empty string tells callers nothing was ticked, and the hint
    // has already been shown.
    return ids.join(u',');
}

void CRecordListDlg::OnDeleteSelected() {
    const QString ids = CollectCheckedIds();
    if (ids.isEmpty()) return;
    if (SkinMessageBox(QStringLiteral("提示"), QStringLiteral("您确定要删除所选记录吗？"), 0x20, 1,
                       QString(), QString(), this) != 1)
        return;
    // All or none: the library rolls its own work back on a failure.
    const int result = CSaleBill().deleteInOutByIds(BookHost::Database(), ids, m_bIncome ? 1 : 2);
    // A result of 0 is success. Any other value shows the failure box.
    if (result == 0) {
        Record("1011", "1022");
    } else {
        SkinMessageBox(QStringLiteral("提示"),
                       QStringLiteral("删除失败，所选记录均未删除，请稍后再试。"), 0x30, 0,
                       QString(), QString(), this);
    }
    // The list after the batch comes in unticked, its first rows included.
    m_chkAll->SetChecked(0);
    LoadList();
}

void CRecordListDlg::OnExportSelected() {
    const QString ids = CollectCheckedIds();
    if (ids.isEmpty()) return;
    CppSQLite3Query q = CSaleBill().queryInOutByIds(BookHost::Database(), ids, m_bIncome ? 1 : 2);
    // The three lists give the export's headers, its fields and one value per column, in the same
    // order.
    const int result = ExportQueryToExcel(
        QStringLiteral("%1明细").arg(KindText()), q,
        QStringLiteral("日期,项目,客户,商品条码,品名及规格,单位,数量,单价,金额,备注"),
        DateField() + QStringLiteral(",project,customer,productCode,productName,unit,quantity,"
                                     "price,money,remark"),
        QStringLiteral("-1,-1,-1,-1,-1,-1,6,6,2,-1"), this);
    // Any result other than -1 is logged as an export.
    if (result != -1) Record("1012", "1023");
}

// ---- Editing a row

void CRecordListDlg::OpenRowForEdit(int row) {
    if (row <= 0 || row >= m_nRowCounter) return;
    // Setting the active cell first lets SlidePanel's first LayoutControls save this row as the
    // one to return to. The panel is closed at this point, so SlidePanel opens it and leaves batch
    // mode.
    m_pListGrid->SetActiveCell(ColCheck, row);
    SlidePanel(false);
    EditRow(row);
}

void CRecordListDlg::EditRow(int row) {
    m_pFilterBar->ShowDropButtons(false);
    double money = 0;
    m_pListGrid->GetFloat(ColMoney, row, &money);
    // The fields go to LoadEntry in this order: row number, date, project, money with two
    // decimals, customer, id.
    const QStringList fields = {CGridUtil::GetGridCellText(m_pListGrid, ColNumber, row),
                                CGridUtil::GetGridCellText(m_pListGrid, ColDate, row),
                                m_pListGrid->GetCellData(ColProject, row),
                                QString::number(money, 'f', 2),
                                m_pListGrid->GetCellData(ColCustomer, row),
                                CGridUtil::GetGridCellText(m_pListGrid, ColId, row)};
    m_pEditPanel->m_nMode = m_bIncome ? 1 : 2;
    m_pEditPanel->LoadEntry(fields);
}

// The panel's direction follows m_bPanelOpen before it flips. The seven weights sum to 25 units.
// For example, a distance of 470 gives a unit of 18 and a 450-pixel slide, and the LayoutControls
// after the flip closes the last 20 pixels.
void CRecordListDlg::SlidePanel(bool bKeepBatch) {
    LayoutControls(true);
    m_pListGrid->show();
    m_pEditPanel->show();
    m_pEditPanel->raise();
    const int unit = m_nSlideDistance / 25;
    static const int weights[7] = {1, 3, 5, 7, 5, 3, 1};
    QRect r = m_pEditPanel->geometry();
    for (int w : weights) {
        r.moveTop(r.top() + (m_bPanelOpen ? w * unit : -w * unit));
        m_pEditPanel->setGeometry(r);
        repaint();
    }
    // Batch mode ends on any slide unless bKeepBatch is set, which only OnButtonBatch passes.
    if (m_bBatchMode && !bKeepBatch) m_bBatchMode = false;
    m_bPanelOpen = !m_bPanelOpen;
    if (!m_bPanelOpen) m_pEditPanel->hide();
    LayoutControls(true);
    update();
    // Returns to the saved row, or to row 1 when none was active.
    m_pListGrid->SetActiveCell(ColCheck, qMax(1, m_nSavedRow));
}

void CRecordListDlg::OnEditCancelled() {
    // A cancel closes the panel and brings back the filter bar's drop buttons.
    SlidePanel(false);
    m_pFilterBar->ShowDropButtons(true);
}

void CRecordListDlg::OnEditSaved() {
    // A save closes the panel and reloads, so the changed entry shows.
    SlidePanel(false);
    LoadList();
}

// ---- Mouse and keys

void CRecordListDlg::mousePressEvent(QMouseEvent* event) {
    // A press anywhere on the page closes the panel's and filter bar's popups. The Pressed signal
    // it emits reaches the entry page's OnHidePopups.
    m_pEditPanel->HidePopups();
    m_pFilterBar->HidePopups();
    emit Pressed();
    QWidget::mousePressEvent(event);
}

void CRecordListDlg::keyPressEvent(QKeyEvent* event) {
    // Return, Enter and Escape stop here and do not reach the parent window. Other keys go on to
    // QWidget, which passes them up.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}
