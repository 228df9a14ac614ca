/*
 * Builds a small Access database for exchange tests and an empty folder to export into. The
 * constructor logs a session in, creates Orders.mdb, opens it by the Access data type, then adds
 * table Orders with three rows, an empty Documents table and two query definitions. FolderContents
 * then takes a snapshot of the folder, name by name, so a test can compare what was written there.
 */
#include "tests/exchange/orders_fixture.h"

#include "db/connection.h"
#include "engine/database.h"

#include <QFile>
#include <stdexcept>

namespace veranth::exchange::testing {

OrdersSite::OrdersSite() {
    f.LogIn();
    databasePath = f.NewDatabase(QStringLiteral("Orders.mdb"));
    s.connection.dataType = QLatin1String(db::kAccessDataType);
    s.connection.databaseName = databasePath;
    db::OpenDatabaseByType(s, true);
    // Every later step uses s.database, so a failed open throws here and no test gets a half-built
    // site.
    if (!s.database) throw std::runtime_error("Orders.mdb did not open");
    // The statements run in this order because each INSERT needs the table made by the CREATE
    // before it; Baker's Notes is left Null on purpose.
    for (const char* sql : {
             "CREATE TABLE Orders (OrderID COUNTER CONSTRAINT pk PRIMARY KEY, CustomerName TEXT(50), Shipped BIT, Notes MEMO, "
             "Amount CURRENCY)",
             "INSERT INTO Orders (CustomerName, Shipped, Notes, Amount) VALUES ('Adams', True, 'first', 12.3456)",
             "INSERT INTO Orders (CustomerName, Shipped, Notes, Amount) VALUES ('Baker', False, Null, 7)",
             "INSERT INTO Orders (CustomerName, Shipped, Notes, Amount) VALUES ('Clarke', True, 'third', 0.5)",
             "CREATE TABLE Documents (DocRef COUNTER CONSTRAINT pk PRIMARY KEY, Title TEXT(80), Scan LONGBINARY, Pages LONG)",
         })
        s.database->execute(QString::fromLatin1(sql));
    s.database->createQueryDef(QStringLiteral("Shipped Orders"), QStringLiteral("SELECT * FROM Orders WHERE Shipped"));
    s.database->createQueryDef(QStringLiteral("Orders By Name"),
                               QStringLiteral("PARAMETERS [Who] Text; SELECT * FROM Orders WHERE CustomerName = [Who]"));
    // The project folder lies under the fixture's own directory; mkpath also makes any missing
    // parents, and nothing is written into it here.
    folder = f.dir.File(QStringLiteral("project"));
    QDir().mkpath(folder);
}

QMap<QString, QByteArray> OrdersSite::FolderContents() const {
    QMap<QString, QByteArray> contents;
    const QDir dir(folder);
    // Hidden entries are listed too, but "." and ".." are not.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        QFile file(dir.filePath(name));
        // A directory cannot be opened as a file, so it is recorded as "<dir>" rather than as
        // bytes.
        contents.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<dir>"));
    }
    return contents;
}

}  // namespace veranth::exchange::testing
