#pragma once

// Waiting for what the user would see next, as gtest expectations (QtTest's QTRY macros
// report to QtTest, which these tests do not run).

#include <QTest>

#include <gtest/gtest.h>

#define EXPECT_SOON(cond) EXPECT_TRUE(QTest::qWaitFor([&] { return bool(cond); })) << #cond
#define ASSERT_SOON(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); })) << #cond
