/*
 * Carries out the file work a run does outside its databases, in two ways: FileSystemOutput acts
 * on the disk, and DryRunOutput only prints and keeps a record. Both call the same Require* checks
 * and hand each one their own Exists, so a dry run refuses what a real run would refuse.
 * DryRunOutput keeps the sets made_ and gone_ of absolute paths. Made and MoveFile update these
 * sets, and Exists looks in them before it looks at the disk, so each later check sees the earlier
 * simulated steps. Text files hold Windows-1252 lines ended by CR LF; a DryRunTextFile collects
 * its lines and prints them when it is closed.
 */
#include "platform/run_output.h"

#include "platform/cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace veranth::platform {

namespace {

// cleanPath gives one key for every spelling of a path, so the dry-run sets match a file however
// the run names it: "/srv/r/../r/log.txt" becomes "/srv/r/log.txt".
QString Absolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }
// A relative path is first resolved against the current directory, so the folder checked is the
// one the file would really go into.
QString ParentOf(const QString& path) { return QFileInfo(Absolute(path)).absolutePath(); }

// The dry run counts these same bytes, so its byte total equals the size the file would have:
// "abc" gives 5 bytes.
QByteArray LineBytes(const QString& line) { return EncodeCp1252(line) + QByteArrayLiteral("\r\n"); }

[[noreturn]] void Fail(int number, const QString& description) { throw FileError(number, description); }

// The checks a real run meets before it touches anything, asked through `exists` so a dry run
// meets them as the real one would.
template <class Exists>
void RequireFolderOf(const QString& path, Exists&& exists) {
    // The folder is only tested, never created: a missing folder gives 76 before anything is
    // opened or written.
    if (!exists(ParentOf(path))) Fail(FileError::kPathNotFound, QStringLiteral("Path not found: '%1'.").arg(ParentOf(path)));
}
template <class Exists>
void RequireSource(const QString& from, Exists&& exists) {
    // The caller picks the test: the disk output asks for a regular file, the dry run asks its own
    // Exists.
    if (!exists(from)) Fail(FileError::kFileNotFound, QStringLiteral("File not found: '%1'.").arg(from));
}
template <class Exists>
void RequireFreeTarget(const QString& to, Exists&& exists) {
    // Only MoveFile calls this; CopyFile replaces the target instead.
    if (exists(to)) Fail(FileError::kFileAlreadyExists, QStringLiteral("File already exists: '%1'.").arg(to));
}

// On POSIX, std::rename puts the new name over an existing target in one step, so no reader ever
// sees the target half written.
void RenameOver(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        Fail(FileError::kPathFileAccess, QStringLiteral("'%1' could not be renamed to '%2'.").arg(from, to));
}

// A copy that replaces the target only once it is whole: a failure leaves the old target as it was.
void CopyWhole(const QString& from, const QString& to) {
    // The copy is built beside the target, so the rename stays within one file system:
    // "/out/a.pdf" is built as "/out/a.pdf.part".
    const QString partial = to + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a .part file left by an earlier failure has to go first.
    QFile::remove(partial);
    if (!QFile::copy(from, partial)) {
        // A half-written copy is dropped, so no .part file stays next to the target.
        QFile::remove(partial);
        Fail(FileError::kPathFileAccess, QStringLiteral("'%1' could not be copied to '%2'.").arg(from, to));
    }
    // When the rename fails, the whole copy is removed and the FileError is thrown on; the old
    // target is not touched.
    try {
        RenameOver(partial, to);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
}

class DiskTextFile : public RunTextFile {
public:
    DiskTextFile(const QString& path, RunOutput::Mode mode) : file_(path) {
        // Both modes create a missing file. Replace empties an existing file; Append writes after
        // its contents.
        const QIODevice::OpenMode how = mode == RunOutput::Append ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate);
        if (!file_.open(how))
            Fail(FileError::kPathFileAccess, QStringLiteral("'%1' could not be opened for writing: %2.").arg(path, file_.errorString()));
    }
    // A destructor must not throw, so a FileError from Close stops here.
    ~DiskTextFile() override {
        try {
            Close();
        } catch (const FileError&) {
            // Closing flushes nothing: every line was flushed as it was written.
        }
    }
    void WriteLine(const QString& line) override {
        // After Close the QFile is no longer open, so a late write fails with 75 and never reopens
        // the file.
        if (!file_.isOpen()) Fail(FileError::kPathFileAccess, QStringLiteral("'%1' is already closed.").arg(file_.fileName()));
        const QByteArray bytes = LineBytes(line);
        // A short write or a failed flush counts as a failure. The flush after each line is what
        // leaves a stopped run's log complete up to its last line.
        if (file_.write(bytes) != bytes.size() || !file_.flush())
            Fail(FileError::kPathFileAccess, QStringLiteral("Could not write '%1': %2.").arg(file_.fileName(), file_.errorString()));
    }
    // QFile::close does nothing on a file that is already closed, so a second Close is harmless.
    void Close() override { file_.close(); }

private:
    QFile file_;
};

}  // namespace

// description_ is declared before what_, so what_ is built from the moved-in text, and what()
// gives the same words as Description().
FileError::FileError(int number, QString description)
    : number_(number), description_(std::move(description)), what_(description_.toStdString()) {}

// ---- On the disk ------------------------------------------------------------------------------

bool FileSystemOutput::Exists(const QString& path) const { return QFileInfo::exists(path); }

std::unique_ptr<RunTextFile> FileSystemOutput::OpenText(const QString& path, Mode mode) {
    RequireFolderOf(path, [this](const QString& p) { return Exists(p); });
    return std::make_unique<DiskTextFile>(path, mode);
}

void FileSystemOutput::MakeFolder(const QString& path) {
    RequireFolderOf(path, [this](const QString& p) { return Exists(p); });
    // mkdir makes one level only. Something already at the path counts as a failure (75), not as
    // success.
    if (Exists(path) || !QDir().mkdir(path)) Fail(FileError::kPathFileAccess, QStringLiteral("The folder '%1' could not be created.").arg(path));
}

void FileSystemOutput::CopyFile(const QString& from, const QString& to) {
    // No free-target check here: CopyWhole replaces an existing target only once the copy is
    // complete.
    RequireSource(from, [](const QString& p) { return QFileInfo(p).isFile(); });
    RequireFolderOf(to, [this](const QString& p) { return Exists(p); });
    CopyWhole(from, to);
}

void FileSystemOutput::MoveFile(const QString& from, const QString& to) {
    RequireSource(from, [](const QString& p) { return QFileInfo(p).isFile(); });
    // The checks run in this order, so a missing source reports 53 even when the target is also
    // taken.
    RequireFreeTarget(to, [this](const QString& p) { return Exists(p); });
    RequireFolderOf(to, [this](const QString& p) { return Exists(p); });
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return;
    // Only EXDEV (a target on another file system) falls back to copying. Every other rename error
    // fails at once.
    if (errno != EXDEV) Fail(FileError::kPathFileAccess, QStringLiteral("'%1' could not be moved to '%2'.").arg(from, to));
    // Another file system: the original goes only once the copy is whole.
    CopyWhole(from, to);
    // When the removal fails, the file exists in both places, and the 75 error names both paths.
    if (!QFile::remove(from))
        Fail(FileError::kPathFileAccess, QStringLiteral("'%1' was copied to '%2' but could not be removed.").arg(from, to));
}

// ---- In a dry run -----------------------------------------------------------------------------

class DryRunTextFile : public RunTextFile {
public:
    // The file holds a reference to the output, so it must not outlive the DryRunOutput that made
    // it.
    DryRunTextFile(DryRunOutput& output, QString path, bool appending) : output_(output), path_(std::move(path)), appending_(appending) {}
    // Closing in the destructor prints a file even when the run never closed it.
    ~DryRunTextFile() override { Close(); }
    void WriteLine(const QString& line) override {
        if (closed_) Fail(FileError::kPathFileAccess, QStringLiteral("'%1' is already closed.").arg(path_));
        // bytes_ adds up the encoded size: the lines "ab" and "c" give 4 + 3 = 7 bytes.
        bytes_ += LineBytes(line).size();
        lines_ << line;
    }
    void Close() override {
        // A file that the run closes and that is later destroyed is printed once.
        if (closed_) return;
        closed_ = true;
        output_.Show(appending_ ? QStringLiteral("(dry run: would append %1 bytes to %2)").arg(bytes_).arg(path_)
                                : QStringLiteral("(dry run: would write %1, %2 bytes)").arg(path_).arg(bytes_));
        for (const QString& line : lines_) output_.Show(QStringLiteral("  | ") + line);
        // This repeats the Made from OpenText, so the path counts as present even if a move marked
        // it gone in the meantime.
        output_.Made(path_);
    }

private:
    DryRunOutput& output_;
    QString path_;
    bool appending_;
    bool closed_ = false;
    qint64 bytes_ = 0;
    QStringList lines_;
};

DryRunOutput::DryRunOutput(std::function<void(const QString&)> print) : print_(std::move(print)) {}

// shown_ is set even without a print_ function, so AnythingShown reports what would have been
// printed.
void DryRunOutput::Show(const QString& line) {
    shown_ = true;
    if (print_) print_(line);
}

void DryRunOutput::Note(const QString& line) { Show(line); }

// A path is never in both sets: a path made again stops being gone.
void DryRunOutput::Made(const QString& path) {
    made_.insert(Absolute(path));
    gone_.remove(Absolute(path));
}

// The run's own record comes before the disk. After a move from /a to /b, Exists("/a") is false
// even though /a is still on the disk, and Exists("/b") is true.
bool DryRunOutput::Exists(const QString& path) const {
    const QString absolute = Absolute(path);
    if (made_.contains(absolute)) return true;
    if (gone_.contains(absolute)) return false;
    return QFileInfo::exists(absolute);
}

std::unique_ptr<RunTextFile> DryRunOutput::OpenText(const QString& path, Mode mode) {
    RequireFolderOf(path, [this](const QString& p) { return Exists(p); });
    // Opening creates the file, so a second run of the numbering in the same dry run moves on.
    const bool appending = mode == Append && Exists(path);
    Made(path);
    return std::make_unique<DryRunTextFile>(*this, path, appending);
}

void DryRunOutput::MakeFolder(const QString& path) {
    RequireFolderOf(path, [this](const QString& p) { return Exists(p); });
    // As on the disk, a path that is already present, real or made in this dry run, fails with 75.
    if (Exists(path)) Fail(FileError::kPathFileAccess, QStringLiteral("The folder '%1' could not be created.").arg(path));
    Show(QStringLiteral("(dry run: would create the folder %1)").arg(path));
    Made(path);
}

void DryRunOutput::CopyFile(const QString& from, const QString& to) {
    // Exists counts what this dry run has written or copied, so such a file can be the source of a
    // later copy.
    RequireSource(from, [this](const QString& p) { return Exists(p); });
    RequireFolderOf(to, [this](const QString& p) { return Exists(p); });
    Show(QStringLiteral("(dry run: would copy %1 to %2)").arg(from, to));
    Made(to);
}

void DryRunOutput::MoveFile(const QString& from, const QString& to) {
    RequireSource(from, [this](const QString& p) { return Exists(p); });
    RequireFreeTarget(to, [this](const QString& p) { return Exists(p); });
    RequireFolderOf(to, [this](const QString& p) { return Exists(p); });
    Show(QStringLiteral("(dry run: would move %1 to %2)").arg(from, to));
    Made(to);
    // from leaves made_ and joins gone_, so a file this run created and then moved counts as
    // absent.
    made_.remove(Absolute(from));
    gone_.insert(Absolute(from));
}

}  // namespace veranth::platform
