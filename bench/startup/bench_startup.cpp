// Start-up and memory of the whole program with the ten-year shop book against an empty book,
// in one run:
//
//  1. Start-up to the login dialog: the real TQBMain is started in a prepared program folder
//     (offscreen, TQB_STARTUP_PROBE=1) and timed from the start of the process until it says
//     that the login dialog has been painted; it then cancels the login and ends. The two
//     books take turns, runs times each after one warm-up run each; medians are compared
//     (goal: the big book at most 1.2 times the empty one).
//  2. Resident memory: a child of this bench runs the application object with the real pages
//     (logging in as the first user without a password, as an unattended start does), opens
//     every tab, the three views of the statistics and every settings page, and reads VmRSS
//     and VmHWM from /proc after each (goal: the big book adds at most 50 MB).
//
//  3. First start of a day against a later start, each to the painted main window (automatic
//     login): before each first start today's automatic copy is removed, so the start makes
//     it (in steps, after the window shows); the figures also give how long the copy took
//     after the window showed, its longest step and the longest the event loop went unanswered
//     meanwhile (goals: first start at most 1.2 times a later one, no wait over 100 ms).
//     TQB_BENCH_ONLY=daystart runs this part alone.
//  4. The first open of the ten-year book without its sums per product and year (a book of the
//     previous version, or one an update script rebuilt), against an open of the same book with
//     them, each to the painted main window and on until the sums are ready (built, or
//     checked): the time to the first paint, the longest the event loop went unanswered from
//     then on, and the peak resident memory (goals: first paint at most 1.2 times the other
//     open's, no wait over 100 ms, peak at most 50 MB above). The runs reuse one copy of the
//     big book (nosums/), whose sums are forgotten before each. TQB_BENCH_ONLY=nosums runs this
//     part alone.
//  5. The first 3 s after the main window shows, each a later start of the day (automatic
//     login), the window left alone, then a user opening each page and each view of the
//     statistics in turn: the longest the event loop went unanswered, per step, on the big book
//     and on the empty one, on the big book's last day and on the first day of the next month
//     before its first entry (the current month empty), with the statements of the window's
//     thread open 2 ms or more (goals: no wait over 100 ms, alone and while the pages open).
//     TQB_BENCH_ONLY=firstseconds runs this part alone.
//
//   bench_startup [folder [runs [scale]]]
//
// folder holds empty/ and big/ (a temporary folder by default). A big/ that already holds a
// generated book is reused; a book built here ends today, so the periods the pages open on are
// full. The memory walk pins the program's clock to the book's last day, but a few pages read
// the system date: with an older book (bench_book's, which ends 2024-12-31) their periods stay
// empty. scale shrinks or grows a book built here. Both books are put in the state of a user
// who has pressed "开始体验" and seen the first-use tips, so that both show the same windows.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "CAppDatabase.h"
#include "BenchRow.h"
#include "CAutoBackup.h"
#include "CBookGenerator.h"
#include "CClock.h"
#include "CMainTabCtrl.h"
#include "CPageFactory.h"
#include "CProductBLL.h"
#include "CReportDlg.h"
#include "CSetCenterDlg.h"
#include "CSkinBtn.h"
#include "CSysBLL.h"
#include "CZelMainApp.h"
#include "CZelMainDlg.h"

namespace {

constexpr const char* kMarker = "TQB_STARTUP login-shown";
constexpr int kStartTimeoutMs = 120000;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A name padded to a width in terminal columns (a Chinese character takes two).
QString padded(const QString& text, int columns) {
    int used = 0;
    for (const QChar c : text) used += c.unicode() >= 0x2E80 ? 2 : 1;
    return text + QString(std::max(0, columns - used), u' ');
}

// ---- Program folders

bool linkSkins(const QString& folder) {
    for (const char* name : {"picfile", "Skin2"}) {
        const QString target = QStringLiteral(TQB_SKIN_DIR "/") + QLatin1String(name);
        const QString link = folder + QLatin1String(name);
        if (!QFileInfo::exists(link) && QFileInfo::exists(target)) QFile::link(target, link);
    }
    return QFileInfo::exists(folder + QStringLiteral("picfile/main/mainFrame.bmp"));
}

// The program folder of one book: its data files (the big one generated when missing), the
// skin images, and the first-start questions answered.
bool prepareFolder(const QString& folder, bool big, double scale, QString* lastDay = nullptr) {
    QDir().mkpath(folder);
    if (!linkSkins(folder)) {
        std::fprintf(stderr, "no skin images under %s\n", TQB_SKIN_DIR);
        return false;
    }
    CAppDatabase book(folder);
    QString error;
    if (!book.OpenDatabase(&error) || !book.CreateTable(&error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(folder), qPrintable(error));
        return false;
    }
    if (big && book.m_db.execScalar("select count(*) from Income;") == 0) {
        BookPlan plan = BookPlan().Scaled(scale);
        // Ten years up to today: the current month and year, which the pages open on, are the
        // busy tenth year of the shop.
        plan.firstDay = QDate::currentDate().addYears(-plan.years).addDays(1);
        std::printf("building the book in %s ...\n", qPrintable(folder));
        std::fflush(stdout);
        QElapsedTimer t;
        t.start();
        int shown = -1;
        CBookGenerator(plan).Build(book.m_db, [&t, &shown](double share) {
            if (int(share * 10) == shown) return;
            shown = int(share * 10);
            std::printf("  %3d%%  %6.1f s\n", shown * 10, t.elapsed() / 1000.0);
            std::fflush(stdout);
        });
    }
    // The sums as the program's thread leaves them after a first start.
    CProductBLL::EnsureYearSums(book.m_db);
    CSysBLL sys;
    for (const char* key : {"testWelcome", "testFrist", "testIncome", "testIncProject",
                            "testIncProduct", "testReport", "testPayout", "testSetCenter"})
        sys.UpdateSysSetting(book.m_db, QLatin1String(key), QStringLiteral("1"));
    std::printf("%-5s %s: %d incomes, %d expenses, %d products, %.1f MB\n", big ? "big" : "empty",
                qPrintable(book.DataFile()), book.m_db.execScalar("select count(*) from Income;"),
                book.m_db.execScalar("select count(*) from Payout;"),
                book.m_db.execScalar("select count(*) from Product;"),
                QFileInfo(book.DataFile()).size() / 1048576.0);
    if (lastDay) *lastDay = book.m_db.execScalarStr("select max(incomeDate) from Income;").left(10);
    book.CloseDatabase();
    return true;
}

QProcessEnvironment programEnvironment(const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TQB_PROGRAM_DIR"), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("TQB_AUTO_LOGIN"));
    env.remove(QStringLiteral("TQB_STARTUP_PROBE"));
    return env;
}

// ---- 1. Start-up to the login dialog

// Milliseconds from starting TQBMain until it reports the painted login dialog; -1 on failure.
double timeStartup(const QString& folder) {
    QProcess p;
    QProcessEnvironment env = programEnvironment(folder);
    env.insert(QStringLiteral("TQB_STARTUP_PROBE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(TQB_MAIN_EXE), {});
    QByteArray out;
    double ms = -1;
    while (t.elapsed() < kStartTimeoutMs) {
        if (!p.waitForReadyRead(kStartTimeoutMs)) break;
        out += p.readAllStandardOutput();
        if (out.contains(kMarker)) {
            ms = t.nsecsElapsed() / 1e6;
            break;
        }
    }
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        ms = -1;
    }
    if (ms < 0 || p.exitCode() != 0)
        std::fprintf(stderr, "TQBMain in %s: exit %d, output:\n%s\n%s\n", qPrintable(folder),
                     p.exitCode(), out.constData(), p.readAllStandardError().constData());
    return p.exitCode() == 0 ? ms : -1;
}

// ---- 2. Memory per tab (the child)

struct Memory {
    long rssKb = 0;
    long hwmKb = 0;
};

Memory readMemory() {
    Memory m;
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return m;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2) continue;
        if (parts[0] == "VmRSS:") m.rssKb = parts[1].toLong();
        if (parts[0] == "VmHWM:") m.hwmKb = parts[1].toLong();
    }
    return m;
}

// Lets the page finish what it started (deferred loads, slides, refresh timers).
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

struct Step {
    QString name;
    std::function<void(CZelMainDlg&)> act;
};

std::vector<Step> walkSteps() {
    std::vector<Step> steps;
    steps.push_back({QStringLiteral("主窗口(收入)"), [](CZelMainDlg&) {}});
    steps.push_back(
        {QStringLiteral("支出"), [](CZelMainDlg& d) { d.SelectTab(IPageHost::TabPayout); }});
    steps.push_back(
        {QStringLiteral("报表"), [](CZelMainDlg& d) { d.SelectTab(IPageHost::TabReport); }});
    const char* const views[3] = {"报表/资金统计", "报表/商品统计", "报表/销售排行"};
    for (int tab : {1, 2, 0})
        steps.push_back({QString::fromUtf8(views[tab]), [tab](CZelMainDlg& d) {
                             if (auto* r = qobject_cast<CReportDlg*>(d.GetCurrentPage()))
                                 if (CSkinBtn* b = r->TabButton(tab)) b->click();
                         }});
    steps.push_back(
        {QStringLiteral("设置"), [](CZelMainDlg& d) { d.SelectTab(IPageHost::TabSettings); }});
    for (int task :
         {CSetCenterDlg::TaskProducts, CSetCenterDlg::TaskCustomers, CSetCenterDlg::TaskBackup,
          CSetCenterDlg::TaskClearData, CSetCenterDlg::TaskOtherSet, CSetCenterDlg::TaskAccount})
        steps.push_back({QStringLiteral("设置/%1").arg(task), [task](CZelMainDlg& d) {
                             if (auto* c = qobject_cast<CSetCenterDlg*>(d.GetCurrentPage()))
                                 c->SelectTask(task);
                         }});
    steps.push_back(
        {QStringLiteral("收入(再次)"), [](CZelMainDlg& d) { d.SelectTab(IPageHost::TabIncome); }});
    return steps;
}

// Runs the program in this process and prints one line per step:
//   STEP <index> <ms> <rss kB> <hwm kB> <name>
int memoryChild(int argc, char** argv, const QString& folder, const QDate& today) {
    qputenv("TQB_PROGRAM_DIR", folder.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TQB_AUTO_LOGIN", "1");
    qunsetenv("TQB_STARTUP_PROBE");
    QElapsedTimer sinceStart;
    sinceStart.start();
    CZelMainApp app(argc, argv);
    // Both books are opened on the big book's last day, a shop working in its tenth year: the
    // lists and statistics of the current month and year are full then.
    std::unique_ptr<CTestClock> clock;
    if (today.isValid()) clock = std::make_unique<CTestClock>(QDateTime(today, QTime(10, 0)));
    CPageFactory pages;
    std::printf("STEP -1 0 %ld %ld 进程启动\n", readMemory().rssKb, readMemory().hwmKb);
    std::function<void()> walk;
    walk = [&] {
        CZelMainDlg* dlg = MainDlg();
        if (!dlg || !dlg->isVisible()) {
            QTimer::singleShot(20, &app, walk);
            return;
        }
        const double toMain = sinceStart.nsecsElapsed() / 1e6;
        std::printf("MAIN %.1f\n", toMain);
        const std::vector<Step> steps = walkSteps();
        for (size_t i = 0; i < steps.size(); ++i) {
            QElapsedTimer t;
            t.start();
            steps[i].act(*dlg);
            QCoreApplication::processEvents();
            const double ms = t.nsecsElapsed() / 1e6;
            settle(400);
            QString name = steps[i].name;
            if (name.startsWith(QStringLiteral("设置/"))) {
                auto* c = qobject_cast<CSetCenterDlg*>(dlg->GetCurrentPage());
                const int task = name.mid(3).toInt();
                name = QStringLiteral("设置/") + (c ? c->TaskName(task) : QString::number(task));
            }
            // TQB_BENCH_SHOTS=folder: a picture of each step, to see that the walk did its work.
            if (const QString shots = qEnvironmentVariable("TQB_BENCH_SHOTS"); !shots.isEmpty())
                dlg->grab().save(QStringLiteral("%1/%2-%3.png")
                                     .arg(shots, QDir(folder).dirName())
                                     .arg(int(i), 2, 10, QChar(u'0')));
            const Memory m = readMemory();
            std::printf("STEP %d %.1f %ld %ld %s\n", int(i), ms, m.rssKb, m.hwmKb,
                        qPrintable(name));
            std::fflush(stdout);
        }
        QCoreApplication::exit(0);
    };
    QTimer::singleShot(0, &app, walk);
    return app.InitInstance(&pages);
}

// ---- 3. First and later start of a day to the painted main window (the child)

// Starts the program with the automatic login and prints, in milliseconds since this child
// began: "SHOWN <ms>" at the main window's first paint, then "COPY <ms> <steps> <longest step
// ms> <longest gap ms>" once the day's copy is done (or was not needed), where a gap is the
// time the event loop could not answer (a step, or anything else). Then it ends through the
// program's exit path, whose copy finds nothing new, as a user's close does.
class CShownProbe : public QObject {
public:
    explicit CShownProbe(const QElapsedTimer& since) : m_since(since) {}
    double shownMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (shownMs < 0 && event->type() == QEvent::Paint &&
            watched->objectName() == QLatin1String("CZelMainDlg")) {
            shownMs = m_since.nsecsElapsed() / 1e6;
            std::printf("SHOWN %.1f\n", shownMs);
            std::fflush(stdout);
        }
        return false;
    }

private:
    const QElapsedTimer& m_since;
};

// Starts the program in a child of this benchmark with the automatic login; from the main
// window's first paint a 1 ms timer notes how late it came (the longest gap: the time the event
// loop could not answer) and asks done whether to stop, which then ends the program.
// A valid today pins the program's clock to that day (10:00).
int runProgram(int argc, char** argv, const QString& folder,
               const std::function<bool(CZelMainDlg*, const QElapsedTimer&, double)>& done,
               const QDate& today = QDate()) {
    qputenv("TQB_PROGRAM_DIR", folder.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TQB_AUTO_LOGIN", "1");
    qunsetenv("TQB_STARTUP_PROBE");
    QElapsedTimer since;
    since.start();
    CZelMainApp app(argc, argv);
    std::unique_ptr<CTestClock> clock;
    if (today.isValid()) clock = std::make_unique<CTestClock>(QDateTime(today, QTime(10, 0)));
    CPageFactory pages;
    CShownProbe probe(since);
    app.installEventFilter(&probe);
    QElapsedTimer beat;
    double longestGap = 0;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        CZelMainDlg* dlg = MainDlg();
        if (!dlg || probe.shownMs < 0) return;
        if (beat.isValid()) longestGap = std::max(longestGap, beat.nsecsElapsed() / 1e6);
        beat.start();
        if (done(dlg, since, longestGap)) poll.stop();
    });
    poll.start();
    return app.InitInstance(&pages);
}

// The output of a child of this benchmark ("SHOWN" and the line of its kind), empty when it
// failed (said on stderr).
QByteArray runChild(const QString& self, const QString& kind, const QString& folder) {
    QProcess p;
    p.setProcessEnvironment(programEnvironment(folder));
    p.start(self, {QStringLiteral("--%1-child").arg(kind), folder});
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
    }
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitCode() == 0) return out;
    std::fprintf(stderr, "%s in %s: exit %d\n%s\n%s\n", qPrintable(kind), qPrintable(folder),
                 p.exitCode(), out.constData(), p.readAllStandardError().constData());
    return {};
}

// Prints "COPY <ms> <steps> <longest step ms> <longest gap ms>" once the day's copy is done.
int startChild(int argc, char** argv, const QString& folder) {
    return runProgram(
        argc, argv, folder, [](CZelMainDlg* dlg, const QElapsedTimer& since, double longestGap) {
            if (dlg->AutoCopy().IsRunning()) return false;
            std::printf("COPY %.1f %d %.2f %.2f\n", since.nsecsElapsed() / 1e6,
                        dlg->AutoCopy().Steps(), dlg->AutoCopy().LongestStepMs(), longestGap);
            std::fflush(stdout);
            dlg->ExitProgram();
            return true;
        });
}

struct StartFigures {
    double shownMs = -1, copyMs = -1, longestStepMs = 0, longestGapMs = 0;
    int steps = 0;
};

StartFigures runStartChild(const QString& self, const QString& folder) {
    StartFigures r;
    const QByteArray out = runChild(self, QStringLiteral("start"), folder);
    for (const QByteArray& raw : out.split('\n')) {
        const QList<QByteArray> f = raw.trimmed().split(' ');
        if (f.size() >= 2 && f[0] == "SHOWN") r.shownMs = f[1].toDouble();
        if (f.size() >= 5 && f[0] == "COPY") {
            r.copyMs = f[1].toDouble();
            r.steps = f[2].toInt();
            r.longestStepMs = f[3].toDouble();
            r.longestGapMs = f[4].toDouble();
        }
    }
    if (r.copyMs < 0) r.shownMs = -1;
    return r;
}

double percentile95(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::ceil(v.size() * 0.95)) - 1)];
}

// First starts of the day (today's copy removed before each) against later starts (the copy of
// the start before is there), taking turns, on the big book.
bool firstAgainstLaterStart(const QString& self, const QString& folder, int runs) {
    std::printf(
        "\nfirst start of the day against a later start, to the painted main window "
        "(automatic login, %d runs each)\n",
        runs);
    std::fflush(stdout);
    const QString copy =
        folder + QStringLiteral("Backup/Auto/") + CAutoBackup::FileNameOf(QDate::currentDate());
    runStartChild(self, folder);  // warm-up; leaves today's copy
    std::vector<double> first, later, copyMs, steps, gaps;
    for (int i = 0; i < runs; ++i) {
        for (const bool isFirst : {i % 2 == 0, i % 2 != 0}) {
            if (isFirst) QFile::remove(copy);
            const StartFigures f = runStartChild(self, folder);
            if (f.shownMs < 0) return false;
            (isFirst ? first : later).push_back(f.shownMs);
            if (isFirst) {
                copyMs.push_back(f.copyMs - f.shownMs);
                steps.push_back(f.longestStepMs);
                gaps.push_back(f.longestGapMs);
            }
        }
    }
    std::printf("  first start:  median %7.1f ms  p95 %7.1f ms\n", median(first),
                percentile95(first));
    std::printf("  later start:  median %7.1f ms  p95 %7.1f ms\n", median(later),
                percentile95(later));
    std::printf(
        "  the copy after the window shows: median %.0f ms; longest step median %.2f ms, "
        "max %.2f ms; longest wait of the event loop max %.2f ms\n",
        median(copyMs), median(steps), *std::max_element(steps.begin(), steps.end()),
        *std::max_element(gaps.begin(), gaps.end()));
    const double ratio = median(later) > 0 ? median(first) / median(later) : 0;
    std::printf("  first / later = %.2f (goal <= 1.20): %s\n", ratio,
                ratio <= 1.2 ? "met" : "MISSED");
    bench::Row(
        QStringLiteral("first start of the day to the painted main window"),
        QString::asprintf("p50 %.2f / p95 %.2f ms", median(first), percentile95(first)),
        QString::asprintf("p50 %.2f / p95 %.2f ms later start", median(later), percentile95(later)),
        QString::asprintf("%.2fx", ratio), QStringLiteral("<= 1.2x a later start"), ratio <= 1.2);
    const double worstGap = *std::max_element(gaps.begin(), gaps.end());
    bench::Row(QStringLiteral("the day's copy after the window shows, longest wait of the window"),
               QString::asprintf("max %.2f ms (copied in p50 %.0f ms, its longest step %.2f ms)",
                                 worstGap, median(copyMs),
                                 *std::max_element(steps.begin(), steps.end())),
               QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("<= 100 ms"),
               worstGap <= 100);
    return true;
}

// ---- 4. The first open of a book without sums (the child)

// Starts the program with the automatic login and prints, in milliseconds since this child
// began: "SHOWN <ms>" at the main window's first paint, then, once the thread of the sums has
// run and ended, "SUMS <ms> <longest gap ms> <peak kB> <ready 0/1>", where a gap is the time
// the event loop could not answer from the first paint on. Then it ends without the exit path
// (whose copy of the day would only add time here).
int sumsChild(int argc, char** argv, const QString& folder) {
    bool seenRunning = false;
    return runProgram(
        argc, argv, folder, [&](CZelMainDlg* dlg, const QElapsedTimer& since, double longestGap) {
            CYearSumsWorker& worker = dlg->Databases().YearSumsWorker();
            const bool running = worker.IsRunning();
            const CProductBLL::YearSumsWork last = worker.LastWork();
            seenRunning = seenRunning || running || last.checks + last.ranges > 0;
            if (!seenRunning || running) return false;
            const bool ready = CProductBLL::YearSumsStateOf(dlg->BusinessDatabase()) ==
                               CProductBLL::YearSumsState::Ready;
            std::printf("SUMS %.1f %.2f %ld %d\n", since.nsecsElapsed() / 1e6, longestGap,
                        readMemory().hwmKb, ready ? 1 : 0);
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return true;
        });
}

struct SumsFigures {
    double shownMs = -1, readyMs = -1, longestGapMs = 0, peakMb = 0;
};

SumsFigures runSumsChild(const QString& self, const QString& folder) {
    SumsFigures r;
    const QByteArray out = runChild(self, QStringLiteral("sums"), folder);
    bool ready = false;
    for (const QByteArray& raw : out.split('\n')) {
        const QList<QByteArray> f = raw.trimmed().split(' ');
        if (f.size() >= 2 && f[0] == "SHOWN") r.shownMs = f[1].toDouble();
        if (f.size() >= 5 && f[0] == "SUMS") {
            r.readyMs = f[1].toDouble();
            r.longestGapMs = f[2].toDouble();
            r.peakMb = f[3].toDouble() / 1024.0;
            ready = f[4] == "1";
        }
    }
    if (r.readyMs < 0 || !ready) {
        std::fprintf(stderr, "sums in %s: not ready\n%s\n", qPrintable(folder), out.constData());
        r.shownMs = -1;
    }
    return r;
}

// The big book without its sums, as a book of the previous version (or one an update script
// rebuilt) comes to the program.
bool forgetSums(const QString& folder) {
    try {
        CppSQLite3DB db;
        db.open(folder + QStringLiteral("data.info"));
        CProductBLL::ForgetYearSums(db);
        return true;
    } catch (const CppSQLite3Exception& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(folder), qPrintable(e.errorMessage()));
        return false;
    }
}

bool firstOpenWithoutSums(const QString& self, const QString& big, const QString& nosums,
                          int runs) {
    std::printf(
        "\nfirst open of the ten-year book without its sums against an open with them, to the "
        "painted main window and on until the sums are ready (%d runs each)\n",
        runs);
    std::fflush(stdout);
    QDir().mkpath(nosums);
    if (!linkSkins(nosums)) return false;
    for (const char* name : {"data.info", "web.info", "TQBMain.ini"}) {
        QFile::remove(nosums + QLatin1String(name));
        if (QFile::exists(big + QLatin1String(name)) &&
            !QFile::copy(big + QLatin1String(name), nosums + QLatin1String(name)))
            return false;
    }
    // Today's copy is there in both folders: each run is a later start of the day.
    const QString copy =
        QStringLiteral("Backup/Auto/") + CAutoBackup::FileNameOf(QDate::currentDate());
    QDir().mkpath(nosums + QStringLiteral("Backup/Auto"));
    if (!QFile::exists(big + copy)) runStartChild(self, big);
    QFile::remove(nosums + copy);
    if (!QFile::copy(big + copy, nosums + copy)) return false;
    std::vector<double> shownWithout, shownWith, readyWithout, readyWith, gapsWithout, gapsWith,
        peakWithout, peakWith;
    for (int i = 0; i < runs; ++i) {
        for (const bool without : {i % 2 == 0, i % 2 != 0}) {
            if (without && !forgetSums(nosums)) return false;
            const SumsFigures f = runSumsChild(self, without ? nosums : big);
            if (f.shownMs < 0) return false;
            (without ? shownWithout : shownWith).push_back(f.shownMs);
            (without ? readyWithout : readyWith).push_back(f.readyMs - f.shownMs);
            (without ? gapsWithout : gapsWith).push_back(f.longestGapMs);
            (without ? peakWithout : peakWith).push_back(f.peakMb);
        }
    }
    const auto most = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    };
    std::printf("  first paint without sums: median %7.1f ms  p95 %7.1f ms\n", median(shownWithout),
                percentile95(shownWithout));
    std::printf("  first paint with sums:    median %7.1f ms  p95 %7.1f ms\n", median(shownWith),
                percentile95(shownWith));
    std::printf(
        "  sums ready after the first paint: built median %.0f ms, checked median %.0f ms\n",
        median(readyWithout), median(readyWith));
    std::printf(
        "  longest wait of the event loop: without sums max %.2f ms, with sums max %.2f ms\n",
        most(gapsWithout), most(gapsWith));
    std::printf("  peak memory: without sums median %.1f MB, with sums median %.1f MB\n",
                median(peakWithout), median(peakWith));
    const double ratio = median(shownWith) > 0 ? median(shownWithout) / median(shownWith) : 0;
    bench::Row(QStringLiteral("first open without sums to the painted main window"),
               QString::asprintf("p50 %.2f / p95 %.2f ms", median(shownWithout),
                                 percentile95(shownWithout)),
               QString::asprintf("p50 %.2f / p95 %.2f ms with sums", median(shownWith),
                                 percentile95(shownWith)),
               QString::asprintf("%.2fx", ratio), QStringLiteral("<= 1.2x an open with sums"),
               ratio <= 1.2);
    bench::Row(
        QStringLiteral("first open without sums, longest wait of the window until they are built"),
        QString::asprintf("max %.2f ms (built in p50 %.0f ms)", most(gapsWithout),
                          median(readyWithout)),
        QString::asprintf("max %.2f ms with sums (checked in p50 %.0f ms)", most(gapsWith),
                          median(readyWith)),
        QStringLiteral("-"), QStringLiteral("<= 100 ms"), most(gapsWithout) <= 100);
    const double added = median(peakWithout) - median(peakWith);
    bench::Row(QStringLiteral("first open without sums, peak memory"),
               QString::asprintf("p50 %.1f MB", median(peakWithout)),
               QString::asprintf("p50 %.1f MB with sums", median(peakWith)),
               QString::asprintf("+%.1f MB", added), QStringLiteral("<= +50 MB"), added <= 50);
    return true;
}

// ---- 5. The first seconds after the window shows (the child)

// Statements of the window's own thread that took a while, noted on every connection the
// program opens (an automatic extension runs on each open): when each began, in milliseconds
// since the child began, and how long it was open, from its first step to its end (for a
// list read in steps that spans turns of the event loop; the gaps say what the window waited).
struct SlowStatement {
    double atMs = 0, ms = 0;
    QByteArray sql;
};
std::vector<SlowStatement> g_slowStatements;
std::thread::id g_windowThread;
QElapsedTimer g_sinceChild;
constexpr double kSlowStatementMs = 2;
// Gaps of the event loop this long are listed one by one, to be set beside the statements.
constexpr double kLongGapMs = 20;

int noteStatement(unsigned type, void*, void* statement, void* nanoseconds) {
    if (type != SQLITE_TRACE_PROFILE || std::this_thread::get_id() != g_windowThread) return 0;
    const double ms = double(*static_cast<sqlite3_int64*>(nanoseconds)) / 1e6;
    if (ms >= kSlowStatementMs)
        g_slowStatements.push_back(
            {g_sinceChild.nsecsElapsed() / 1e6 - ms, ms,
             QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).simplified()});
    return 0;
}

int traceConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &noteStatement, nullptr);
    return SQLITE_OK;
}

// The window is left alone for its first 3 s (step 0); then a user opens each page and each
// view of the statistics in turn, at these milliseconds after the window's first paint.
constexpr int kAloneMs = 3000;
constexpr int kStepMs = 500;
struct UserStep {
    int atMs;
    const char* name;
    std::function<void(CZelMainDlg&)> act;
};
std::vector<UserStep> firstSecondsSteps() {
    const auto view = [](int tab) {
        return [tab](CZelMainDlg& d) {
            if (auto* r = qobject_cast<CReportDlg*>(d.GetCurrentPage()))
                if (CSkinBtn* b = r->TabButton(tab)) b->click();
        };
    };
    return {
        {0, "窗口(无操作)", [](CZelMainDlg&) {}},
        {kAloneMs, "支出", [](CZelMainDlg& d) { d.SelectTab(IPageHost::TabPayout); }},
        {kAloneMs + kStepMs, "报表/资金统计",
         [](CZelMainDlg& d) { d.SelectTab(IPageHost::TabReport); }},
        {kAloneMs + 2 * kStepMs, "报表/商品统计", view(1)},
        {kAloneMs + 3 * kStepMs, "报表/销售排行", view(2)},
        {kAloneMs + 4 * kStepMs, "收入", [](CZelMainDlg& d) { d.SelectTab(IPageHost::TabIncome); }},
    };
}
constexpr int kFirstSecondsEndMs = kAloneMs + 5 * kStepMs;

// Starts the program (its clock on day at 10:00), takes the steps above and prints
// "STEPGAP <step> <ms>", the longest the event loop went unanswered in each step,
// "GAP <ms since the first paint> <ms>" for each gap of 20 ms or more, "COPYSTEPS <n>", the
// steps of the day's copy the start made (0: none), and
// "SLOW <ms since the first paint> <ms> <statement>" for each statement of the window's
// thread open 2 ms or more; then it ends through the program's exit path, whose copy keeps
// the next start a later start of the day.
int secondsChild(int argc, char** argv, const QString& folder, const QDate& day) {
    g_windowThread = std::this_thread::get_id();
    g_sinceChild.start();
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traceConnection));
    const std::vector<UserStep> steps = firstSecondsSteps();
    std::vector<double> stepGaps(steps.size(), 0);
    std::vector<std::pair<double, double>> longGaps;  // ms since the first paint, ms
    QElapsedTimer beat, shown;
    size_t step = 0;
    double shownAtMs = 0;
    return runProgram(
        argc, argv, folder,
        [&](CZelMainDlg* dlg, const QElapsedTimer&, double) {
            if (!shown.isValid()) {
                shown.start();
                shownAtMs = g_sinceChild.nsecsElapsed() / 1e6;
            } else {
                const double gap = beat.nsecsElapsed() / 1e6;
                stepGaps[step] = std::max(stepGaps[step], gap);
                if (gap >= kLongGapMs) longGaps.push_back({shown.nsecsElapsed() / 1e6 - gap, gap});
            }
            if (shown.elapsed() >= kFirstSecondsEndMs) {
                for (size_t i = 0; i < steps.size(); ++i)
                    std::printf("STEPGAP %d %.2f\n", int(i), stepGaps[i]);
                for (const auto& [at, gap] : longGaps) std::printf("GAP %.1f %.2f\n", at, gap);
                std::printf("COPYSTEPS %d\n", dlg->AutoCopy().Steps());
                for (const SlowStatement& s : g_slowStatements)
                    std::printf("SLOW %.1f %.2f %s\n", s.atMs - shownAtMs, s.ms, s.sql.constData());
                std::fflush(stdout);
                dlg->ExitProgram();
                return true;
            }
            if (step + 1 < steps.size() && shown.elapsed() >= steps[step + 1].atMs)
                steps[++step].act(*dlg);
            beat.start();
            return false;
        },
        day);
}

struct SecondsFigures {
    std::vector<double> stepGaps;
    int copySteps = 0;                                // of the day's copy, when the start made one
    std::vector<std::pair<double, QByteArray>> slow;  // ms, statement
};

SecondsFigures runSecondsChild(const QString& self, const QString& folder, const QDate& day) {
    SecondsFigures r;
    QProcess p;
    p.setProcessEnvironment(programEnvironment(folder));
    p.start(self, {QStringLiteral("--seconds-child"), folder, day.toString(Qt::ISODate)});
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
    }
    const QByteArray out = p.readAllStandardOutput();
    for (const QByteArray& raw : out.split('\n')) {
        const QList<QByteArray> f = raw.trimmed().split(' ');
        if (f.size() >= 3 && f[0] == "STEPGAP") r.stepGaps.push_back(f[2].toDouble());
        if (f.size() >= 2 && f[0] == "COPYSTEPS") r.copySteps = f[1].toInt();
        // Only what ran after the first paint: the window waits on it.
        if (f.size() >= 4 && f[0] == "SLOW" && f[1].toDouble() >= 0)
            r.slow.push_back({f[2].toDouble(), f.mid(3).join(' ')});
    }
    if (p.exitCode() != 0 || r.stepGaps.size() != firstSecondsSteps().size()) {
        std::fprintf(stderr, "first seconds in %s: exit %d\n%s\n%s\n", qPrintable(folder),
                     p.exitCode(), out.constData(), p.readAllStandardError().constData());
        r.stepGaps.clear();
    }
    return r;
}

// A statement told apart from others by its text with the values taken out.
QByteArray withoutValues(const QByteArray& sql) {
    static const QRegularExpression values(QStringLiteral("'[^']*'|\\b[0-9]+(\\.[0-9]+)?\\b"));
    return QString::fromUtf8(sql).replace(values, QStringLiteral("?")).toUtf8();
}

// The first seconds after the main window shows, on the ten-year book against the empty one,
// on two days: the book's last day (its lists and statistics full) and the first day of the
// next month before its first entry (the current month empty, so the pages ask whether the
// book holds any entry at all). Each start is a later start of its day: the day's copy is
// there (made by a warm-up start, which is not counted).
bool firstSeconds(const QString& self, const QString& empty, const QString& big,
                  const QString& lastDay, int runs) {
    const QDate last = QDate::fromString(lastDay, Qt::ISODate).isValid()
                           ? QDate::fromString(lastDay, Qt::ISODate)
                           : QDate::currentDate();
    std::printf(
        "\nthe first %d ms after the main window shows, left alone, then a user opening each "
        "page and view in turn, %d ms apart (automatic login, %d runs each)\n",
        kAloneMs, kStepMs, runs);
    std::fflush(stdout);
    const std::vector<UserStep> steps = firstSecondsSteps();
    struct Situation {
        const char* name;
        QDate day;
    };
    const Situation days[2] = {{"the book's last day", last},
                               {"first day of a new month, no entry yet",
                                QDate(last.year(), last.month(), 1).addMonths(1)}};
    // The longest wait of the window alone and while the pages open, of each book.
    double alone[2] = {0, 0}, opening[2] = {0, 0};  // big, empty
    // Each statement (its values taken out): the longest it was open, the runs it was seen in.
    std::map<QByteArray, std::pair<double, int>> slow;
    for (const Situation& d : days) {
        std::vector<std::vector<double>> gaps[2];  // per book: per step, each run's gap
        int copies[2] = {0, 0};                    // starts that made the day's copy again
        for (int b = 0; b < 2; ++b) {
            gaps[b].assign(steps.size(), {});
            runSecondsChild(self, b == 0 ? big : empty, d.day);  // warm-up; leaves the copy
        }
        for (int i = 0; i < runs; ++i) {
            for (const int b : {i % 2, 1 - i % 2}) {
                const SecondsFigures f = runSecondsChild(self, b == 0 ? big : empty, d.day);
                if (f.stepGaps.empty()) return false;
                if (f.copySteps > 0) ++copies[b];
                for (size_t k = 0; k < steps.size(); ++k) {
                    gaps[b][k].push_back(f.stepGaps[k]);
                    double& worst = k == 0 ? alone[b] : opening[b];
                    worst = std::max(worst, f.stepGaps[k]);
                }
                if (b == 0)
                    for (const auto& [ms, sql] : f.slow) {
                        auto& seen = slow[withoutValues(sql)];
                        seen = {std::max(seen.first, ms), seen.second + 1};
                    }
            }
        }
        std::printf("  %s, %s: longest wait of the window in each step\n", d.name,
                    qPrintable(d.day.toString(Qt::ISODate)));
        std::printf("    %-22s %22s %22s\n", "step (ms after paint)", "big p50 / max",
                    "empty p50 / max");
        for (size_t k = 0; k < steps.size(); ++k) {
            const auto most = [](const std::vector<double>& v) {
                return *std::max_element(v.begin(), v.end());
            };
            const QString name = padded(
                QStringLiteral("%1 %2").arg(QString::fromUtf8(steps[k].name)).arg(steps[k].atMs),
                24);
            std::printf("    %s %10.2f / %7.2f ms %10.2f / %7.2f ms\n", qPrintable(name),
                        median(gaps[0][k]), most(gaps[0][k]), median(gaps[1][k]), most(gaps[1][k]));
        }
        // A later start of the day makes no copy unless the book changed since the last one.
        std::printf(
            "    the day's copy was made again after the window showed: big book in %d "
            "of %d starts, empty book in %d\n",
            copies[0], runs, copies[1]);
        // The copies of a day other than today go again, so that no later start finds them.
        if (d.day != QDate::currentDate())
            for (const QString& folder : {big, empty})
                QFile::remove(folder + QStringLiteral("Backup/Auto/") +
                              CAutoBackup::FileNameOf(d.day));
    }
    std::printf(
        "  statements of the window's thread open %.0f ms or more after the first paint, big "
        "book (longest, runs seen in; a list read in steps is open across them):\n",
        kSlowStatementMs);
    for (const auto& [sql, seen] : slow)
        std::printf("    %8.2f ms %3d  %s\n", seen.first, seen.second, sql.left(150).constData());
    bench::Row(QStringLiteral("first 3 s after the window shows, longest wait of the window"),
               QString::asprintf("max %.2f ms", alone[0]),
               QString::asprintf("max %.2f ms empty book", alone[1]), QStringLiteral("-"),
               QStringLiteral("<= 100 ms"), alone[0] <= 100);
    bench::Row(QStringLiteral("then each page and view opened in turn, longest wait of the window"),
               QString::asprintf("max %.2f ms", opening[0]),
               QString::asprintf("max %.2f ms empty book", opening[1]), QStringLiteral("-"),
               QStringLiteral("<= 100 ms"), opening[0] <= 100);
    return true;
}

struct StepFigures {
    QString name;
    double ms = 0;
    Memory mem;
};

struct WalkResult {
    double toMainMs = -1;
    std::vector<StepFigures> steps;
};

WalkResult runMemoryChild(const QString& self, const QString& folder, const QString& today) {
    WalkResult r;
    QProcess p;
    p.setProcessEnvironment(programEnvironment(folder));
    p.start(self, {QStringLiteral("--memory-child"), folder, today});
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
    }
    const QByteArray out = p.readAllStandardOutput();
    for (const QByteArray& raw : out.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QStringList f = line.split(u' ');
        if (f.size() >= 2 && f[0] == u"MAIN") r.toMainMs = f[1].toDouble();
        if (f.size() >= 6 && f[0] == u"STEP") {
            StepFigures s;
            s.ms = f[2].toDouble();
            s.mem.rssKb = f[3].toLong();
            s.mem.hwmKb = f[4].toLong();
            s.name = f.mid(5).join(u' ');
            r.steps.push_back(s);
        }
    }
    if (p.exitCode() != 0 || r.steps.empty())
        std::fprintf(stderr, "memory walk in %s: exit %d\n%s\n%s\n", qPrintable(folder),
                     p.exitCode(), out.constData(), p.readAllStandardError().constData());
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && qstrcmp(argv[1], "--memory-child") == 0)
        return memoryChild(argc, argv, QString::fromLocal8Bit(argv[2]),
                           QDate::fromString(QString::fromLatin1(argv[3]), Qt::ISODate));

    if (argc >= 3 && qstrcmp(argv[1], "--start-child") == 0)
        return startChild(argc, argv, QString::fromLocal8Bit(argv[2]));

    if (argc >= 3 && qstrcmp(argv[1], "--sums-child") == 0)
        return sumsChild(argc, argv, QString::fromLocal8Bit(argv[2]));

    if (argc >= 4 && qstrcmp(argv[1], "--seconds-child") == 0)
        return secondsChild(argc, argv, QString::fromLocal8Bit(argv[2]),
                            QDate::fromString(QString::fromLatin1(argv[3]), Qt::ISODate));

    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString root =
        argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/' : temp.path() + u'/';
    const int runs = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 10;
    const double scale = argc > 3 ? QByteArray(argv[3]).toDouble() : 1.0;
    const QString empty = root + QStringLiteral("empty/");
    const QString big = root + QStringLiteral("big/");
    QString lastDay;
    if (!prepareFolder(empty, false, scale) || !prepareFolder(big, true, scale, &lastDay)) return 1;

    // TQB_BENCH_ONLY=daystart: only the first and later start of a day.
    const QString self0 = QCoreApplication::applicationFilePath();
    if (qEnvironmentVariable("TQB_BENCH_ONLY") == QLatin1String("daystart"))
        return firstAgainstLaterStart(self0, big, std::max(runs, 9)) ? 0 : 1;
    const QString nosums = root + QStringLiteral("nosums/");
    if (qEnvironmentVariable("TQB_BENCH_ONLY") == QLatin1String("nosums"))
        return firstOpenWithoutSums(self0, big, nosums, std::max(runs, 9)) ? 0 : 1;
    if (qEnvironmentVariable("TQB_BENCH_ONLY") == QLatin1String("firstseconds"))
        return firstSeconds(self0, empty, big, lastDay, std::max(runs, 9)) ? 0 : 1;

    // ---- 1. Start-up
    std::printf("\nstart-up to the login dialog (TQBMain, %d runs each, after one warm-up)\n",
                runs);
    std::fflush(stdout);
    std::map<QString, std::vector<double>> times;
    std::map<QString, double> first;
    for (const QString& f : {empty, big}) first[f] = timeStartup(f);
    for (int i = 0; i < runs; ++i) {
        // Turn about, so that a burst of load elsewhere falls on both books alike.
        const QString order[2] = {i % 2 ? big : empty, i % 2 ? empty : big};
        for (const QString& f : order) {
            const double ms = timeStartup(f);
            if (ms < 0) return 1;
            times[f].push_back(ms);
        }
    }
    const double medEmpty = median(times[empty]);
    const double medBig = median(times[big]);
    for (const auto& [label, f] : {std::pair{"empty", empty}, std::pair{"big", big}}) {
        const auto& v = times[f];
        std::printf("  %-5s  first %7.1f ms   median %7.1f ms   min %7.1f   max %7.1f\n", label,
                    first[f], median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
    }
    const double ratio = medEmpty > 0 ? medBig / medEmpty : 0;
    std::printf("  big / empty = %.2f (goal <= 1.20): %s\n", ratio,
                ratio <= 1.2 ? "met" : "MISSED");
    bench::Row(QStringLiteral("start-up to the login dialog, ten-year book"),
               QString::asprintf("median %.2f ms", medBig),
               QString::asprintf("median %.2f ms empty book", medEmpty),
               QString::asprintf("%.2fx", ratio), QStringLiteral("<= 1.2x an empty book"),
               ratio <= 1.2);

    // ---- 2. Memory
    std::printf("\nresident memory after each step (kB; child process per book)\n");
    std::fflush(stdout);
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("  both books opened on %s, the big book's last day\n", qPrintable(lastDay));
    // The first start of the day makes the day's automatic copy of the book; a later start
    // finds it (the walk ends without the exit path, which would copy again).
    const QString copyName = QStringLiteral("Backup/Auto/") +
                             CAutoBackup::FileNameOf(QDate::fromString(lastDay, Qt::ISODate));
    QFile::remove(empty + copyName);
    QFile::remove(big + copyName);
    const WalkResult we = runMemoryChild(self, empty, lastDay);
    const WalkResult wb = runMemoryChild(self, big, lastDay);
    if (we.steps.size() != wb.steps.size() || we.steps.empty()) return 1;
    const WalkResult we2 = runMemoryChild(self, empty, lastDay);
    const WalkResult wb2 = runMemoryChild(self, big, lastDay);
    std::printf(
        "  start-up to the main window (automatic login, in process):\n"
        "    first start of the day: empty %.0f ms, big %.0f ms\n"
        "    later start that day:   empty %.0f ms, big %.0f ms\n",
        we.toMainMs, wb.toMainMs, we2.toMainMs, wb2.toMainMs);
    std::printf("  %-20s %9s %9s %9s %9s %9s %9s %8s %8s\n", "step", "RSS empty", "RSS big", "+MB",
                "HWM empty", "HWM big", "+MB", "ms empty", "ms big");
    double worstRss = 0, worstHwm = 0;
    for (size_t i = 0; i < we.steps.size(); ++i) {
        const StepFigures& e = we.steps[i];
        const StepFigures& b = wb.steps[i];
        const double dr = (b.mem.rssKb - e.mem.rssKb) / 1024.0;
        const double dh = (b.mem.hwmKb - e.mem.hwmKb) / 1024.0;
        worstRss = std::max(worstRss, dr);
        worstHwm = std::max(worstHwm, dh);
        const QString name = padded(e.name, 20);
        std::printf("  %s %9ld %9ld %9.1f %9ld %9ld %9.1f %8.1f %8.1f\n", qPrintable(name),
                    e.mem.rssKb, b.mem.rssKb, dr, e.mem.hwmKb, b.mem.hwmKb, dh, e.ms, b.ms);
    }
    std::printf("  most the big book adds: RSS %.1f MB, peak (HWM) %.1f MB (goal <= 50 MB): %s\n",
                worstRss, worstHwm, std::max(worstRss, worstHwm) <= 50 ? "met" : "MISSED");
    bench::Row(QStringLiteral("memory the ten-year book adds over a walk of every page"),
               QString::asprintf("RSS %.1f / peak %.1f MB", worstRss, worstHwm),
               QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("<= 50 MB"),
               std::max(worstRss, worstHwm) <= 50);
    if (!firstAgainstLaterStart(self0, big, std::max(runs, 9))) return 1;
    if (!firstOpenWithoutSums(self0, big, nosums, std::max(runs, 9))) return 1;
    if (!firstSeconds(self0, empty, big, lastDay, std::max(runs, 9))) return 1;
    return 0;
}
