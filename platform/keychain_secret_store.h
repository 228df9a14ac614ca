#pragma once

#include "platform/secret_store.h"

#include <chrono>

namespace QKeychain {
class Job;
}

namespace veranth::platform {

// The desktop's secret store (the Secret Service of GNOME and others, KDE's wallet), reached
// through QtKeychain. Never falls back to a file: when no service answers, nothing is kept. A store
// that failed to answer once is not asked again in the same run, so a machine without one (a bare
// server, a CI runner) waits at most once. The wait is long enough for the user to unlock a locked
// keyring when the desktop asks; a machine without a session bus answers at once.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Veranth"),
                                 std::chrono::milliseconds wait = std::chrono::seconds(90));

    std::optional<QString> Read(const QString& key) override;
    bool Write(const QString& key, const QString& secret) override;
    void Remove(const QString& key) override;

    // False once the store has failed to answer in this run.
    bool Answering() const { return answering_; }

private:
    struct Outcome {
        bool finished = false;
        int error = 0;
        QString text;
    };
    // Runs the job to its end, or until the wait runs out; user input waits meanwhile.
    Outcome Run(QKeychain::Job* job);

    QString service_;
    std::chrono::milliseconds wait_;
    bool answering_ = true;
};

}  // namespace veranth::platform
