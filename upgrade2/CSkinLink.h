#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

#include <functional>

// A hyperlink label: its text drawn over the parent's background in the link colour, the
// hover colour while the pointer is over it, a hand cursor, and a click that opens its address
// with the desktop's handler (nothing for an empty address).
class CSkinLink : public QLabel {
    Q_OBJECT
public:
    explicit CSkinLink(QWidget* parent = nullptr);
    explicit CSkinLink(const QString& text, QWidget* parent = nullptr);
    ~CSkinLink() override;

    void SetURL(const QString& url) { m_strURL = url; }
    QString GetURL() const { return m_strURL; }
    void SetLinkColor(const QColor& colour);
    void SetHoverColor(const QColor& colour);
    // A tooltip; an empty text is ignored.
    void SetToolTipText(const QString& text);
    // A point size other than 0 replaces the font's, with weight 800 when bold.
    void SetFontSize(int pointSize, bool bold);

    bool IsHovering() const { return m_bHover; }
    QColor CurrentColor() const { return m_bHover ? m_crHover : m_crLink; }
    QFont DrawingFont() const;

    // How addresses are opened (the desktop by default); tests put their own in.
    using Opener = std::function<bool(const QString& url)>;
    static void SetOpener(Opener opener);

signals:
    void LinkOpened(const QString& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Init();
    void SetHover(bool hover);

    QColor m_crLink{0, 0, 0};
    QColor m_crHover{0, 0, 255};
    QFont m_font;
    bool m_bHover = false;
    int m_nPointSize = 0;
    bool m_bBold = false;
    QString m_strURL;
};
