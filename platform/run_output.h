#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <string>

// What a run writes outside its databases: report and log files, folders, copied and moved
// documents. A utility writes these only through its session's RunOutput (db::Session::Output()),
// never straight to the file system, so that a dry run prints what it would write and leaves
// every file and folder as it was.
//
//   platform::RunOutput& output = session.Output();
//   QString report = ...;                          // "the first number for which no file exists":
//   while (output.Exists(report)) ...              //   ask output.Exists, not the file system
//   auto file = output.OpenText(report, platform::RunOutput::Append);
//   file->WriteLine(QStringLiteral("..."));        // Windows-1252, ended by CR LF
//   file->Close();                                 // also done by the destructor
//   output.MakeFolder(clientFolder);
//   output.CopyFile(source, target);               // replaces a file at the target
//   output.MoveFile(source, target);               // refused when the target exists
//
// In a dry run nothing of this touches the disk; it prints instead, one line each:
//   (dry run: would write PATH, N bytes)            then the file's lines, each after "  | "
//   (dry run: would append N bytes to PATH)         then the lines
//   (dry run: would create the folder PATH)
//   (dry run: would copy FROM to TO)
//   (dry run: would move FROM to TO)
// and Exists() answers as if it had all been done, so a run takes the same turns as a real one
// (the next free report number, a folder made once per client, a target that is already taken).
//
// DryRun() and Note() are for what the run reaches beyond files: the direct connection layer
// obeys a dry run (its commits become a rollback at the end) and tells through Note() what a
// real run would have committed on the server.
//
// Failures raise FileError with the language's number for a file error and a text naming the file.
namespace veranth::platform {

class FileError : public std::exception {
public:
    static constexpr int kFileNotFound = 53;
    static constexpr int kFileAlreadyExists = 58;
    static constexpr int kPathFileAccess = 75;
    static constexpr int kPathNotFound = 76;

    FileError(int number, QString description);
    int Number() const { return number_; }
    const QString& Description() const { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    int number_;
    QString description_;
    std::string what_;
};

// A text file a run writes, line by line.
class RunTextFile {
public:
    virtual ~RunTextFile() = default;
    // The line in Windows-1252 (a character it cannot hold becomes '?') followed by CR LF.
    virtual void WriteLine(const QString& line) = 0;
    // Ends the file; later writes are refused. Closing twice is harmless.
    virtual void Close() = 0;
};

class RunOutput {
public:
    enum Mode {
        Replace,  // created, or emptied when it exists
        Append,   // created when missing, else written after what it holds
    };

    virtual ~RunOutput() = default;

    virtual bool DryRun() const = 0;
    // A line for whoever watches a dry run; a real run drops it.
    virtual void Note(const QString& line) = 0;

    // Whether a file or folder is at the path, counting what this run has written, made, copied
    // and moved so far.
    virtual bool Exists(const QString& path) const = 0;
    // 76 when the folder is missing, 75 when the file cannot be opened.
    virtual std::unique_ptr<RunTextFile> OpenText(const QString& path, Mode mode) = 0;
    // One folder, whose parent must exist (76 otherwise; 75 when something is already there).
    virtual void MakeFolder(const QString& path) = 0;
    // 53 when the source is missing. A file at the target is replaced only once the copy is whole.
    virtual void CopyFile(const QString& from, const QString& to) = 0;
    // 53 when the source is missing, 58 when the target exists.
    virtual void MoveFile(const QString& from, const QString& to) = 0;
};

// Writes to the disk. Every line reaches the file as it is written, so the log of a run that
// is stopped shows how far it came.
class FileSystemOutput : public RunOutput {
public:
    bool DryRun() const override { return false; }
    void Note(const QString&) override {}
    bool Exists(const QString& path) const override;
    std::unique_ptr<RunTextFile> OpenText(const QString& path, Mode mode) override;
    void MakeFolder(const QString& path) override;
    void CopyFile(const QString& from, const QString& to) override;
    void MoveFile(const QString& from, const QString& to) override;
};

// Touches nothing; prints what it would do through `print`, one line at a time.
class DryRunOutput : public RunOutput {
public:
    explicit DryRunOutput(std::function<void(const QString& line)> print);

    bool DryRun() const override { return true; }
    void Note(const QString& line) override;
    bool Exists(const QString& path) const override;
    std::unique_ptr<RunTextFile> OpenText(const QString& path, Mode mode) override;
    void MakeFolder(const QString& path) override;
    void CopyFile(const QString& from, const QString& to) override;
    void MoveFile(const QString& from, const QString& to) override;

    // Whether it printed anything: a dry run that would change something somewhere.
    bool AnythingShown() const { return shown_; }

private:
    friend class DryRunTextFile;
    void Show(const QString& line);
    void Made(const QString& path);

    std::function<void(const QString&)> print_;
    QSet<QString> made_, gone_;  // absolute paths, as the run would have left them
    bool shown_ = false;
};

}  // namespace veranth::platform
