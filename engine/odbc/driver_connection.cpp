/*
 * Opens and drives one ODBC connection handle and the statement handles made on it.
 * DriverConnection::open strips an "ODBC" prefix and may ask the caller for a connect string. It
 * then connects without driver dialogs, retrying through odbc.ini entries when the driver manager
 * reports the DSN unknown, and reads the server's name, database, identifier quote and transaction
 * capability. begin, commit and rollback switch autocommit off and back on around a transaction,
 * and fail turns a failed call into an EngineError, marking the connection lost when the
 * diagnostics or the driver say it is dead. The connection tracks its statements weakly, so close
 * can free every live one before disconnecting.
 */
#include "engine/odbc/driver_connection.h"

#include "engine/connect_string.h"
#include "engine/errors.h"
#include "engine/odbc/dsn_entries.h"

#include <QStringList>

namespace veranth::engine::odbc {

namespace {

// True when any diagnostic reports a refused login: by SQLSTATE (28000 is the standard
// invalid-authorization state, 28P01 PostgreSQL's invalid-password state) or by the wording of
// common server messages, matched case-insensitively.
bool loginRefused(const std::vector<Diagnostic>& diags) {
    for (const Diagnostic& d : diags) {
        if (d.state == QLatin1String("28000") || d.state == QLatin1String("28P01")) return true;
        if (d.message.contains(QLatin1String("password authentication failed"), Qt::CaseInsensitive) ||
            d.message.contains(QLatin1String("Login failed"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Picks one of three errors. A refused login, or a named DSN that the driver manager did find,
// gives kOdbcCallFailed. An unknown DSN or a string with no DSN gives kOdbcConnectionFailed naming
// the DSN, or else the DRIVER value. The driver's own diagnostic text is appended to each message
// when there is any.
[[noreturn]] void throwConnectFailure(const QString& connect, const std::vector<Diagnostic>& diags) {
    const QString driverText = diagnosticText(diags);
    // The separating space is added only when the driver said something, so messages never end in
    // a stray space.
    auto withDriver = [&](QString text) {
        if (!driverText.isEmpty()) text += QLatin1Char(' ') + driverText;
        return text;
    };
    const QString dsn = connectValue(connect, QStringLiteral("DSN")).trimmed();
    if (loginRefused(diags))
        throw EngineError::withDescription(err::kOdbcCallFailed, withDriver(QStringLiteral("ODBC--call failed. Login failed.")));
    // Only a name the driver manager cannot find counts as "not registered": a registered
    // source whose server is down must not be offered for registration again.
    if (!dsn.isEmpty() && !hasState(diags, "IM002"))
        throw EngineError::withDescription(err::kOdbcCallFailed, withDriver(QStringLiteral("ODBC--call failed.")));
    const QString driver = connectValue(connect, QStringLiteral("DRIVER")).trimmed();
    // With no DSN the DRIVER value is named; when both are blank the message shows empty quotes.
    const QString what = !dsn.isEmpty() ? dsn : driver;
    throw EngineError::withDescription(err::kOdbcConnectionFailed,
                                       withDriver(QStringLiteral("ODBC--connection to '%1' failed.").arg(what)));
}

}  // namespace

// When connectPrefix reports "ODBC" in any case, everything up to and including the first
// semicolon is dropped, so "ODBC;DSN=Sales;UID=a" becomes "DSN=Sales;UID=a". A bare prefix with no
// semicolon gives an empty string. Other text comes back only trimmed.
QString withoutOdbcPrefix(const QString& connect) {
    const QString trimmed = connect.trimmed();
    if (connectPrefix(trimmed).compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0) {
        const qsizetype semicolon = trimmed.indexOf(QLatin1Char(';'));
        return semicolon < 0 ? QString() : trimmed.mid(semicolon + 1);
    }
    return trimmed;
}

// Drops every segment whose key is PWD, compared case-insensitively and ignoring spaces, and keeps
// all other segments in order, empty ones included. "DSN=a;PWD=x;UID=b" becomes "DSN=a;UID=b". A
// segment with no '=' or one starting with '=' is kept as is.
QString withoutPassword(const QString& connect) {
    QStringList kept;
    for (const QString& part : connect.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed().compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0) continue;
        kept << part;
    }
    return kept.join(QLatin1Char(';'));
}

// True when DSN, DRIVER or FILEDSN has a non-blank value. open uses this to decide whether the
// caller must be asked for a connect string.
bool namesSource(const QString& connect) {
    for (const char* key : {"DSN", "DRIVER", "FILEDSN"})
        if (!connectValue(connect, QLatin1String(key)).trimmed().isEmpty()) return true;
    return false;
}

std::shared_ptr<DriverConnection> DriverConnection::open(const QString& connectText, const ConnectOptions& options) {
    QString connect = withoutOdbcPrefix(connectText);
    // The prompt runs only when no source is named and a callback is set. An empty answer means
    // the user cancelled and gives kCancelled. The answer is stripped of its prefix like the
    // original text.
    if (!namesSource(connect) && options.prompt) {
        std::optional<QString> answer = options.prompt(connect);
        if (!answer) throw EngineError(err::kCancelled);
        connect = withoutOdbcPrefix(*answer);
    }

    std::shared_ptr<DriverConnection> c(new DriverConnection());
    c->dbc_ = std::make_shared<Handle>(SQL_HANDLE_DBC, sharedEnvironment()->get(), sharedEnvironment());
    SQLHDBC dbc = c->dbc_->get();
    // Zero or less keeps the driver's default. The attribute is set before SQLDriverConnect
    // because a login timeout only applies to the connect call that follows it.
    if (options.loginTimeout > 0)
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options.loginTimeout)), 0);
    // SQL_MODE_READ_ONLY is only a hint to the driver. Writes are refused by OdbcDatabase through
    // readOnly_.
    if (options.readOnly)
        SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);

    // SQL_DRIVER_NOPROMPT with a null window makes the driver fail rather than show a dialog when
    // something is missing. The completed string written to out is not used.
    auto driverConnect = [dbc](const QString& text) {
        QByteArray in = utf8(text);
        SQLCHAR out[4096] = {0};
        SQLSMALLINT outLength = 0;
        return SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, out, sizeof out, &outLength,
                                SQL_DRIVER_NOPROMPT);
    };
    SQLRETURN rc = driverConnect(connect);
    // On IM002 (data source not found) for a named DSN, a DRIVER= string built from odbc.ini is
    // tried once on the same handle. If that also fails, its diagnostics replace the first ones,
    // so the message reports the retry.
    if (!SQL_SUCCEEDED(rc)) {
        auto diags = diagnostics(SQL_HANDLE_DBC, dbc);
        const QString dsn = connectValue(connect, QStringLiteral("DSN")).trimmed();
        std::optional<QString> registered;
        if (!dsn.isEmpty() && hasState(diags, "IM002")) registered = registeredDriverConnect(dsn, connect);
        if (registered) {
            rc = driverConnect(*registered);
            if (!SQL_SUCCEEDED(rc)) diags = diagnostics(SQL_HANDLE_DBC, dbc);
        }
        // The original connect text is passed, so the message names the DSN rather than the built
        // DRIVER string.
        if (!SQL_SUCCEEDED(rc)) throwConnectFailure(connect, diags);
    }
    // open_ is set only after a successful connect, so the destructor's close does nothing for an
    // open that threw.
    c->open_ = true;

    c->dbmsName_ = c->info(SQL_DBMS_NAME);
    c->databaseName_ = c->info(SQL_DATABASE_NAME);
    // A blank answer (drivers report a space when they have no quote character) leaves quote_ at
    // its default.
    const QString quote = c->info(SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
    if (!quote.isEmpty()) c->quote_ = quote;
    SQLUSMALLINT txn = SQL_TC_NONE;
    // If the driver cannot answer SQL_TXN_CAPABLE, supportsTransactions_ keeps its default.
    if (SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_TXN_CAPABLE, &txn, sizeof txn, nullptr))) c->supportsTransactions_ = txn != SQL_TC_NONE;

    // connect_ is what name() and connect() report. When the string names neither DATABASE nor
    // DBQ, the server's current database is appended: "DSN=Sales" with database "erp" becomes
    // "DSN=Sales;DATABASE=erp;".
    c->connect_ = connect;
    if (connectValue(connect, QStringLiteral("DATABASE")).isEmpty() && connectValue(connect, QStringLiteral("DBQ")).isEmpty() &&
        !c->databaseName_.isEmpty()) {
        if (!c->connect_.isEmpty() && !c->connect_.endsWith(QLatin1Char(';'))) c->connect_ += QLatin1Char(';');
        c->connect_ += QStringLiteral("DATABASE=") + c->databaseName_ + QLatin1Char(';');
    }
    return c;
}

// Any exception from close is swallowed, because a destructor must not throw.
DriverConnection::~DriverConnection() {
    try {
        close();
    } catch (...) {
    }
}

// Gives an empty string when the call fails. Only the text up to the first NUL is used; the
// reported length is ignored, and a longer value arrives truncated to the buffer.
QString DriverConnection::info(SQLUSMALLINT what) const {
    SQLCHAR buffer[1024] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc_->get(), what, buffer, sizeof buffer, &length))) return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(buffer));
}

// A begin inside an open transaction, or on a server without transactions, changes nothing. In the
// second case inTransaction_ stays false, so commit and rollback later do nothing.
void DriverConnection::begin() {
    if (!open_ || lost_) throw EngineError::withDescription(err::kOdbcCallFailed, QStringLiteral("ODBC--call failed. The connection is closed."));
    if (inTransaction_) return;
    if (!supportsTransactions_) return;
    const SQLRETURN rc =
        SQLSetConnectAttr(dbc_->get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    // fail always throws, so inTransaction_ stays false when autocommit could not be switched off.
    if (!SQL_SUCCEEDED(rc)) fail(SQL_HANDLE_DBC, dbc_->get());
    inTransaction_ = true;
}

// inTransaction_ is cleared first, so a throw below cannot leave a transaction marked open. A lost
// or closed connection sends nothing. Diagnostics are read before SQLSetConnectAttr because every
// ODBC call replaces the handle's diagnostic records. Autocommit is turned back on whether or not
// the commit or rollback succeeded.
void DriverConnection::endTransaction(SQLSMALLINT completion) {
    if (!inTransaction_) return;
    inTransaction_ = false;
    if (lost_ || !open_) return;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_->get(), completion);
    const auto diags = SQL_SUCCEEDED(rc) ? std::vector<Diagnostic>{} : diagnostics(SQL_HANDLE_DBC, dbc_->get());
    SQLSetConnectAttr(dbc_->get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!SQL_SUCCEEDED(rc)) {
        if (connectionLost(diags)) lost_ = true;
        throwCallFailed(diags);
    }
}

void DriverConnection::commit() { endTransaction(SQL_COMMIT); }
void DriverConnection::rollback() { endTransaction(SQL_ROLLBACK); }

// Always throws. The connection is marked lost when the diagnostics say so or when the driver
// confirms SQL_ATTR_CONNECTION_DEAD; if the driver cannot answer that query, the connection counts
// as alive. A lost connection also forgets its transaction, so later commit and rollback send
// nothing and begin and execute refuse.
void DriverConnection::fail(SQLSMALLINT type, SQLHANDLE handle) {
    const auto diags = diagnostics(type, handle);
    SQLUINTEGER dead = SQL_CD_FALSE;
    const bool deadKnown =
        SQL_SUCCEEDED(SQLGetConnectAttr(dbc_->get(), SQL_ATTR_CONNECTION_DEAD, &dead, sizeof dead, nullptr));
    if (connectionLost(diags) || (deadKnown && dead == SQL_CD_TRUE)) {
        lost_ = true;
        inTransaction_ = false;
    }
    throwCallFailed(diags);
}

// Does nothing once closed. An open transaction is rolled back first, with its errors ignored.
// Every statement still alive has free() called on it before SQLDisconnect.
void DriverConnection::close() {
    if (!open_) return;
    if (inTransaction_) {
        try {
            rollback();
        } catch (const EngineError&) {
            // The connection is going anyway; the server drops what was not committed.
        }
    }
    open_ = false;
    for (const auto& weak : statements_)
        if (auto statement = weak.lock()) statement->free();
    statements_.clear();
    SQLDisconnect(dbc_->get());
}

// Expired weak entries are pruned on each call, so the list holds only statements still alive.
// Each new handle is built with dbc_ as its parent.
std::shared_ptr<Handle> DriverConnection::newStatement() {
    if (!open_) throw EngineError::withDescription(err::kOdbcCallFailed, QStringLiteral("ODBC--call failed. The connection is closed."));
    std::erase_if(statements_, [](const std::weak_ptr<Handle>& w) { return w.expired(); });
    auto statement = std::make_shared<Handle>(SQL_HANDLE_STMT, dbc_->get(), dbc_);
    statements_.push_back(statement);
    return statement;
}

// Each initialiser uses the one before it, so this order must also be the members' declaration
// order.
Statement::Statement(std::shared_ptr<DriverConnection> connection)
    : connection_(std::move(connection)),
      stmt_(connection_->newStatement()),
      binder_(stmt_->get()) {}

// Zero or negative leaves the attribute untouched.
void Statement::setQueryTimeout(int seconds) {
    if (seconds <= 0) return;
    // Not every driver keeps a time-out; the statement then runs without one.
    SQLSetStmtAttr(get(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0);
}

// SQL_NO_DATA counts as success; it is what a searched UPDATE or DELETE that touched no rows
// returns. The result is described even then. The method returns true only when the statement
// produced columns.
bool Statement::execute(const QString& sql) {
    if (!connection_->isOpen() || connection_->isLost() || get() == SQL_NULL_HANDLE)
        throw EngineError::withDescription(err::kOdbcCallFailed, QStringLiteral("ODBC--call failed. The connection is closed."));
    QByteArray text = utf8(sql);
    const SQLRETURN rc = SQLExecDirect(get(), reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) connection_->fail(SQL_HANDLE_STMT, get());
    columns_ = describeResult(get());
    return !columns_.empty();
}

// Returns false at the end of the result. Any other failure throws through fail, which may mark
// the connection lost.
bool Statement::fetch() {
    if (get() == SQL_NULL_HANDLE)
        throw EngineError::withDescription(err::kOdbcCallFailed, QStringLiteral("ODBC--call failed. The connection is closed."));
    const SQLRETURN rc = SQLFetch(get());
    if (rc == SQL_NO_DATA) return false;
    if (!SQL_SUCCEEDED(rc)) connection_->fail(SQL_HANDLE_STMT, get());
    return true;
}

// Gives -1 when the call fails or the driver cannot tell; callers clamp this to 0.
std::int64_t Statement::rowCount() {
    SQLLEN n = -1;
    if (!SQL_SUCCEEDED(SQLRowCount(get(), &n))) return -1;
    return n;
}

void Statement::closeCursor() {
    // SQL_CLOSE closes only the cursor and keeps the handle for the next execute.
    if (get() != SQL_NULL_HANDLE) SQLFreeStmt(get(), SQL_CLOSE);
}

}  // namespace veranth::engine::odbc
