/*
 * Builds connect strings for an environment's user, and keeps the environment's connections joined
 * in one transaction. openConnection fills in DSN, UID and PWD where the string has none. It then
 * opens a driver connection with the environment's timeout, prompt and dry-run reporter, and
 * records it by weak pointer. beginTrans, commitTrans and rollbackTrans call beginLevel,
 * commitLevel or rollbackLevel on every connection still alive and open. A connection opened
 * during a transaction begins its level at once. close ends every open connection and forgets the
 * list.
 */
#include "engine/direct/environment.h"

#include "engine/connect_string.h"
#include "engine/direct/connection.h"
#include "engine/errors.h"

namespace veranth::engine::direct {

namespace {

QString withSegment(QString connect, const QString& key, const QString& value) {
    // Appends "key=value;", adding a separator first when the string has none at its end: "DSN=a"
    // with UID and u gives "DSN=a;UID=u;".
    if (!connect.isEmpty() && !connect.trimmed().endsWith(QLatin1Char(';'))) connect += QLatin1Char(';');
    return connect + key + QLatin1Char('=') + value + QLatin1Char(';');
}

bool hasKey(const QString& connect, const QString& key) {
    for (const QString& part : connect.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // Only the text before each segment's first '=' counts, trimmed and without regard to
        // case, so " uid = x" is a UID. eq > 0 skips segments that have no key.
        if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<Environment> Environment::create(const QString& name, const QString& userName, const QString& password) {
    std::shared_ptr<Environment> env(new Environment());
    env->name_ = name;
    env->userName_ = userName;
    env->password_ = password;
    return env;
}

Environment::~Environment() { close(); }

std::shared_ptr<Connection> Environment::openConnection(const QString& dsn, int promptMode, bool readOnly,
                                                        const QString& connectText) {
    QString connect = odbc::withoutOdbcPrefix(connectText);
    // A DRIVER keyword already says where to connect, so the dsn argument is left out then as
    // well.
    if (!dsn.trimmed().isEmpty() && !hasKey(connect, QStringLiteral("DSN")) && !hasKey(connect, QStringLiteral("DRIVER")))
        connect = withSegment(connect, QStringLiteral("DSN"), dsn.trimmed());
    if (!userName_.isEmpty() && !hasKey(connect, QStringLiteral("UID"))) connect = withSegment(connect, QStringLiteral("UID"), userName_);
    if (!password_.isEmpty() && !hasKey(connect, QStringLiteral("PWD"))) connect = withSegment(connect, QStringLiteral("PWD"), password_);

    odbc::ConnectOptions options;
    options.loginTimeout = loginTimeout_;
    options.readOnly = readOnly;
    // The prompt callback goes to the driver only when prompting was asked for.
    if (promptMode != prompt::kNoPrompt) options.prompt = prompt_;
    auto connection = std::make_shared<Connection>(odbc::DriverConnection::open(connect, options), dsn, dryRun_);
    // Joins the environment's open transaction, so this connection commits or rolls back with the
    // others.
    if (inTransaction_) connection->beginLevel();
    connections_.push_back(connection);
    return connection;
}

void Environment::setDryRun(DryRunReport report) {
    // Counted through connections(), so connections already closed or freed do not block a dry
    // run.
    if (!connections().empty())
        throw EngineError(err::kInvalidOperation, QStringLiteral("A dry run must be set before the environment opens a connection."));
    // A dry run that reports nowhere is still a dry run.
    dryRun_ = report ? std::move(report) : DryRunReport([](const QString&) {});
}

std::vector<std::shared_ptr<Connection>> Environment::connections() const {
    // Entries are weak, so users may free a Connection; expired or closed ones are skipped here
    // but stay in connections_ until close.
    std::vector<std::shared_ptr<Connection>> out;
    for (const auto& weak : connections_)
        if (auto c = weak.lock(); c && c->isOpen()) out.push_back(c);
    return out;
}

void Environment::beginTrans() {
    if (inTransaction_)
        throw EngineError(err::kInvalidOperation, QStringLiteral("A transaction is already open on this environment."));
    auto open = connections();
    for (auto& c : open) c->beginLevel();
    inTransaction_ = true;
}

void Environment::commitTrans() {
    if (!inTransaction_) throw EngineError(err::kNoTransaction);
    // Cleared before the loop, so the environment is out of the transaction even when a
    // connection's commit throws.
    inTransaction_ = false;
    // Every connection is ended even when one fails; the first failure is reported.
    std::optional<EngineError> first;
    for (auto& c : connections()) {
        try {
            c->commitLevel();
        } catch (const EngineError& e) {
            if (!first) first = e;
        }
    }
    if (first) throw *first;
}

void Environment::rollbackTrans() {
    if (!inTransaction_) throw EngineError(err::kNoTransaction);
    inTransaction_ = false;
    std::optional<EngineError> first;
    for (auto& c : connections()) {
        try {
            c->rollbackLevel();
        } catch (const EngineError& e) {
            if (!first) first = e;
        }
    }
    if (first) throw *first;
}

void Environment::close() {
    // Only connections still open are closed, and the list is emptied whatever their state.
    for (auto& c : connections()) c->close();
    connections_.clear();
    inTransaction_ = false;
}

}  // namespace veranth::engine::direct
