/*
 * Runs a child process to its end, with the given environment, and collects how it ended and its
 * two output streams. EnvironmentWithoutDisplay takes the current environment and removes the
 * display variables, the toolkit platform choice, WINEPREFIX and XDG_DATA_HOME.
 */
#include "RunProgram.h"

#include <QProcess>

namespace tolvane::test {

QProcessEnvironment EnvironmentWithoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WINEPREFIX", "XDG_DATA_HOME"})
        env.remove(QLatin1String(name));
    return env;
}

ProgramRun RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                      const QString& workingDir, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
    process.start(program, args);
    ProgramRun run;
    run.finished = process.waitForFinished(timeoutMs);
    // On a timeout the process is killed and waited for, so that its exit status and whatever
    // output it gave can still be read.
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    // Status stays -1 after a timeout or a crash.
    if (run.finished && !run.crashed) run.status = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

}  // namespace tolvane::test
