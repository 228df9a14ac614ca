#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace veranth::platform {

// Where the program keeps the passwords it remembers for the user (a protected file's, an ODBC
// logon's). Never a settings file: a password is either in the desktop's secret store or nowhere,
// and the user is asked for it again.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret kept under `key`; nullopt when none is kept or the store does not answer.
    virtual std::optional<QString> Read(const QString& key) = 0;
    // False when the secret could not be kept; it is then kept nowhere.
    virtual bool Write(const QString& key, const QString& secret) = 0;
    virtual void Remove(const QString& key) = 0;
};

// Keeps nothing: the store of a machine without a secret service, and of the command line.
class NoSecretStore final : public SecretStore {
public:
    std::optional<QString> Read(const QString&) override { return std::nullopt; }
    bool Write(const QString&, const QString&) override { return false; }
    void Remove(const QString&) override {}
};

// Keeps secrets in memory for the life of the object: what tests put in place of the desktop's.
class MemorySecretStore final : public SecretStore {
public:
    std::optional<QString> Read(const QString& key) override;
    bool Write(const QString& key, const QString& secret) override;
    void Remove(const QString& key) override { secrets_.remove(key); }

    const QHash<QString, QString>& Secrets() const { return secrets_; }

private:
    QHash<QString, QString> secrets_;
};

}  // namespace veranth::platform
