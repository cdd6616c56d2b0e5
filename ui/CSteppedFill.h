#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Fills a long list in steps between events: a first part at once (the first screen), then one
// step each time the event loop comes round, so that the window keeps answering while the rest
// comes in. A step reads and writes at least a given number of rows, and more while its time
// lasts. Each read is a statement of its own, finished before the step ends, so that nothing
// holds the book open between events (a backup closes and reopens it).
class CSteppedFill : public QObject {
    Q_OBJECT
public:
    // One read: count rows at most. rows is how many it took (fewer only at the list's end, or
    // -1 while the book is closed: the fill tries again a little later); more is false once
    // the list has no rows left.
    struct Read {
        int rows = 0;
        bool more = false;
    };
    using Reader = std::function<Read(int count)>;

    explicit CSteppedFill(QObject* parent = nullptr);

    // Drops a fill still running, reads the first rows now and the rest in steps. The widget,
    // when given, paints nothing while a step writes into it (once after the step).
    void Start(Reader reader, int firstRows, QWidget* quiet = nullptr);
    // Drops the fill: none of its steps runs any more.
    void Stop();
    // Reads what is left now, as when an action needs every row of the list.
    void Finish();
    bool IsRunning() const { return m_bRunning; }
    // Select-all over a list still coming in: the rows still to come arrive ticked (the reader
    // asks TickArriving), and an action on the ticked rows first reads them (FinishTicked), so
    // that it acts on every row select-all ticked, not on those that happen to be in. The
    // owner sets it for each list it starts.
    void SetTickArriving(bool on) { m_bTickArriving = on; }
    bool TickArriving() const { return m_bTickArriving; }
    // Reads what is left now when the rows still to come arrive ticked.
    void FinishTicked();
    // A step reads at least rows rows, and more while ms milliseconds last.
    void SetStep(int rows, int ms);

signals:
    // The last row of the list is in.
    void Finished();

private:
    // Reads count rows at least, more while ms last; false while the book is closed.
    bool Run(int count, int ms);
    void Next(int generation);
    void Schedule(int ms);

    Reader m_reader;
    QPointer<QWidget> m_pQuiet;
    bool m_bRunning = false;
    bool m_bTickArriving = false;
    int m_nGeneration = 0;
    int m_nStepRows = 200;
    int m_nStepMs = 25;
};
