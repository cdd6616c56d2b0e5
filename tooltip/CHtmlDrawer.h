#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "CDrawEffects.h"
#include "CHtmlRecords.h"
#include "CHtmlStyle.h"

class QPainter;
class QPaintDevice;
class QFontMetrics;

// Turns the small HTML of a balloon into a drawing: text with tags for font, weight, slant,
// underline, strike-out, alignment, breaks, tab stops, rules, hyperlinks, style-sheet classes,
// tables and pictures. A measuring pass records every line and gives the size the text needs;
// drawing passes paint into a rectangle from what the measuring pass recorded.
//
// Text from a user (a product or customer name) goes through EscapeText before it is put into
// markup, so that it is always shown as written.
class CHtmlDrawer {
public:
    enum TagCode {
        TagBold = 1,
        TagItalic,
        TagUnderline,
        TagStrike,
        TagFont,
        TagHr,
        TagBr,
        TagTab,
        TagLeft,
        TagCenter,
        TagRight,
        TagJustify,
        TagBaseline,
        TagTop,
        TagVCenter,
        TagBottom,
        TagBmp,
        TagIcon,
        TagIlst,
        TagString,
        TagRule,
        TagSpan,
        TagLink,
    };
    // Counts and spans beyond these are taken as these.
    static constexpr int kMaxCount = 100;
    static constexpr int kMaxSpan = 64;

    CHtmlDrawer();
    virtual ~CHtmlDrawer();
    CHtmlDrawer(const CHtmlDrawer&) = delete;
    CHtmlDrawer& operator=(const CHtmlDrawer&) = delete;

    // The text as it must appear, whatever characters it holds.
    static QString EscapeText(const QString& text);

    // Lays the text out on the device's metrics; (0, 0) for an empty text.
    QSize MeasureHtml(const QPaintDevice* device, const QString& text);
    // Paints the text of the last MeasureHtml into the rectangle.
    void DrawHtml(QPainter& painter, const QRect& rect);
    // Measures and draws at the point; the size drawn.
    QSize DrawHtmlAt(QPainter& painter, const QString& text, const QPoint& pt);

    // Hyperlinks.
    int FindLinkAt(const QPoint& pt) const;
    void ClickLinkAt(const QPoint& pt);
    // Updates the hovered link; true when the point is over a link with a target (the caller
    // shows the hand cursor).
    bool SetLinkCursor(const QPoint& pt);
    int HoveredLink() const { return m_nHoverLink; }
    const std::vector<CHtmlLinkArea>& LinkAreas() const { return m_arrLinks; }
    // Message links go to this receiver with the target text.
    void SetLinkNotify(std::function<void(const QString&)> notify) { m_linkNotify = notify; }
    // Repaint requests (the hovered link changed) go here with the hovered index.
    void SetRepaintNotify(std::function<void(int)> notify) { m_repaintNotify = notify; }
    // Opens http, https and mailto targets with the desktop; false for anything else.
    static bool OpenLink(const QString& link);
    void SetOpenLinkHandler(std::function<bool(const QString&)> handler) { m_openLink = handler; }

    bool StepAnimations();
    const std::vector<CHtmlAnimation>& Animations() const { return m_arrAnims; }

    void SetMaxWidth(int width) { m_nMaxWidth = qMax(0, width); }
    int GetMaxWidth() const { return m_nMaxWidth; }
    void SetTabSize(int width) { m_nTabSize = width; }
    void SetNewlineConversion(bool on) { m_bNewlineConversion = on; }
    void SetEnabled(bool on) { m_bEnabled = on; }
    bool IsEnabled() const { return m_bEnabled; }
    void SetDisabledColor(COLORREF color) { m_crDisabled = color; }
    void SetReplacement(const QString& text, const QString& replacement);
    COLORREF ColorFromName(const QString& name, COLORREF def) const;
    void SetColorName(const QString& name, COLORREF color) { m_mapColors[name] = color; }
    int ColorNameCount() const { return int(m_mapColors.size()); }
    CDrawEffects& GetDrawEffects() { return m_effects; }

    // Pictures and strings the program registers by id: the "handle" and "idres" of image
    // tags and the "idres" of string tags name them. A number is never taken as a pointer.
    static void RegisterPicture(int id, const QImage& image);
    static void UnregisterPicture(int id);
    static QImage Picture(int id);
    static void RegisterString(int id, const QString& text);
    static QString StringResource(int id);
    // The line of a registered string (split at newlines); empty past the end.
    static QString GetStringResourceLine(int id, int line);

    // Style sheet.
    void SetStyleSheet(const QString& text);
    void SetDefaultStyleSheet();
    QString GetStyleSheet() const { return m_strStyleSheet; }
    void SetStyleRule(const QString& selector, const QString& properties);
    void RemoveSelector(const QString& selector);
    bool HasSelector(const QString& selector) const;
    void ApplyStyleRule(const QString& selector, CHtmlStyle& style);
    void ParseStyleProperties(const QString& properties, CHtmlStyle& style);
    int ReadLength(const QString& text, int base, bool fontSize = false);
    COLORREF ReadColor(const QString& text, COLORREF def) const;
    static int MulDiv(int a, int b, int c);

    // Images.
    void SetImageList(const QImage& bitmap, int width, int height, int count, COLORREF mask);
    void SetImageShadowParams(int dx, int dy, int percent, int mode, int blurX, int blurY);
    COLORREF ImageShadowColor() const { return m_crShadow; }

    // Results of the last measuring pass, for checks.
    const std::vector<CHtmlLineInfo>& Lines() const { return m_arrLines; }
    const std::vector<CHtmlTableInfo>& Tables() const { return m_arrTables; }
    // Every text piece of the last pass with the style it was laid out in.
    struct Piece {
        QString text;
        QRect rect;
        CHtmlStyle style;
    };
    const std::vector<Piece>& Pieces() const { return m_arrPieces; }
    // The style a text piece would get on its own (the default style with "body" applied).
    CHtmlStyle BodyStyle();

private:
    struct Attr {
        QString name;
        QString value;
    };
    static std::vector<Attr> ParseAttributes(const QString& params);
    void InitColorNames();
    void InitTags();
    QString PrepareText(const QString& text) const;

    QSize LayoutBody(QRect rect);
    QSize LayoutFragment(const QString& fragment, const QRect& rect);
    void ReadToken(const QString& text, int& pos, QString& run, QString& tag, bool& hasTag) const;
    void ProcessRun(QString run);
    void ProcessTag(const QString& tagText);
    void ApplyTagChange(int code, const QString& name, const QString& params);
    void ApplyFontAttributes(const QString& params);
    void DoHr(const QString& params);
    void DoString(const QString& params);
    void LineStart(int left);
    void NewLine(int count, bool wrapped);
    int PlaceText(int cy);
    int PlaceObject(int h);
    QString BreakWord(QString& run, int lineWidth, int remaining);
    void SelectFont();
    int TextWidth(const QString& text) const;
    // The next layout decision the measuring pass recorded, or def past the last one.
    int NextStep(int def);
    void PushStyle(const QString& name);
    void PopStyle(const QString& name);
    void AddLinkArea(const QRect& r);
    void RequestRepaint();
    int FindMatching(const QString& text, int from, const QString& open, const QString& close,
                     const QString& skipOpen = QString(),
                     const QString& skipClose = QString()) const;

    QSize LayoutTable(const QString& table, const QRect& rect);
    void CountTable(const QString& table);
    void LayoutRow(const QString& row, const QRect& inner, CHtmlTableInfo& info, int rowIndex);
    QSize LayoutCell(const QString& cell, const QRect& cellRect, CHtmlTableInfo& info, int row,
                     int col, int& colspan);
    void ReadTableAttributes(const QString& params, bool tableMode, int* colspan = nullptr,
                             int* rowspan = nullptr);
    void FillBackground(const QRect& r, const CHtmlStyle& style, bool table);
    void DoImage(int code, const QString& params);
    CHtmlImageAttrs ReadImageAttributes(const QString& params);
    unsigned StateLetters(const QString& text) const;
    QImage LoadBitmap(const CHtmlImageAttrs& a) const;
    void PlaceImage(int roomW, int roomH, int drawW, int drawH, bool placeByRoom,
                    const std::function<void(int x, int y, unsigned flags)>& draw);

    std::vector<CHtmlTableInfo> m_arrTables;
    int m_nTableIndex = -1;
    std::function<void(int)> m_repaintNotify;
    std::function<void(const QString&)> m_linkNotify;
    std::function<bool(const QString&)> m_openLink;
    CHtmlStyle m_style;
    CHtmlLineInfo m_line;
    CDrawEffects m_effects;
    QImage m_imageList;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    int m_nImageCount = 0;
    bool m_bEnabled = true;
    COLORREF m_crDisabled = 0x808080;
    int m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
    const QPaintDevice* m_pDevice = nullptr;
    QPainter* m_pPainter = nullptr;
    QString m_strText;
    bool m_bMeasuring = true;
    int m_nTabSize = 32;
    int m_nMaxWidth = 0;
    int m_nLineCounter = 0;
    int m_nHoverLink = -2;
    int m_nLinkCounter = -1;
    int m_nAnimCounter = -1;
    bool m_bNewlineConversion = true;
    int m_nShadowDX = 4, m_nShadowDY = 4, m_nShadowMode = 1, m_nShadowBlurX = 7, m_nShadowBlurY = 7;
    int m_nShadowPercent = 50;
    COLORREF m_crShadow = 0x808080;
    QFont m_font;
    int m_tmHeight = 16;
    int m_tmAscent = 13;
    QString m_strStyleSheet;
    std::vector<CHtmlLineInfo> m_arrLines;
    std::vector<CHtmlStyle> m_arrStack;
    std::vector<CHtmlLinkArea> m_arrLinks;
    std::vector<CHtmlAnimation> m_arrAnims;
    std::vector<Piece> m_arrPieces;
    // Where the measuring pass cut runs and wrapped pictures, in layout order.
    std::vector<int> m_arrSteps;
    int m_nStep = 0;
    QMap<QString, COLORREF> m_mapColors;
    QMap<QString, QString> m_mapSelectors;
    QMap<QString, QString> m_mapReplacements;
    QHash<QString, CHtmlTagInfo> m_mapTags;

    // Position of the current pass.
    int m_x = 0;
    int m_y = 0;
    int m_nLineWidth = 0;
    int m_nLineStartX = 0;
    int m_nFragmentWidth = 0;
    int m_nLineLeft = 0;    // drawing: what is left of the line's recorded width
    int m_nSpacesLeft = 0;  // drawing: spaces still to be drawn on the line
    int m_nDepth = 0;       // tables inside tables
};
