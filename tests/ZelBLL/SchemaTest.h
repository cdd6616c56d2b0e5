#pragma once

#include <gtest/gtest.h>

#include "CAppDatabase.h"
#include "TestFolder.h"

// A test on both databases as the program makes them (real schema, seed rows, indexes), in a
// fresh folder of its own.
class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString err;
        ASSERT_TRUE(m_app.OpenDatabase(&err)) << err.toStdString();
        ASSERT_TRUE(m_app.CreateTable(&err)) << err.toStdString();
    }

    TestFolder m_dir;
    CAppDatabase m_app{m_dir.path()};
    CppSQLite3DB& db = m_app.m_db;
    CppSQLite3DB& web = m_app.m_dbWeb;
};
