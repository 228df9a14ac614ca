/*
 * Writes a set of files as one step in two phases: every file's bytes first go into a QSaveFile
 * beside its target, then each target in turn has its old file renamed aside and its save file
 * committed over it. A Placed entry per target records where the old bytes wait, so PutBack can
 * undo the targets handled so far in reverse order. Old copies are deleted only after every commit
 * succeeded.
 */
#include "exchange/files_together.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace veranth::exchange {
namespace {

// Index whose placement step FailPlacingFileForTesting forces to fail; -1 fails none.
int failPlacingAt = -1;

// A file replaced by the write: its old bytes wait under another name until all are in place.
struct Placed {
    QString path;
    QString keptOld;  // empty when there was no file before
};

void PutBack(const std::vector<Placed>& placed) {
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        QFile::remove(it->path);
        if (!it->keptOld.isEmpty()) QFile::rename(it->keptOld, it->path);
    }
}

QString KeptName(const QString& path) {
    // The first free suffix wins: with "a.ui.old-0" taken, "a.ui.old-1" is used.
    for (int n = 0;; ++n) {
        const QString name = path + QStringLiteral(".old-%1").arg(n);
        if (!QFileInfo::exists(name)) return name;
    }
}

}  // namespace

void FailPlacingFileForTesting(int index) { failPlacingAt = index; }

bool WriteFilesTogether(const std::vector<FileContents>& files, QString* error) {
    std::vector<std::unique_ptr<QSaveFile>> written;
    for (const FileContents& f : files) {
        auto out = std::make_unique<QSaveFile>(f.path);
        // A directory at a target fails here, before any target is touched, and every save file
        // opened so far is cancelled.
        if (QFileInfo(f.path).isDir() || !out->open(QIODevice::WriteOnly) || out->write(f.bytes) != f.bytes.size()) {
            *error = QStringLiteral("%1 could not be written: %2").arg(f.path, out->errorString());
            for (auto& w : written) w->cancelWriting();
            if (out->isOpen()) out->cancelWriting();
            return false;
        }
        written.push_back(std::move(out));
    }

    std::vector<Placed> placed;
    for (size_t i = 0; i < files.size(); ++i) {
        const QString& path = files[i].path;
        Placed p{path, QString()};
        if (QFileInfo::exists(path)) {
            p.keptOld = KeptName(path);
            if (!QFile::rename(path, p.keptOld)) {
                *error = QStringLiteral("%1 could not be replaced.").arg(path);
                // Save files from this one on were never committed, so their temporaries are
                // discarded before the earlier targets are put back.
                for (size_t j = i; j < written.size(); ++j) written[j]->cancelWriting();
                PutBack(placed);
                return false;
            }
        }
        placed.push_back(p);
        const bool failHere = failPlacingAt == static_cast<int>(i);
        if (failHere) written[i]->cancelWriting();
        // A forced failure skips the commit after discarding the temporary, then takes the same
        // path as a real commit failure.
        if (failHere || !written[i]->commit()) {
            *error = QStringLiteral("%1 could not be written: %2").arg(path, failHere ? QStringLiteral("test failure") : written[i]->errorString());
            for (size_t j = i + 1; j < written.size(); ++j) written[j]->cancelWriting();
            PutBack(placed);
            return false;
        }
    }
    for (const Placed& p : placed)
        if (!p.keptOld.isEmpty()) QFile::remove(p.keptOld);
    return true;
}

}  // namespace veranth::exchange
