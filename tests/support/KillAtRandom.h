#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <thread>

// Work in a child process that is killed with SIGKILL at a random moment: the child reports
// every finished unit through a pipe; the parent waits for some of them, lets the child run a
// little further, then kills it somewhere inside a later unit.
namespace KillAtRandom {

// Tells the parent one more unit is finished; ends the child when the parent is gone.
inline void Report(int pipeOut) {
    const char done = 'x';
    if (write(pipeOut, &done, 1) != 1) _exit(3);
}

struct Round {
    int finished = 0;     // units the child reported before it was killed
    bool killed = false;  // the child died of the kill, not by itself
    int status = 0;       // as waitpid gave it
};

// Forks, runs work(pipeOut) in the child (which never returns to the caller), waits for
// `wanted` reports, spins up to maxSpin yields, kills the child and reaps it.
template <class Work>
Round Run(Work&& work, int wanted, unsigned spin) {
    Round r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return r;
    }
    if (child == 0) {
        close(fds[0]);
        work(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    char c;
    while (r.finished < wanted && read(fds[0], &c, 1) == 1) ++r.finished;
    for (; spin > 0; --spin) std::this_thread::yield();
    kill(child, SIGKILL);
    waitpid(child, &r.status, 0);
    close(fds[0]);
    r.killed = WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGKILL && r.finished == wanted;
    return r;
}

// The number of rounds: the short form's unless the variable names another (the long form
// run by hand).
inline int Rounds(const char* variable, int shortForm) {
    const char* v = std::getenv(variable);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : shortForm;
}

}  // namespace KillAtRandom
