#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QLine>
#include <QPoint>
#include <QPolygon>
#include <QStaticText>
#include <QVector>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "GraphHitZone.h"

class CSkinImage;
class QPainter;

// The chart of the statistics page: one series as bars (kind 0) or as a line with a filled
// area and a marker on each point (kind 1), a value axis of ten steps whose labels switch to
// 万 and 亿, numbered category labels, an optional ranked list of names at the right and a
// value box that follows the mouse. Values and names come in as "~"-joined texts.
class CGraphCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CGraphCtrl(QWidget* parent = nullptr);
    ~CGraphCtrl() override;

    // Replaces all data; the caller repaints. Kind 0 bars, 1 line through the first
    // pointCount values; colour 0 blue, else green.
    void SetData(const QString& yCaption, const QString& xCaption, const QString& values,
                 int colorFlag, const QString& names, int kind, int pointCount);
    void SetGridLines(int show, int solid);
    void SetListTitle(const QString& title, int width, int show);
    // The top of the values (largest absolute value + 1, whole) and their lower bound.
    qint64 GetValueRange(qint64& lowerBound) const;

    // The value box for a mouse position in the chart's coordinates.
    void OnMouseMove(int x, int y);

    // The axis span for a positive range: a round number above (or at) it.
    static qint64 AxisSpan(qint64 range);
    // An axis label: whole numbers below 10000, then 万 up to 10^8, then 亿.
    static QString FormatAxisValue(qint64 value);
    // The span and lower bound of a line axis that has negative values: the lower bound moved
    // down to whole steps and the span grown until the top value still fits.
    static void SignedAxis(qint64 top, qint64& lower, qint64& span);

    // Read by the tests and the owner.
    const QStringList& Values() const { return m_arrValues; }
    int Kind() const { return m_nKind; }
    int PointCount() const { return m_nPointCount; }
    int ColorFlag() const { return m_nColorFlag; }
    qint64 TopValue() const { return m_nTopValue; }
    qint64 LowerBound() const { return m_nLowerBound; }
    const QString& Tip() const { return m_strTip; }
    const std::vector<GraphHitZone>& HitZones() const { return m_lstHitZones; }
    // The axis labels the last painting drew, bottom to top.
    const QStringList& AxisLabels() const { return m_arrAxisLabels; }
    // The chart as it paints now.
    QImage Render();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Plot {
        int left, top, right, bottom;
    };
    static int plotHeight(const Plot& plot);
    void PaintAll(QPainter& p);
    qint64 DrawAxis(QPainter& p, const Plot& plot, qint64 range, qint64& step);
    void DrawGridLines(QPainter& p, const QVector<QLine>& lines);
    struct CachedLabel {
        QStaticText text;
        int width = 0;
    };
    // A label in the painter's font, laid out once.
    const CachedLabel& Label(const QPainter& p, const QString& text);
    int LabelWidth(const QPainter& p, const QString& text);
    void DrawLabel(QPainter& p, int x, int y, const QString& text);
    void DrawYLabels(QPainter& p, const Plot& plot, qint64 lower, qint64 step);
    void DrawLineChart(QPainter& p, const Plot& plot, const QRect& client);
    // A marker on each point of the line the last painting drew.
    void DrawMarkers(QPainter& p);
    void DrawBarChart(QPainter& p, const Plot& plot);
    void DrawList(QPainter& p, const QRect& client);
    void DrawTip(QPainter& p);
    QRect TipRect(const QPoint& at, const QString& tip) const;
    double ValueAt(int index) const;

    QString m_strYCaption;
    QString m_strXCaption;
    QStringList m_arrValues;
    std::vector<double> m_values;  // m_arrValues read as numbers
    int m_nValueCount = 0;
    qint64 m_nTopValue = 0;
    qint64 m_nLowerBound = 0;
    int m_nColorFlag = 0;
    QString m_strNames;
    int m_nKind = 1;
    int m_nPointCount = 0;
    int m_bShowGrid = 1;
    int m_bSolidGrid = 0;
    int m_bShowList = 0;
    QString m_strListTitle;
    int m_nListWidth = 0;
    QPoint m_ptHover;
    QString m_strTip;
    std::vector<GraphHitZone> m_lstHitZones;
    int m_nBarWidth = 15;
    QStringList m_arrAxisLabels;
    QHash<QString, CachedLabel> m_labels;
    QFont m_labelFont;
    QImage m_dotsAcross, m_dotsDown;  // a dotted grid line of the last length drawn
    QPolygon m_linePoints;            // the points of the line the last painting drew

    CSkinImage* m_pPointRed = nullptr;
    CSkinImage* m_pPointBlue = nullptr;
    CSkinImage* m_pPointGreen = nullptr;
    CSkinImage* m_pRangeRed = nullptr;
    CSkinImage* m_pRangeBlue = nullptr;
    CSkinImage* m_pRangeGreen = nullptr;
};
