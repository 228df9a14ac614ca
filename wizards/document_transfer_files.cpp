/*
 * Carries out a transfer's file work in two ways: DiskFiles changes the disk through POSIX calls,
 * and DryRunFiles reads the disk but sends every change to the run's dry output. RaiseErrno turns
 * system errors into engine errors with a file_error number and matching words. Copy writes to a
 * hidden temporary beside the target, can sync it, and then gives it the target's name without
 * replacing an existing file. The log is one open file per object: CreateLog opens it, AppendLog
 * adds to it, and CloseLog ends it. Appends made before CreateLog or after CloseLog do nothing.
 * MakeTransferFiles picks the dry-run kind when the output is in dry-run mode.
 */
#include "wizards/document_transfer_files.h"

#include "engine/errors.h"
#include "platform/run_output.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace veranth::wizards {
namespace {

// Paths go to system calls in the encoding Qt uses for file names.
QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Errors that are not listed keep the general kPathFileAccess number. The description adds the
// system's own text in parentheses, so ENOSPC gives "Disk full (" followed by strerror's text and
// ")". aboutFolder only decides between path-not-found and file-not-found for ENOENT and ENOTDIR.
[[noreturn]] void RaiseErrno(int error, bool aboutFolder = false) {
    int number = file_error::kPathFileAccess;
    QString words = QStringLiteral("Path/File access error");
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            number = aboutFolder ? file_error::kPathNotFound : file_error::kFileNotFound;
            words = aboutFolder ? QStringLiteral("Path not found") : QStringLiteral("File not found");
            break;
        case EEXIST:
            number = file_error::kFileExists;
            words = QStringLiteral("File already exists");
            break;
        case EACCES:
        case EPERM:
        case EROFS:
            number = file_error::kPermissionDenied;
            words = QStringLiteral("Permission denied");
            break;
        case ENOSPC:
        case EDQUOT:
            number = file_error::kDiskFull;
            words = QStringLiteral("Disk full");
            break;
        case EIO:
            number = file_error::kDeviceIo;
            words = QStringLiteral("Device I/O error");
            break;
        default:
            break;
    }
    throw engine::EngineError::withDescription(number, words + QStringLiteral(" (") + QString::fromLocal8Bit(strerror(error)) +
                                                           QLatin1Char(')'));
}

// Owns a single descriptor and closes it when destroyed. It cannot be copied, so no descriptor is
// closed twice.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // A close that reports: a write-back error of a network share shows only here.
    void CloseChecked() {
        // The member is cleared before closing, so a throw below leaves the destructor nothing to
        // close a second time.
        const int fd = fd_;
        fd_ = -1;
        if (fd >= 0 && ::close(fd) != 0) RaiseErrno(errno);
    }

private:
    int fd_;
};

// A write may accept fewer bytes than asked, so the loop goes on from where it stopped. An
// interrupted call is retried.
void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Copies 64 KiB at a time until read reports the end with 0.
void CopyBytes(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0) return;
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(errno);
        }
        WriteAll(to, buffer, static_cast<size_t>(n));
    }
}

// Syncing the folder makes a new name in it durable. A failure to open or sync the folder is
// ignored.
void SyncFolder(const QString& folder) {
    Descriptor fd(::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

// Gives a finished temporary file its name without ever replacing a file of that name.
void PlaceWithoutReplacing(const QByteArray& temp, const QByteArray& target) {
    // RENAME_NOREPLACE makes the rename fail with EEXIST when the target name is taken.
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return;
    // These errors mean the kernel or file system lacks the exclusive rename. Any other error is
    // reported as it stands.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) RaiseErrno(errno);
    // File systems without the exclusive rename: a second name, then the temporary one goes.
    if (::link(temp.constData(), target.constData()) == 0) {
        ::unlink(temp.constData());
        return;
    }
    // If the second name fails because it exists, the target is taken and the temporary stays for
    // the caller to remove.
    if (errno == EEXIST) RaiseErrno(errno);
    struct stat st {};
    // As a last resort, the target is checked for existence and then a plain rename is done.
    if (::stat(target.constData(), &st) == 0) RaiseErrno(EEXIST);
    if (::rename(temp.constData(), target.constData()) != 0) RaiseErrno(errno);
}

class DiskFiles : public TransferFiles {
public:
    // stat follows symbolic links, so a link to a folder counts as a folder.
    bool FolderExists(const QString& path) override {
        struct stat st {};
        return ::stat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // Anything that is not a folder counts as a file here.
    bool FileExists(const QString& path) override {
        struct stat st {};
        return ::stat(Native(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
    }
    bool SameFile(const QString& a, const QString& b) override {
        // The same text after cleanPath settles the question without touching the disk. Otherwise
        // the device and inode numbers of both paths must match.
        if (QDir::cleanPath(a) == QDir::cleanPath(b)) return true;
        struct stat sa {}, sb {};
        // Usually the second is a target not made yet: one look settles it.
        return ::stat(Native(b).constData(), &sb) == 0 && ::stat(Native(a).constData(), &sa) == 0 && sa.st_dev == sb.st_dev &&
               sa.st_ino == sb.st_ino;
    }
    // A file that cannot be opened, or a difference in size, gives false before any bytes are
    // read.
    bool SameContent(const QString& a, const QString& b) override {
        Descriptor fa(::open(Native(a).constData(), O_RDONLY | O_CLOEXEC)), fb(::open(Native(b).constData(), O_RDONLY | O_CLOEXEC));
        if (fa.get() < 0 || fb.get() < 0) return false;
        struct stat sa {}, sb {};
        if (::fstat(fa.get(), &sa) != 0 || ::fstat(fb.get(), &sb) != 0 || sa.st_size != sb.st_size) return false;
        std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
        for (;;) {
            const ssize_t n = ReadFull(fa.get(), bufferA.data(), bufferA.size());
            const ssize_t m = ReadFull(fb.get(), bufferB.data(), bufferB.size());
            // A negative count is a read error. Counts that differ mean one file ended early.
            if (n != m || n < 0) return false;
            if (n == 0) return true;
            if (memcmp(bufferA.data(), bufferB.data(), static_cast<size_t>(n)) != 0) return false;
        }
    }

    // Makes one level only; a missing parent raises "Path not found". The umask trims mode 0777.
    void MakeFolder(const QString& path) override {
        if (::mkdir(Native(path).constData(), 0777) != 0) RaiseErrno(errno, true);
    }

    void Copy(const QString& from, const QString& to, bool durable) override {
        Descriptor source(::open(Native(from).constData(), O_RDONLY | O_CLOEXEC));
        if (source.get() < 0) RaiseErrno(errno);
        struct stat st {};
        if (::fstat(source.get(), &st) != 0) RaiseErrno(errno);
        const QFileInfo target(to);
        // The bytes go to a hidden name beside the target first, so a stop halfway leaves no
        // half file under the document's name.
        QByteArray temp;
        int fd = -1;
        // A target "/d/a.pdf" is tried as "/d/.~a.pdf.0.part", then ".1.part", and so on. Once n
        // reaches 100, EEXIST is raised. ENOENT is reported as a missing folder.
        for (int n = 0; fd < 0; ++n) {
            temp = Native(target.path() + QStringLiteral("/.~") + target.fileName() + QStringLiteral(".%1.part").arg(n));
            // The copy gets the source's permission bits.
            fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
            if (fd < 0 && (errno != EEXIST || n >= 100)) RaiseErrno(errno, errno == ENOENT);
        }
        Descriptor out(fd);
        try {
            CopyBytes(source.get(), out.get());
            // Keeps the source's access and modification times; a failure here is ignored.
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            ::futimens(out.get(), times);
            if (durable && ::fsync(out.get()) != 0) RaiseErrno(errno);
            // Closing with a check before naming means a late write-back error stops the copy
            // before the document's name appears.
            out.CloseChecked();
            PlaceWithoutReplacing(temp, Native(to));
        } catch (...) {
            out.Close();
            ::unlink(temp.constData());
            throw;
        }
        // Syncs the folder after the name is placed, so the new entry survives a crash.
        if (durable) SyncFolder(target.path());
    }

    // Makes a hard link. Errors meaning links cannot be made here (another device, not supported,
    // too many links) get their own kCannotLinkHere number.
    void Link(const QString& from, const QString& to) override {
        if (::link(Native(from).constData(), Native(to).constData()) == 0) return;
        const int error = errno;
        if (error == EXDEV || error == EPERM || error == ENOTSUP || error == EMLINK || error == ENOSYS)
            throw engine::EngineError::withDescription(file_error::kCannotLinkHere, QStringLiteral("The file cannot be linked there"));
        RaiseErrno(error);
    }

    // Removes one name only; a missing file raises "File not found".
    void Remove(const QString& path) override {
        if (::unlink(Native(path).constData()) != 0) RaiseErrno(errno);
    }

    // O_EXCL makes this fail with "File already exists" instead of overwriting.
    void CreateFile(const QString& path, const QByteArray& bytes) override {
        Descriptor fd(::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.get() < 0) RaiseErrno(errno);
        WriteAll(fd.get(), bytes.constData(), static_cast<size_t>(bytes.size()));
        fd.CloseChecked();
    }

    // The log is opened with O_EXCL, so an existing log is never overwritten. If opening fails,
    // log_ is reset so later appends do nothing.
    void CreateLog(const QString& path, const QByteArray& start) override {
        log_ = std::make_unique<Descriptor>(::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666));
        if (log_->get() < 0) {
            const int error = errno;
            log_.reset();
            RaiseErrno(error, error == ENOENT);
        }
        AppendLog(start);
    }
    // Each append is followed by a data sync, so every outcome written is on disk. The sync's
    // result is ignored.
    void AppendLog(const QByteArray& bytes) override {
        if (!log_) return;
        WriteAll(log_->get(), bytes.constData(), static_cast<size_t>(bytes.size()));
        ::fdatasync(log_->get());
    }
    // The log is moved out first, so even if the close throws, no log stays open.
    void CloseLog() override {
        if (!log_) return;
        auto log = std::move(log_);
        log->CloseChecked();
    }

private:
    // Fills the whole buffer unless the end comes first, so chunks of the two files line up.
    // Returns -1 on a read error.
    static ssize_t ReadFull(int fd, char* buffer, size_t size) {
        size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd, buffer + got, size - got);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            got += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(got);
    }

    std::unique_ptr<Descriptor> log_;
};

// A dry run: the file system is read, and every change goes to the run's dry output, which
// prints it and from then on answers as if it had been made.
class DryRunFiles : public TransferFiles {
public:
    explicit DryRunFiles(platform::RunOutput& output) : output_(output) {}

    // A folder made only in the dry run counts, because the disk holds no file by that name.
    bool FolderExists(const QString& path) override { return output_.Exists(path) && !disk_.FileExists(path); }
    bool FileExists(const QString& path) override { return output_.Exists(path) && !disk_.FolderExists(path); }
    // Comparisons look only at the real disk.
    bool SameFile(const QString& a, const QString& b) override { return disk_.SameFile(a, b); }
    bool SameContent(const QString& a, const QString& b) override { return disk_.SameContent(a, b); }
    void MakeFolder(const QString& path) override { output_.MakeFolder(path); }
    void Copy(const QString& from, const QString& to, bool) override { output_.CopyFile(from, to); }
    // A link appears in the dry output as a copy.
    void Link(const QString& from, const QString& to) override { output_.CopyFile(from, to); }
    void Remove(const QString& path) override { output_.Note(QStringLiteral("(dry run: would remove %1)").arg(path)); }
    // The file is written as text lines, replacing any earlier dry output of that path.
    void CreateFile(const QString& path, const QByteArray& bytes) override {
        auto file = output_.OpenText(path, platform::RunOutput::Replace);
        WriteLines(*file, bytes);
        file->Close();
    }

    void CreateLog(const QString& path, const QByteArray& start) override {
        log_ = output_.OpenText(path, platform::RunOutput::Replace);
        AppendLog(start);
    }
    void AppendLog(const QByteArray& bytes) override {
        if (log_) WriteLines(*log_, bytes);
    }
    void CloseLog() override {
        if (log_) log_->Close();
        log_.reset();
    }

private:
    // The bytes as the lines they hold (UTF-8, CR LF, a byte-order mark at the start of a file).
    static void WriteLines(platform::RunTextFile& file, const QByteArray& bytes) {
        QString text = QString::fromUtf8(bytes);
        // Bytes "\xEF\xBB\xBFa\r\nb\r\n" become "a\r\nb" and are written as the lines "a" and "b".
        // Bytes "\r\n" become empty text but still write one empty line.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
        if (text.isEmpty() && bytes.isEmpty()) return;
        for (const QString& line : text.split(QStringLiteral("\r\n"))) file.WriteLine(line);
    }

    // The real disk is used only for reads.
    DiskFiles disk_;
    platform::RunOutput& output_;
    std::unique_ptr<platform::RunTextFile> log_;
};

}  // namespace

std::unique_ptr<TransferFiles> MakeDiskFiles() { return std::make_unique<DiskFiles>(); }

// DryRun decides the kind, so callers need not check the mode themselves.
std::unique_ptr<TransferFiles> MakeTransferFiles(platform::RunOutput& output) {
    if (output.DryRun()) return std::make_unique<DryRunFiles>(output);
    return std::make_unique<DiskFiles>();
}

}  // namespace veranth::wizards
