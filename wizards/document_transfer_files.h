#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

// Every file operation of the document transfer goes through one small interface, so a test can
// make any single one fail and a dry run can do none of them. Paths are local paths. Failures
// raise engine::EngineError with the numbers the program reports file errors under (53 file not
// found, 58 file already exists, 61 disk full, 70 permission denied, 75 path/file access error,
// 76 path not found) and a description in words.
namespace veranth::platform {
class RunOutput;
}

namespace veranth::wizards {

namespace file_error {
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIo = 57;
inline constexpr int kFileExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
// A link the file system cannot make (another device, no hard links): the caller copies instead.
inline constexpr int kCannotLinkHere = 74;
}  // namespace file_error

class TransferFiles {
public:
    virtual ~TransferFiles() = default;

    virtual bool FolderExists(const QString& path) = 0;
    virtual bool FileExists(const QString& path) = 0;
    // One file reached by both paths: the same path once cleaned, or the same file behind two
    // names (a link, a second mount, a name spelt in another case on a share that ignores case).
    virtual bool SameFile(const QString& a, const QString& b) = 0;
    // Two files holding the same bytes.
    virtual bool SameContent(const QString& a, const QString& b) = 0;

    // Creates one folder; its parent must exist.
    virtual void MakeFolder(const QString& path) = 0;
    // Copies a file to a path that must not exist, keeping its modification time. The copy
    // appears whole under its name or not at all; `durable` waits until it is on the disk.
    virtual void Copy(const QString& from, const QString& to, bool durable) = 0;
    // A second name for the same file, on the same file system; never replaces a file.
    virtual void Link(const QString& from, const QString& to) = 0;
    virtual void Remove(const QString& path) = 0;
    // Creates a small file at a path that must not exist.
    virtual void CreateFile(const QString& path, const QByteArray& bytes) = 0;

    // The log: created new (never replacing a file), lines appended as they are final, each
    // written through to the disk so a stop in the middle keeps what was done so far.
    virtual void CreateLog(const QString& path, const QByteArray& start) = 0;
    virtual void AppendLog(const QByteArray& bytes) = 0;
    virtual void CloseLog() = 0;
};

// The real file system.
std::unique_ptr<TransferFiles> MakeDiskFiles();

// The files of a run that goes to `output`: the real file system, or in a dry run (the command
// line's --dry-run) the file system read and every change printed through `output` instead, the
// log's lines included; what it would have made counts as made from then on.
std::unique_ptr<TransferFiles> MakeTransferFiles(platform::RunOutput& output);

}  // namespace veranth::wizards
