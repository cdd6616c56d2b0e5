/*
 * Draws every cell of the grid from the type, text, colours, fonts and borders that the grid and
 * its model hold, and builds the one-line editor for a cell. paint() fills the background, hands
 * the content to PaintCheckBox, PaintButton or PaintText according to the cell kind, and sends
 * column 0 to PaintRowHeader instead. It then draws lines and the active-cell frame over the
 * result. Each method turns the view's zero-based row into the grid's one-based row before asking
 * the grid anything. Editing is shared with the grid: createEditor configures a QLineEdit and
 * hands it over, setModelData writes nothing, editorEvent declines every event, and eventFilter
 * passes the editor's events to the grid.
 */
#include "CSpreadGridDelegate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include "CSkinCanvas.h"
#include "CSpreadGrid.h"
#include "CSpreadGridValidator.h"

namespace {

// Accent colour for the focused active-cell frame, checked boxes and the editor's border and
// selection.
const QColor kAccent(0x2B, 0x78, 0xE4);
const QColor kInactiveFrame(0x9A, 0xA8, 0xBC);

// Styles 2 to 5 give the dashed variants, and every other value falls back to solid. PaintLines
// only calls this for a nonzero style.
Qt::PenStyle PenStyleOf(int style) {
    switch (style) {
        case 2:
            return Qt::DashLine;
        case 3:
            return Qt::DotLine;
        case 4:
            return Qt::DashDotLine;
        case 5:
            return Qt::DashDotDotLine;
        default:
            return Qt::SolidLine;
    }
}

// Any alignment other than center or right is drawn left-aligned.
Qt::Alignment HorizontalOf(CSpreadGridCellType::Align a) {
    switch (a) {
        case CSpreadGridCellType::AlignCenter:
            return Qt::AlignHCenter;
        case CSpreadGridCellType::AlignRight:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

// Cell texts are shown on one line, as the grid's rows are one line high.
QString OneLine(const QString& s) {
    if (!s.contains(u'\n') && !s.contains(u'\r')) return s;
    QString t = s;
    // The CRLF pair is replaced before the single characters so that it becomes one space rather
    // than two: "a\r\nb" gives "a b", and "a\nb" also gives "a b".
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(u'\n', u' ');
    t.replace(u'\r', u' ');
    return t;
}

}  // namespace

// The grid is both the QObject parent and the source of every painted value. Every method
// dereferences m_grid without a check.
CSpreadGridDelegate::CSpreadGridDelegate(CSpreadGrid* grid)
    : QStyledItemDelegate(grid), m_grid(grid) {}

void CSpreadGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const int col = index.column();
    // View row 0 is grid row 1, because the grid and model count data rows from one.
    const int row = index.row() + 1;
    const QRect r = option.rect;
    // save/restore wraps the whole cell, so the pens, brushes, fonts and render hints set by the
    // helpers do not carry over into the next cell. The early return for column 0 restores as
    // well.
    p->save();
    if (col == 0) {
        PaintRowHeader(p, r, row);
        p->restore();
        return;
    }
    // Read before painting, because PaintLines uses it to leave out plain grid lines under a cell
    // that has its own background.
    const bool ownBack = m_grid->HasOwnBack(col, row);
    p->fillRect(r, m_grid->CellBack(col, row));
    const CSpreadGridCellType& type = m_grid->m_model->TypeAt(col, row);
    switch (type.kind) {
        case CSpreadGridCellType::CheckBox:
            PaintCheckBox(p, r, col, row);
            break;
        case CSpreadGridCellType::Button:
            PaintButton(p, r, col, row);
            break;
        default:
            PaintText(p, r, col, row);
            break;
    }
    // Lines are drawn after the content, so borders lie over texts, boxes and button faces.
    PaintLines(p, r, col, row, ownBack);
    // The frame is skipped while the cell's editor is open (the editor draws its own accent
    // border) and when the grid's mode is 2 or 3.
    if (col == m_grid->m_activeCol && row == m_grid->m_activeRow && !m_grid->IsEditing(col, row) &&
        m_grid->m_mode != 2 && m_grid->m_mode != 3) {
        // The rectangle is shrunk by one pixel because drawRect with a one-pixel pen covers
        // width+1 pixels. When focused, a second rectangle one pixel further in makes the frame
        // two pixels thick. Without focus it is a single grey line.
        const QRect fr = r.adjusted(0, 0, -1, -1);
        const bool focused = m_grid->hasFocus();
        p->setPen(focused ? kAccent : kInactiveFrame);
        p->setBrush(Qt::NoBrush);
        p->drawRect(fr);
        if (focused) p->drawRect(fr.adjusted(1, 1, -1, -1));
    }
    p->restore();
}

void CSpreadGridDelegate::PaintRowHeader(QPainter* p, const QRect& r, int row) const {
    QColor back = m_grid->m_headerBack;
    QColor fore = m_grid->m_headerText;
    // Exact reads only a setting made on (0, row) itself. Column-wide or grid-wide colour settings
    // therefore never recolour the row header, and a matching setting replaces both the back and
    // fore colours.
    if (const auto* c = m_grid->m_model->ColorLayer().Exact(0, row)) {
        back = CSpreadGridModel::ToColor(c->back);
        fore = CSpreadGridModel::ToColor(c->fore);
    }
    p->fillRect(r, back);
    // The light left edge is skipped when it would be the same colour as the fill.
    if (m_grid->m_headerLight != back) {
        p->setPen(m_grid->m_headerLight);
        CSkinCanvas::HairLine(p, r.left(), r.top(), r.left(), r.bottom() - 1);
    }
    p->setPen(m_grid->m_headerDark);
    CSkinCanvas::HairLine(p, r.right(), r.top(), r.right(), r.bottom());
    CSkinCanvas::HairLine(p, r.left(), r.bottom(), r.right(), r.bottom());
    // For column 0, DisplayText falls back to the row number when no text was set, so the header
    // normally shows a label.
    const QString text = OneLine(m_grid->m_model->DisplayText(0, row));
    if (text.isEmpty()) return;
    const QFont font = m_grid->GetFont(0, row);
    p->setFont(font);
    p->setPen(fore);
    const QRect tr = r.adjusted(2, 0, -3, -1);
    p->drawText(tr, Qt::AlignCenter | Qt::TextSingleLine,
                QFontMetrics(font).elidedText(text, Qt::ElideRight, tr.width()));
}

// Text is inset 4 px on the left and 5 px on the right, keeps the bottom pixel free for the grid
// line, and is elided with a trailing ellipsis to fit.
void CSpreadGridDelegate::PaintText(QPainter* p, const QRect& r, int col, int row) const {
    const CSpreadGridCellType& type = m_grid->m_model->TypeAt(col, row);
    const QString text = OneLine(m_grid->m_model->DisplayText(col, row));
    if (text.isEmpty()) return;
    const QFont font = m_grid->GetFont(col, row);
    p->setFont(font);
    p->setPen(m_grid->CellFore(col, row));
    const QRect tr = r.adjusted(4, 0, -5, -1);
    Qt::Alignment v = Qt::AlignVCenter;
    // Only a StaticText cell with textStyle bit 0x10 set and bit 0x8 clear is top-aligned. Every
    // other case is centred vertically.
    if (type.kind == CSpreadGridCellType::StaticText && !(type.textStyle & 0x8) &&
        (type.textStyle & 0x10))
        v = Qt::AlignTop;
    p->drawText(tr, HorizontalOf(type.Alignment()) | v | Qt::TextSingleLine,
                QFontMetrics(font).elidedText(text, Qt::ElideRight, tr.width()));
}

void CSpreadGridDelegate::PaintCheckBox(QPainter* p, const QRect& r, int col, int row) const {
    const CSpreadGridCellType& type = m_grid->m_model->TypeAt(col, row);
    // A cell counts as checked only when its trimmed text is exactly "1". Any other text,
    // including an empty one, draws unchecked.
    const bool checked = m_grid->m_model->Text(col, row).trimmed() == u"1";
    const bool pressed = col == m_grid->m_pressedCol && row == m_grid->m_pressedRow;
    const bool hover = col == m_grid->m_hoverCol && row == m_grid->m_hoverRow;
    // For example, a 64×20 cell gives min(14, 16) = 14, while a 64×9 cell gives 5 and below 6
    // nothing is drawn.
    const int side = qMin(14, qMin(r.width(), r.height()) - 4);
    if (side < 6) return;
    const QString caption = OneLine(type.text);
    QRect box(0, 0, side, side);
    // Without a caption the box is centred in the cell. With a caption it sits 5 px from the left
    // edge, centred in the height above the bottom line: for height 20 and side 14 that is top +
    // (19 − 14) / 2 = top + 2.
    if (caption.isEmpty())
        box.moveCenter(r.adjusted(0, 0, -1, -1).center());
    else
        box.moveTo(r.left() + 5, r.top() + (r.height() - 1 - side) / 2);

    // A picture set for the current state replaces the drawn box and is shown at its logical size,
    // centred on where the box would be.
    const QPixmap& pic = checked ? type.pictureDown : type.picture;
    if (!pic.isNull()) {
        QRect pr(QPoint(0, 0), pic.deviceIndependentSize().toSize());
        pr.moveCenter(box.center());
        p->drawPixmap(pr, pic);
    } else {
        p->setRenderHint(QPainter::Antialiasing, true);
        const QRectF b = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = checked ? kAccent : QColor(Qt::white);
        // Pressing darkens a checked box and tints an unchecked one. The border turns to the
        // accent while the box is checked, hovered or pressed.
        if (pressed) fill = checked ? kAccent.darker(115) : QColor(0xE4, 0xEE, 0xFC);
        p->setBrush(fill);
        p->setPen(checked || hover || pressed ? kAccent.darker(110) : QColor(0x8C, 0x95, 0xA3));
        p->drawRoundedRect(b, 2.5, 2.5);
        if (checked) {
            QPainterPath tick;
            // The tick's three points are fractions of the box, so it scales with the box side.
            tick.moveTo(b.left() + b.width() * 0.22, b.top() + b.height() * 0.52);
            tick.lineTo(b.left() + b.width() * 0.43, b.top() + b.height() * 0.72);
            tick.lineTo(b.left() + b.width() * 0.78, b.top() + b.height() * 0.30);
            p->setBrush(Qt::NoBrush);
            p->setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p->drawPath(tick);
        }
        p->setRenderHint(QPainter::Antialiasing, false);
    }
    if (!caption.isEmpty()) {
        const QFont font = m_grid->GetFont(col, row);
        p->setFont(font);
        p->setPen(m_grid->CellFore(col, row));
        // The caption starts 5 px right of the box, and its width ends it 5 px before the cell's
        // right edge.
        const QRect tr(box.right() + 5, r.top(), r.right() - box.right() - 9, r.height() - 1);
        p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetrics(font).elidedText(caption, Qt::ElideRight, tr.width()));
    }
}

void CSpreadGridDelegate::PaintButton(QPainter* p, const QRect& r, int col, int row) const {
    const CSpreadGridCellType& type = m_grid->m_model->TypeAt(col, row);
    const CSpreadGridCellType::ButtonColors& c = type.colors;
    const bool pressed = col == m_grid->m_pressedCol && row == m_grid->m_pressedRow;
    const bool hover = col == m_grid->m_hoverCol && row == m_grid->m_hoverRow;
    // Cells under 11 px in either direction show only their background and lines.
    if (r.width() < 11 || r.height() < 11) return;
    // A column of buttons repeats one face: it is drawn once (an antialiased face and an
    // elided caption cost far more than copying the picture) and kept for the next cells.
    const QFont font = m_grid->GetFont(col, row);
    // Falls back to ratio 1 when the painter has no device.
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    // The key holds everything that changes the face: size, pixel ratio, pressed and hover state,
    // the five colours, shadow size, font, both pictures' cache keys and the caption. Cells that
    // agree on all of these share one cached pixmap.
    const QString key =
        QStringLiteral("tqb-grid-button:%1x%2@%3:%4%5:%6.%7.%8.%9.%10.%11:%12:%13.%14:%15")
            .arg(r.width())
            .arg(r.height())
            .arg(dpr)
            .arg(int(pressed))
            .arg(int(hover))
            .arg(c.face)
            .arg(c.border)
            .arg(c.shadow)
            .arg(c.highlight)
            .arg(c.text)
            .arg(type.shadowSize)
            .arg(font.key())
            .arg(type.picture.cacheKey())
            .arg(type.pictureDown.cacheKey())
            .arg(type.text);
    QPixmap face;
    // On a miss, the pixmap is sized in device pixels and filled transparent, so the cell
    // background shows through the rounded corners. It is painted in logical coordinates from (0,
    // 0), and the painter is ended before the pixmap is cached. QPixmapCache may evict entries at
    // any time; a later miss simply paints again.
    if (!QPixmapCache::find(key, &face)) {
        face = QPixmap(r.size() * dpr);
        face.setDevicePixelRatio(dpr);
        face.fill(Qt::transparent);
        QPainter q(&face);
        PaintButtonFace(&q, QRect(QPoint(0, 0), r.size()), type, font, pressed, hover);
        q.end();
        QPixmapCache::insert(key, face);
    }
    // Because its device pixel ratio is set, the pixmap is drawn at its logical size.
    p->drawPixmap(r.topLeft(), face);
}

void CSpreadGridDelegate::PaintButtonFace(QPainter* p, const QRect& r,
                                          const CSpreadGridCellType& type, const QFont& font,
                                          bool pressed, bool hover) const {
    const CSpreadGridCellType::ButtonColors& c = type.colors;
    // The face is inset 3 px at the top left and 4 px at the bottom right, which leaves room for
    // the shadow line beneath it.
    const QRect face = r.adjusted(3, 3, -4, -4);

    QColor fill = CSpreadGridModel::ToColor(c.face);
    const QColor border = CSpreadGridModel::ToColor(c.border);
    const QColor shadow = CSpreadGridModel::ToColor(c.shadow);
    const QColor highlight = CSpreadGridModel::ToColor(c.highlight);
    // A pressed face takes the shadow colour when that is darker, else the face darkened by 8%. A
    // hovered face takes the border colour when that is light (lightness above 200) and differs
    // from the face, else the face darkened by 4%.
    if (pressed)
        fill = shadow.lightness() < fill.lightness() ? shadow : fill.darker(108);
    else if (hover)
        fill = border.lightness() > 200 && border != fill ? border : fill.darker(104);

    p->setRenderHint(QPainter::Antialiasing, true);
    const QRectF f = QRectF(face).adjusted(0.5, 0.5, -0.5, -0.5);
    p->setBrush(fill);
    p->setPen(border);
    p->drawRoundedRect(f, 3, 3);
    p->setRenderHint(QPainter::Antialiasing, false);
    // A thin shadow under a raised button; pressed buttons sit flat.
    if (type.shadowSize > 0 && !pressed && shadow != fill) {
        p->setPen(shadow);
        p->drawLine(face.left() + 3, face.bottom() + 1, face.right() - 3, face.bottom() + 1);
    }
    // The highlight is drawn one pixel inside the top edge, only when it is lighter than the fill.
    if (!pressed && highlight != fill && highlight.lightness() > fill.lightness()) {
        p->setPen(highlight);
        p->drawLine(face.left() + 3, face.top() + 1, face.right() - 3, face.top() + 1);
    }

    // Pressed content moves one pixel down and right, so the button looks pushed in.
    const QRect content = face.translated(pressed ? 1 : 0, pressed ? 1 : 0);
    // pictureDown is used only while pressed, and only when it exists. Otherwise the normal
    // picture shows.
    const QPixmap& pic = pressed && !type.pictureDown.isNull() ? type.pictureDown : type.picture;
    const QString caption = OneLine(type.text);
    QRect textRect = content.adjusted(3, 0, -3, 0);
    // A picture alone is centred. With a caption, the picture sits 4 px from the left and the
    // caption is centred in the space starting 4 px right of it.
    if (!pic.isNull()) {
        const QSize ps = pic.deviceIndependentSize().toSize();
        QRect pr(QPoint(0, 0), ps);
        if (caption.isEmpty()) {
            pr.moveCenter(content.center());
        } else {
            pr.moveTo(content.left() + 4, content.top() + (content.height() - ps.height()) / 2);
            textRect.setLeft(pr.right() + 4);
        }
        p->drawPixmap(pr, pic);
    }
    if (caption.isEmpty()) return;
    p->setFont(font);
    p->setPen(CSpreadGridModel::ToColor(c.text));
    p->drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                QFontMetrics(font).elidedText(caption, Qt::ElideRight, textRect.width()));
}

void CSpreadGridDelegate::PaintLines(QPainter* p, const QRect& r, int col, int row,
                                     bool ownBack) const {
    // Border sides are indexed 0 left, 1 right, 2 top and 3 bottom, as the calls below show.
    const int style = m_grid->m_backColorStyle;
    // Over a cell with its own background, style 0 hides both plain grid lines, 2 hides only the
    // bottom one and 3 only the right one. Any other style keeps both.
    const bool coverH = ownBack && (style == 0 || style == 2);
    const bool coverV = ownBack && (style == 0 || style == 3);
    const CSpreadGridModel::Borders* b = m_grid->m_model->BorderLayer().Find(col, row);
    // An explicit border side is always drawn. A side without a border gets a plain grid line only
    // when gridLine is true. Dashed styles use drawLine with a cosmetic pen, which stays one pixel
    // wide under any transform.
    auto side = [&](int i, const QLine& line, bool gridLine) {
        if (b && b->style[i]) {
            QPen pen(CSpreadGridModel::ToColor(b->color[i]), 1, PenStyleOf(b->style[i]));
            pen.setCosmetic(true);
            p->setPen(pen);
            if (pen.style() == Qt::SolidLine)
                CSkinCanvas::HairLine(p, line.x1(), line.y1(), line.x2(), line.y2());
            else
                p->drawLine(line);
        } else if (gridLine) {
            p->setPen(m_grid->m_gridLine);
            CSkinCanvas::HairLine(p, line.x1(), line.y1(), line.x2(), line.y2());
        }
    };
    // The plain grid lines are drawn only on the right and bottom, so two neighbouring cells never
    // draw their shared edge twice. The left and top edges come from the neighbours.
    side(0, QLine(r.topLeft(), r.bottomLeft()), false);
    side(2, QLine(r.topLeft(), r.topRight()), false);
    side(1, QLine(r.topRight(), r.bottomRight()), !coverV);
    side(3, QLine(r.bottomLeft(), r.bottomRight()), !coverH);
}

QSize CSpreadGridDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const int col = index.column();
    const int row = index.row() + 1;
    const QFontMetrics fm(m_grid->GetFont(col, row));
    // Width is the display text's advance plus 10 px of padding. Check-box and button cells are
    // therefore measured by their caption, and currency cells by their formatted text. Height is
    // at least the current row height, or the font height plus 6.
    return QSize(fm.horizontalAdvance(m_grid->m_model->DisplayText(col, row)) + 10,
                 qMax(option.rect.height(), fm.height() + 6));
}

QWidget* CSpreadGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    Q_UNUSED(option);
    const int col = index.column();
    const int row = index.row() + 1;
    const CSpreadGridCellType& type = m_grid->m_model->TypeAt(col, row);
    // A frameless line edit that takes the cell's font and horizontal alignment.
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setFont(m_grid->GetFont(col, row));
    edit->setAlignment(HorizontalOf(type.Alignment()) | Qt::AlignVCenter);
    // maxLength applies only to Edit cells, and only when it is positive.
    if (type.kind == CSpreadGridCellType::Edit && type.maxLength > 0)
        edit->setMaxLength(type.maxLength);
    // A validator is attached for currency cells, or when charSet is nonzero or charCase is not 1.
    // Its parent is the edit, so it is deleted along with the edit.
    if (type.kind == CSpreadGridCellType::Currency || type.charSet != 0 || type.charCase != 1)
        edit->setValidator(new CSpreadGridValidator(type, edit));
    const QColor back = m_grid->CellBack(col, row);
    const QColor fore = m_grid->CellFore(col, row);
    // The editor's 2 px accent border replaces the active-cell frame that paint() leaves out while
    // editing. The editor also takes the cell's own colours.
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid %1; padding: 0px 2px;"
                                       " background: %2; color: %3;"
                                       " selection-background-color: %1;"
                                       " selection-color: #ffffff; }")
                            .arg(kAccent.name(), back.name(), fore.name()));
    // The edit menu in the program's language.
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    // The connection's context is the edit itself, so it ends with the editor. The menu lives on
    // the stack and exec() blocks until it closes. Its actions are undo, cut, copy, paste, delete
    // and select all, each enabled only when it can do something: an undo step exists, text is
    // selected, the clipboard holds text, or the edit is not empty.
    connect(edit, &QWidget::customContextMenuRequested, edit, [edit](const QPoint& pos) {
        QMenu menu(edit);
        const bool selected = edit->hasSelectedText();
        menu.addAction(QStringLiteral("撤销"), edit, &QLineEdit::undo)
            ->setEnabled(edit->isUndoAvailable());
        menu.addSeparator();
        menu.addAction(QStringLiteral("剪切"), edit, &QLineEdit::cut)->setEnabled(selected);
        menu.addAction(QStringLiteral("复制"), edit, &QLineEdit::copy)->setEnabled(selected);
        menu.addAction(QStringLiteral("粘贴"), edit, &QLineEdit::paste)
            ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
        menu.addAction(QStringLiteral("删除"), edit, &QLineEdit::del)->setEnabled(selected);
        menu.addSeparator();
        menu.addAction(QStringLiteral("全选"), edit, &QLineEdit::selectAll)
            ->setEnabled(!edit->text().isEmpty());
        menu.exec(edit->mapToGlobal(pos));
    });
    // The grid receives the finished editor for its cell before the view does.
    m_grid->EditorCreated(edit, col, row);
    return edit;
}

void CSpreadGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // Editors of any other type are left untouched.
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit) return;
    const int col = index.column();
    const int row = index.row() + 1;
    // The grid chooses the editor's starting text from the stored text. setText, which resets the
    // cursor and the undo history, is called only when the text differs, so repeated calls from
    // the view do not disturb an edit in progress.
    const QString text = m_grid->EditorText(col, row, m_grid->m_model->Text(col, row));
    if (edit->text() != text) edit->setText(text);
}

void CSpreadGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
    // The grid writes the value itself when it closes the editor, so that the notifications
    // follow in the order the pages expect.
    Q_UNUSED(editor);
    Q_UNUSED(model);
    Q_UNUSED(index);
}

void CSpreadGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
    Q_UNUSED(index);
    // The editor is one pixel smaller on the right and bottom, which leaves the pixels where the
    // cell's grid lines are drawn.
    editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
}

bool CSpreadGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    // Mouse and keys on cells are the grid's own business.
    Q_UNUSED(event);
    Q_UNUSED(model);
    Q_UNUSED(option);
    Q_UNUSED(index);
    return false;
}

bool CSpreadGridDelegate::eventFilter(QObject* object, QEvent* event) {
    // Objects other than line edits pass through unfiltered. For line edits the grid's answer
    // decides whether the event stops here. The base class's own key handling for editors is not
    // called, so committing and closing are left entirely to the grid.
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (!edit) return false;
    return m_grid->EditorEvent(edit, event);
}
