/*
 * Test helpers that set an environment variable for one scope, write files into a temporary folder
 * that deletes itself, and gather the bytes of every file below a folder.
 */
#include "tests/support/temp_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace veranth::testing {

ScopedEnv::ScopedEnv(const char* name, const QString& value) : name_(name) {
    // Only a variable that is set has its value kept, so the destructor restores that value and
    // unsets one that was never set.
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    qputenv(name, value.toUtf8());
}

ScopedEnv::~ScopedEnv() {
    if (old_) qputenv(name_.constData(), *old_);
    else qunsetenv(name_.constData());
}

TempDir::TempDir() { dir_.setAutoRemove(true); }

QString TempDir::Write(const QString& name, const QByteArray& bytes) const {
    const QString path = File(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A file that cannot be opened gets no bytes, yet its path is still returned.
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

QByteArray AllFileBytes(const QString& folder) {
    QByteArray all;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // Files that cannot be read add nothing; the bytes follow the iterator's order, so callers
        // only search them.
        if (file.open(QIODevice::ReadOnly)) all += file.readAll();
    }
    return all;
}

}  // namespace veranth::testing
