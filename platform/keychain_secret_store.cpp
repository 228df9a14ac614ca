/*
 * Turns QtKeychain's asynchronous jobs into blocking Read, Write and Remove calls. Run starts a
 * job and runs a local event loop until the job finishes or the wait runs out. A run that gets no
 * answer, or ends with an error other than a missing entry, sets answering_ to false. After that,
 * every call returns at once without starting a job.
 */
#include "platform/keychain_secret_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace veranth::platform {

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds wait)
    : service_(std::move(service)), wait_(wait) {}

KeychainSecretStore::Outcome KeychainSecretStore::Run(QKeychain::Job* job) {
    // The library's own fallback is a plain-text file: exactly what must never be written.
    job->setInsecureFallback(false);
    // With auto-delete on, the job frees itself after finishing, so Run deletes only the job it
    // never starts.
    job->setAutoDelete(true);
    // With no application object no event loop can run, so the store is marked as not answering
    // and an empty Outcome is returned.
    if (!QCoreApplication::instance()) {
        delete job;
        answering_ = false;
        return {};
    }
    // Shared with the job's handler, which may run after a wait that ran out has returned.
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    // If the wait runs out, Run returns and the loop is destroyed. The QPointer then reads null,
    // so a late handler does not touch the loop.
    QPointer<QEventLoop> waiting(&loop);
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome, waiting](QKeychain::Job* done) {
        outcome->finished = true;
        outcome->error = done->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) outcome->text = read->textData();
        if (waiting) waiting->quit();
    });
    // The timer belongs to the loop, so it goes away with the loop when Run returns.
    QTimer::singleShot(wait_, &loop, &QEventLoop::quit);
    job->start();
    // The job may finish during start; the loop runs only if it has not.
    if (!outcome->finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // EntryNotFound still counts as an answer: the store responded, and the key is simply absent.
    const bool answered = outcome->finished && (outcome->error == QKeychain::NoError || outcome->error == QKeychain::EntryNotFound);
    if (!answered) answering_ = false;
    return *outcome;
}

std::optional<QString> KeychainSecretStore::Read(const QString& key) {
    if (!answering_) return std::nullopt;
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    const Outcome outcome = Run(job);
    // A missing entry gives nullopt here but leaves the store answering.
    if (!outcome.finished || outcome.error != QKeychain::NoError) return std::nullopt;
    return outcome.text;
}

bool KeychainSecretStore::Write(const QString& key, const QString& secret) {
    if (!answering_) return false;
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(secret);
    const Outcome outcome = Run(job);
    return outcome.finished && outcome.error == QKeychain::NoError;
}

void KeychainSecretStore::Remove(const QString& key) {
    if (!answering_) return;
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    Run(job);
}

}  // namespace veranth::platform
