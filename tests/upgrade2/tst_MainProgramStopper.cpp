// Stopping the main program before an install: the quit command, then SIGTERM to this folder's
// TQBMain only, and an honest answer when it will not stop.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "CMainProgramStopper.h"
#include "PerUserFolders.h"
#include "StandIn.h"
#include "TestFolder.h"

namespace {

CMainProgramStopper::Timing Quick() {
    CMainProgramStopper::Timing t;
    t.quitWaitMs = 1500;
    t.termWaitMs = 3000;
    t.pollMs = 20;
    return t;
}

TEST(MainProgramStopper, EachKindOfMainProgram) {
    struct Case {
        const char* mode;
        CMainProgramStopper::Result result;
    } cases[] = {
        {"quit", CMainProgramStopper::QuitOnRequest},
        {"term", CMainProgramStopper::StoppedBySignal},
        {"stubborn", CMainProgramStopper::StillRunning},
    };
    for (const Case& c : cases) {
        StandIn main(TestProgramFolder(), c.mode);
        ASSERT_TRUE(main.Ready()) << c.mode;
        CMainProgramStopper stopper(TestProgramFolder(), QString());
        stopper.SetTiming(Quick());
        ASSERT_EQ(stopper.FindProcesses(), QList<qint64>{main.Pid()}) << c.mode;
        EXPECT_EQ(stopper.Stop(), c.result) << c.mode;
        if (c.result == CMainProgramStopper::StillRunning) {
            EXPECT_TRUE(main.Running()) << "it was never killed";
        } else {
            EXPECT_TRUE(main.WaitEnded(5000)) << c.mode;
            EXPECT_FALSE(stopper.IsRunning()) << c.mode;
        }
    }
}

// A main program whose per-user socket folder could not be used still hears the quit command,
// through the fresh folder it took instead; one that could take no calls at all is stopped
// by the signal.
TEST(MainProgramStopper, WhateverThePerUserFolderOfTheMainProgram) {
    struct Case {
        const char* what;
        std::function<bool(PerUserFolders& places)> make;
        CMainProgramStopper::Result result;
    } cases[] = {
        {"an unsafe per-user folder", UnsafeTmpFolders().back().make,
         CMainProgramStopper::QuitOnRequest},
        {"no place for a socket", [](PerUserFolders& places) { return places.RemoveTmp(); },
         CMainProgramStopper::StoppedBySignal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PerUserFolders places;
        ASSERT_TRUE(c.make(places));
        StandIn main(TestProgramFolder(), QStringLiteral("quit"));
        ASSERT_TRUE(main.Ready());
        CMainProgramStopper stopper(TestProgramFolder(), QString());
        stopper.SetTiming(Quick());
        EXPECT_EQ(stopper.Stop(), c.result);
        EXPECT_TRUE(main.WaitEnded(5000));
        EXPECT_FALSE(stopper.IsRunning());
    }
}

TEST(MainProgramStopper, NothingRunning) {
    CMainProgramStopper stopper(TestProgramFolder(), QString());
    EXPECT_EQ(stopper.Stop(), CMainProgramStopper::NotRunning);
}

TEST(MainProgramStopper, TheSameProgramOfAnotherFolderIsLeftAlone) {
    QTemporaryDir other;
    StandIn elsewhere(other.path() + QStringLiteral("/"), QStringLiteral("term"));
    ASSERT_TRUE(elsewhere.Ready());
    CMainProgramStopper stopper(TestProgramFolder(), QString());
    stopper.SetTiming(Quick());
    EXPECT_TRUE(stopper.FindProcesses().isEmpty());
    EXPECT_EQ(stopper.Stop(), CMainProgramStopper::NotRunning);
    EXPECT_TRUE(elsewhere.Running());
}

TEST(MainProgramStopper, ProgramNameFromTheSettings) {
    // A name with a separator is not a file of the folder: the default is used.
    CMainProgramStopper stopper(TestProgramFolder(), QStringLiteral("../bin/sh"));
    EXPECT_EQ(stopper.ExecutablePath(),
              QDir(TestProgramFolder()).absoluteFilePath(QStringLiteral("TQBMain")));
}

}  // namespace
