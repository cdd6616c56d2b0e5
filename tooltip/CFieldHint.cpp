#include "CFieldHint.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// The plain balloon of the hints until the rich tooltip serves them.
class HintBalloon : public QWidget {
public:
    HintBalloon() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        m_timer.setSingleShot(true);
        m_timer.setInterval(3000);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (geometry().contains(QCursor::pos()))
                m_timer.start();
            else
                hide();
        });
        qApp->installEventFilter(this);
    }
    void ShowAt(QWidget* field, const QString& text) {
        m_text = text;
        QFont f = font();
        f.setPixelSize(13);
        setFont(f);
        const QFontMetrics fm(f);
        const QSize textSize = fm.size(0, text);
        const QSize body(textSize.width() + 24, textSize.height() + 24);
        const QPoint pt = field->mapToGlobal(QPoint(qMin(16, field->width() / 2), 0));
        QScreen* screen = QGuiApplication::screenAt(pt);
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
        m_below = pt.y() - body.height() - 16 < area.top();
        QRect r(
            QPoint(pt.x() - 16, m_below ? pt.y() + field->height() : pt.y() - body.height() - 16),
            QSize(body.width(), body.height() + 16));
        if (r.right() > area.right()) r.moveRight(area.right());
        if (r.left() < area.left()) r.moveLeft(area.left());
        m_anchorX = qBound(8, pt.x() - r.left(), r.width() - 8);
        setGeometry(r);
        show();
        raise();
        update();
        m_timer.start();
    }
    QString Text() const { return isVisible() ? m_text : QString(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xEB, 0xF5, 0xFF));
        p.setPen(QColor(0x8C, 0xA0, 0xC8));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        const QRect body = m_below ? rect().adjusted(0, 16, 0, 0) : rect().adjusted(0, 0, 0, -16);
        p.drawText(body.adjusted(12, 12, -12, -12), 0, m_text);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::KeyPress:
            case QEvent::Wheel:
                hide();
                break;
            case QEvent::ApplicationDeactivate:
                hide();
                break;
            default:
                break;
        }
        return QWidget::eventFilter(o, e);
    }

private:
    QString m_text;
    QTimer m_timer;
    bool m_below = false;
    int m_anchorX = 16;
};

QPointer<HintBalloon> g_balloon;

}  // namespace

void ShowFieldHint(QWidget* field, const QString& text) {
    if (!field) return;
    if (!g_balloon) g_balloon = new HintBalloon;
    g_balloon->hide();
    g_balloon->ShowAt(field, text);
}

void HideFieldHint() {
    if (g_balloon) g_balloon->hide();
}

QString CurrentFieldHintText() { return g_balloon ? g_balloon->Text() : QString(); }

QRect CurrentFieldHintRect() {
    return g_balloon && g_balloon->isVisible() ? g_balloon->geometry() : QRect();
}
