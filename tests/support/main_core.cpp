/*
 * Entry point for the tests that need Qt's event core but no widgets.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "TestFolder.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RunTestsForCTest();
}
