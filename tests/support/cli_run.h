#pragma once

#include "cli/cli_app.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace veranth::testing {

// What veranth-cli printed and returned, run in this process with its streams captured.
struct CliRun {
    int status = -1;
    QString out, err;
};

inline CliRun RunCliCaptured(const QStringList& args, const QString& input = QString()) {
    CliRun run;
    QString in = input;
    QTextStream out(&run.out), err(&run.err), inStream(&in);
    run.status = cli::RunCli(args, out, err, inStream);
    out.flush();
    err.flush();
    return run;
}

}  // namespace veranth::testing
