#pragma once

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "CAppDatabase.h"
#include "CZazizIva.h"
#include "TestFolder.h"

// A business database made by the program's own schema code in a fresh folder, with the
// tables of the library's outer families (tests/ZelBLL/data/outer_schema.sql) added.
class OuterDb {
public:
    OuterDb() : m_app(m_dir.path()), db(m_app.m_db) {
        QString err;
        if (!m_app.OpenDatabase(&err) || !m_app.CreateTable(&err))
            ADD_FAILURE() << "schema: " << err.toStdString();
        QFile f(QStringLiteral(TQB_TEST_DATA_DIR "/outer_schema.sql"));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "outer_schema.sql missing";
            return;
        }
        db.execDML(QString::fromUtf8(f.readAll()));
    }
    int count(const QString& sql) { return db.execScalar(sql); }
    QString text(const QString& sql) { return db.execScalarStr(sql); }

private:
    TestFolder m_dir;
    CAppDatabase m_app;

public:
    CppSQLite3DB& db;
};

// What the log holds so far, with what still waits in its buffer written out first.
inline QString LogText() {
    CZazizIva::Flush();
    return TestLogText();
}
