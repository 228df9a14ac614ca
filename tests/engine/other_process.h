#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// The engine's child program (engine_child.cpp) run as a second process on the same files: another
// workstation reading them, a program making tables in them, a commit killed in its middle.
namespace veranth::engine::testing {

inline QString childProgram() { return QStringLiteral(VERANTH_TEST_BIN_DIR "/engine_child"); }

// Runs the child to its end; its exit code, and what it printed in `out`.
inline int runChild(const QStringList& arguments, QString* out = nullptr) {
    QProcess child;
    child.start(childProgram(), arguments);
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    if (out) *out = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

// A process holding a read transaction on the file (as a workstation in the middle of a report
// does) from the moment this returns, for `seconds` or until the object goes.
class ReaderProcess {
public:
    ReaderProcess(const QString& path, int seconds) {
        child_.start(childProgram(), {QStringLiteral("hold-read"), path, QString::number(seconds)});
        const bool holding = child_.waitForReadyRead(10000) && child_.readLine().trimmed() == "holding";
        EXPECT_TRUE(holding) << "the second process did not get its read lock";
    }
    ~ReaderProcess() {
        child_.kill();
        child_.waitForFinished();
    }
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

private:
    QProcess child_;
};

}  // namespace veranth::engine::testing
