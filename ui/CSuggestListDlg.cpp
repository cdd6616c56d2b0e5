/*
 * Shows a list of names in a popup under a target widget and writes the chosen name into that
 * widget. SetItems stores the rows and the current index; ShowUnder installs an event filter on
 * the target, rebuilds the list widget from the stored rows with FillList and places the popup.
 * Keys and clicks reach the popup along two paths. Keys typed in the target are caught by
 * eventFilter and go through HandleKey to MoveSelection or PickCurrent. A click on a row goes
 * through OnRowActivated. Every pick ends in PickText, which sets the target's text and emits
 * ItemPicked. SetItems must come before ShowUnder, since only FillList copies the rows into the
 * list and updates m_nItemCount.
 */
#include "CSuggestListDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVariant>

#include "CSelectListCtrl.h"
#include "CSkinCanvas.h"
#include "CSkinDraw.h"
#include "CSkinShape.h"
#include "IMainWindowHost.h"

// The list takes no focus, so typing stays in the edit; a click and a double click both go to
// OnRowActivated. The size set here holds only until ShowUnder sets the geometry.
CSuggestListDlg::CSuggestListDlg(QWidget* parent)
    : CFocuslessPopup(parent), m_pList(new CSelectListCtrl(this)) {
    m_pList->setFocusPolicy(Qt::NoFocus);
    m_pList->setFont(HostFont(IMainWindowHost::FontSong12));
    m_pList->SetRowHeight(kRowHeight);
    m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pList->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 8px; background: #FAFAFA; margin: 0; border: none; }"
        "QScrollBar::handle:vertical { background: #C5CFDB; border-radius: 3px;"
        " min-height: 20px; margin: 1px; }"
        "QScrollBar::handle:vertical:hover { background: #A9B6C6; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    connect(m_pList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OnRowActivated(m_pList->row(item)); });
    connect(m_pList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnRowActivated(m_pList->row(item)); });
    LoadFramePieces();
    resize(187, 98);
}

CSuggestListDlg::~CSuggestListDlg() {
    // Takes back the filter that ShowUnder put on the target; a target already destroyed leaves
    // the pointer null and nothing to undo.
    if (m_pTarget) m_pTarget->removeEventFilter(this);
}

void CSuggestListDlg::LoadFramePieces() { CSkinDraw::LoadPopupFrame(m_hFrame); }

void CSuggestListDlg::SetItems(const std::vector<CIdNameItem>& items, int current) {
    // Only the rows and index are stored; m_nItemCount and the list widget keep the old list until
    // the next FillList.
    m_items = items;
    m_nCurrent = current;
}

void CSuggestListDlg::FillList() {
    m_pList->clear();
    // From here m_nItemCount matches m_items, and every index check in the other methods bounds
    // against it.
    m_nItemCount = int(m_items.size());
    for (const CIdNameItem& item : m_items) {
        auto* row = new QListWidgetItem(item.m_strName, m_pList);
        row->setData(Qt::UserRole, item.m_nId);
    }
    m_pList->SetHotRow(-1);
    // A current index out of range, such as -1, leaves no row selected. The next Down then lands
    // on row 0 and the next Up on the last row.
    if (m_nCurrent >= 0 && m_nCurrent < m_nItemCount) {
        m_pList->setCurrentRow(m_nCurrent);
        m_pList->scrollToItem(m_pList->item(m_nCurrent));
    } else {
        m_pList->clearSelection();
    }
}

bool CSuggestListDlg::ShowUnder(QWidget* edit, int show) {
    if (!edit) return false;
    // The filter is moved only when the target changes, so showing again under the same edit
    // installs nothing twice.
    if (m_pTarget != edit) {
        if (m_pTarget) m_pTarget->removeEventFilter(this);
        m_pTarget = edit;
        edit->installEventFilter(this);
        SetKeyboardOwner(edit);
    }
    FillList();
    const QRect e(edit->mapToGlobal(QPoint(0, 0)), edit->size());
    // Ten pixels over the rows, capped: 3 rows give 24*3+10 = 82, while 7 rows would give 178 and
    // are cut to 160, leaving the list to scroll.
    const int h = qMin(kMaxHeight, kRowHeight * m_nItemCount + 10);
    // One pixel under the edit's bottom edge, 36 pixels wider than the edit.
    QRect popup(e.left(), e.bottom() + 1, e.width() + 36, h);
    // Kept on the screen: above the edit when there is no room below it.
    if (const QScreen* screen = edit->screen()) {
        const QRect area = screen->availableGeometry();
        // It flips above only when the whole height fits above; otherwise it stays below even past
        // the screen's bottom. The left clamp comes last, so a popup wider than the screen keeps
        // its left edge on screen.
        if (popup.bottom() > area.bottom() && e.top() - h >= area.top())
            popup.moveBottom(e.top() - 1);
        if (popup.right() > area.right()) popup.moveRight(area.right());
        if (popup.left() < area.left()) popup.moveLeft(area.left());
    }
    setGeometry(popup);
    if (show) {
        this->show();
    } else {
        hide();
    }
    // Reports the real visibility, not the request: show 0 gives false.
    return isVisible();
}

void CSuggestListDlg::MoveSelection(int down, int pick) {
    const int n = m_nItemCount;
    int c = m_nCurrent;
    // An empty list changes nothing, not even the current index.
    if (n < 1) return;
    if (down) {
        // Wraps at both ends: with 3 rows, Down from 2 goes to -1 and then 0; Up from 0 (or from
        // -1) goes to 3 and then 2.
        if (c >= n - 1) c = -1;
        ++c;
    } else {
        if (c < 1) c = n;
        --c;
    }
    m_nCurrent = c;
    m_pList->SetHotRow(c);
    m_pList->setCurrentRow(c);
    m_pList->scrollToItem(m_pList->item(c));
    // A pick here writes the name but leaves the popup open.
    if (pick) PickText(m_items[size_t(c)].m_strName);
}

void CSuggestListDlg::PickCurrent() {
    if (m_nCurrent < 0 || m_nCurrent >= m_nItemCount) return;
    PickText(m_items[size_t(m_nCurrent)].m_strName);
}

void CSuggestListDlg::PickText(const QString& name) {
    QWidget* target = m_pTarget;
    if (!target) return;
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        edit->setText(name);
    else
        target->setProperty("text", name);
    emit ItemPicked(target);
}

void CSuggestListDlg::OnRowActivated(int row) {
    // QListWidget::row gives -1 for an item not in the list, which is dropped here.
    if (row < 0 || row >= m_nItemCount) return;
    m_nCurrent = row;
    PickText(m_items[size_t(row)].m_strName);
    // A pick by mouse closes the popup, unlike one by keys.
    hide();
}

bool CSuggestListDlg::HandleKey(int key) {
    // While hidden, no key is claimed and the edit handles all of them.
    if (!isVisible()) return false;
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter closes the popup even when there is no current row to pick.
            PickCurrent();
            hide();
            return true;
        case Qt::Key_Down:
            MoveSelection(1, 0);
            return true;
        case Qt::Key_Up:
            MoveSelection(0, 0);
            return true;
        case Qt::Key_Escape:
            hide();
            return true;
        default:
            return false;
    }
}

bool CSuggestListDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pTarget) return CFocuslessPopup::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Qt sends ShortcutOverride before KeyPress. Accepting it here keeps a shortcut or default
    // button from taking the key, and Qt then delivers it as a KeyPress, which the next branch
    // handles.
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && isVisible()) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        // The keypad flag is masked off, so keypad arrows and Enter count as plain; Ctrl+Down and
        // the like stay with the edit.
        const bool plain = (keyEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool ours = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return ||
                          key == Qt::Key_Enter || key == Qt::Key_Escape;
        if (plain && ours) {
            // Claim the key before a dialog's default button or shortcut sees it.
            if (type == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            // Every key in this set is used by HandleKey while the popup is visible, so the edit
            // never sees it.
            HandleKey(key);
            return true;
        }
    } else if (type == QEvent::Hide) {
        // A list under an edit that went away would float on its own.
        hide();
    }
    return CFocuslessPopup::eventFilter(watched, event);
}

QImage CSuggestListDlg::RenderFrame(qreal ratio) const {
    // Drawn on a white canvas; a null canvas is returned unpainted.
    QImage image = CSkinCanvas::Create(size(), ratio, Qt::white);
    if (image.isNull()) return image;
    QPainter p(&image);
    CSkinDraw::DrawPopupFrame(&p, m_hFrame, width(), height());
    return image;
}

QRegion CSuggestListDlg::Shape() const {
    // The frame's own rounded outline; the corners outside it are cut away.
    return CSkinShape::RoundedRegion(size(), kCornerRadius);
}

void CSuggestListDlg::UpdateShape() { CSkinShape::ApplyMask(this, Shape()); }

// The frame is drawn again on each paint, at the widget's own pixel ratio.
void CSuggestListDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    CSkinCanvas::Show(&p, this, RenderFrame(CSkinCanvas::RatioOf(this)));
}

void CSuggestListDlg::resizeEvent(QResizeEvent* event) {
    CFocuslessPopup::resizeEvent(event);
    // Insets the list by 1 pixel at the left, top and right and 2 at the bottom. For a 187x98
    // popup the list spans (1,1) to (185,95).
    m_pList->setGeometry(QRect(QPoint(1, 1), QPoint(width() - 2, height() - 3)));
    // The shape depends on the size, so the mask is cut again on every resize.
    UpdateShape();
}
