#include "CSpreadGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include "CSpreadGridDelegate.h"
#include "CSpreadGridHeader.h"
#include "CUiFonts.h"

namespace {

constexpr int kDefaultColWidth = 64;
constexpr int kDefaultRowHeight = 23;

}  // namespace

CSpreadGrid::CSpreadGrid(QWidget* parent) : QTableView(parent) {
    qRegisterMetaType<bool*>("bool*");
    m_model = new CSpreadGridModel(this);
    setModel(m_model);
    m_header = new CSpreadGridHeader(m_model, this);
    setHorizontalHeader(m_header);
    m_delegate = new CSpreadGridDelegate(this);
    setItemDelegate(m_delegate);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(0);
    rows->setDefaultSectionSize(kDefaultRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setAutoScroll(false);
    setMouseTracking(true);

    // The focus moves between the grid and its cell editor as the user edits; only a move away
    // from both is a loss of focus for the page.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
        if (inside(old) && !inside(now)) emit FocusLost(now);
    });
    setAttribute(Qt::WA_InputMethodEnabled);
    // Only rows that outgrow the view scroll; a grid whose rows all fit shows no scroll bar,
    // and its last column takes the bar's strip (FillViewWidth).
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    const QFont font = GridFont();
    setFont(font);
    m_header->setFont(font);
    m_tipFont = font;
    m_header->resizeSection(0, m_rowHeaderWidth);

    connect(m_model, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int c = first; c <= last; ++c) {
                    if (c > 0) m_header->resizeSection(c, kDefaultColWidth);
                    ApplyColumnResize(c);
                }
            });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { NotifyTopLeft(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { NotifyTopLeft(); });

    m_tipTimer = new QTimer(this);
    m_tipTimer->setSingleShot(true);
    connect(m_tipTimer, &QTimer::timeout, this, [this] { ShowTip(); });

    auto* corner = new QWidget(this);
    corner->setObjectName(QStringLiteral("tqbGridCorner"));
    setCornerWidget(corner);
    ApplyScrollBarStyle();
    ApplyAreaColors();
    m_header->HeightsChanged();
}

CSpreadGrid::~CSpreadGrid() {
    // An editor open now goes with the grid, without reporting an edit to anyone.
    m_destroying = true;
    // Taking the focus away from a grid that goes tells nobody.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (m_editor) m_editor->removeEventFilter(m_delegate);
    m_editor = nullptr;
    if (m_tipTimer) m_tipTimer->stop();
}

QFont CSpreadGrid::GridFont(int pixelSize, int weight, const QString& face) {
    QFont font = CUiFonts::Font(face, pixelSize);
    font.setWeight(QFont::Weight(weight <= 0 ? 400 : qBound(1, weight, 1000)));
    return font;
}
