#pragma once

#include "engine/errors.h"
#include "platform/path_map.h"
#include "tests/repairs/repair_fixture.h"
#include "wizards/document_transfer.h"
#include "wizards/document_transfer_files.h"

#include <QHash>

#include <functional>
#include <memory>

namespace veranth::testing {

// The real file system with a way to make any single operation fail: the n-th call of one kind
// ("copy", "link", "remove", "mkdir", "create", "log", "append") raises `error`, or runs `action`
// instead when one is set (a test kills the process there).
class FaultyFiles : public wizards::TransferFiles {
public:
    QString failKind;
    int failAt = 0;
    int error = wizards::file_error::kPermissionDenied;
    std::function<void()> action;
    QHash<QString, int> calls;

    bool FolderExists(const QString& path) override { return disk_->FolderExists(path); }
    bool FileExists(const QString& path) override { return disk_->FileExists(path); }
    bool SameFile(const QString& a, const QString& b) override { return disk_->SameFile(a, b); }
    bool SameContent(const QString& a, const QString& b) override { return disk_->SameContent(a, b); }
    void MakeFolder(const QString& path) override {
        Call("mkdir");
        disk_->MakeFolder(path);
    }
    void Copy(const QString& from, const QString& to, bool durable) override {
        Call("copy");
        disk_->Copy(from, to, durable);
    }
    void Link(const QString& from, const QString& to) override {
        Call("link");
        disk_->Link(from, to);
    }
    void Remove(const QString& path) override {
        Call("remove");
        disk_->Remove(path);
    }
    void CreateFile(const QString& path, const QByteArray& bytes) override {
        Call("create");
        disk_->CreateFile(path, bytes);
    }
    void CreateLog(const QString& path, const QByteArray& start) override {
        Call("log");
        disk_->CreateLog(path, start);
    }
    void AppendLog(const QByteArray& bytes) override {
        Call("append");
        disk_->AppendLog(bytes);
    }
    void CloseLog() override { disk_->CloseLog(); }

    void FailAt(const char* kind, int n, int number = wizards::file_error::kPermissionDenied) {
        failKind = QString::fromLatin1(kind);
        failAt = n;
        error = number;
    }

private:
    void Call(const char* kind) {
        const int n = ++calls[QString::fromLatin1(kind)];
        if (failKind != QLatin1String(kind) || n != failAt) return;
        if (action) return action();
        throw engine::EngineError::withDescription(error, QStringLiteral("Injected failure"));
    }

    std::unique_ptr<wizards::TransferFiles> disk_ = wizards::MakeDiskFiles();
};

// A Corvane main file and a share: the Windows prefix \\fs\docs is mapped to a private folder,
// in which tests put the documents the rows name and choose their destination.
struct TransferFixture : RepairFixture {
    TempDir share;
    platform::PathMap map{{{QStringLiteral("\\\\fs\\docs"), share.Path()}}};
    FaultyFiles files;

    // "\\fs\docs\" + the relative path with '\'.
    static QString Win(const QString& relative);
    QString Local(const QString& relative) const { return share.Path() + QLatin1Char('/') + relative; }
    // A file of the share with these bytes (its folders made).
    void PutFile(const QString& relative, const QByteArray& bytes);
    QByteArray Bytes(const QString& relative) const;
    bool Exists(const QString& relative) const;

    void Client(int ref, const QString& surname, const QString& initials = QStringLiteral("J"));
    void Policy(int ref, int client, const QString& number, const QString& managerShortName = QString());
    void Group(int ref, const QString& name, int client);
    // An attachment: its diary entry for the client (and plan, when not 0), its folder and name.
    void Attachment(int imageRef, int client, int policy, const QString& folder, const QString& name);
    // A document: its Images row marked "qorDMS" and its DocumanBatch row with the full path.
    void Document(int imageRef, int client, int policy, int batchRef, const QString& path);

    wizards::TransferOptions Options(const QString& destination) const;
    wizards::TransferResult Run(const wizards::TransferOptions& options, const wizards::TransferMonitor& monitor = {});
    // The log's lines, the byte-order mark checked and the CR LF endings taken off.
    QStringList LogLines(const wizards::TransferResult& result) const;
    // Only the record lines (17 on, before the closing lines).
    QStringList RecordLines(const wizards::TransferResult& result) const;

    // Images.Path + DocumentName, or DocumanBatch.Path, of a record.
    QString ImageLink(int imageRef);
    QString BatchPath(int batchRef);
};

}  // namespace veranth::testing
