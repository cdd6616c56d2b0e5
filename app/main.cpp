#include <QCoreApplication>
#include <QTextStream>

#include <clocale>

#include "CAppDatabase.h"
#include "CSysBLL.h"
#include "CPlatform.h"
#include "CZazizIva.h"

namespace {
void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Numbers in SQL and files keep the '.' whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");

    const QString folder = CPlatform::ProgramFolder();
    logLine(QStringLiteral("TQBMain %1 启动，程序目录 %2").arg(CPlatform::BuildVersion(), folder));

    CAppDatabase database(folder);
    QString error;
    if (!database.OpenDatabase(&error) || !database.CreateTable(&error)) {
        logLine(QStringLiteral("TQBMain 启动失败：%1").arg(error));
        QTextStream(stderr) << error << Qt::endl;
        CZazizIva::Flush();
        return 2;
    }
    CSysBLL sys;
    logLine(QStringLiteral("数据库已就绪，数据版本 %1").arg(sys.GetAppVersion(database.m_db)));
    database.CloseDatabase();
    CZazizIva::Flush();
    return 0;
}
