#pragma once
// Runs a program to its end, as a terminal would: its own arguments and environment, with
// standard output and standard error kept apart.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

namespace tolvane::test {

struct ProgramRun {
    bool finished = false;  // it ended within the time allowed
    bool crashed = false;   // it ended by a signal (an abort, say)
    int status = -1;        // its exit status, when it ended by itself
    std::string out, err;
};

// An environment with no display of any kind and no chosen toolkit platform.
QProcessEnvironment EnvironmentWithoutDisplay();

// Runs it in workingDir, or where the tests run when that is empty.
ProgramRun RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                      const QString& workingDir = {}, int timeoutMs = 120000);

}  // namespace tolvane::test
