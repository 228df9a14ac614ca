#pragma once

#include "engine/database.h"
#include "engine/recordset.h"
#include "tests/support/session_fixture.h"

namespace veranth::testing {

// A Memo of exactly `length` characters, past every box's and grid cell's display limit; with
// `crlf` its lines end in CR LF, as Memos written on Windows workstations do.
inline QString LongMemo(int length, bool crlf) {
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        if (crlf && text.size() % 60 == 58 && text.size() + 2 <= length) text += QStringLiteral("\r\n");
        else text += QChar(static_cast<char16_t>(u'a' + text.size() % 26));
    }
    return text;
}

// A session on a fresh native file holding People(ID Long primary, Name Text 20, Active Boolean,
// Photo Long Binary, Notes Memo) with `rows` rows: ID i, Name "Person i", Active for even i.
struct GridFixture : SessionFixture {
    std::shared_ptr<engine::Database> db;

    explicit GridFixture(int rows = 3, bool withIndex = true) {
        LogIn();
        db = engine.createDatabase(dir.File(QStringLiteral("grid.mdb")));
        session.database = db;
        session.connection.databaseOpen = true;
        session.connection.dataType = QStringLiteral("Microsoft Access");
        session.connection.databaseName = db->name();
        auto t = db->createTableDef(QStringLiteral("People"));
        t->fields().append(t->createField(QStringLiteral("ID"), engine::FieldType::Long));
        t->fields().append(t->createField(QStringLiteral("Name"), engine::FieldType::Text, 20));
        t->fields().append(t->createField(QStringLiteral("Active"), engine::FieldType::Boolean));
        t->fields().append(t->createField(QStringLiteral("Photo"), engine::FieldType::LongBinary));
        t->fields().append(t->createField(QStringLiteral("Notes"), engine::FieldType::Memo));
        if (withIndex) {
            auto i = t->createIndex(QStringLiteral("PrimaryKey"));
            i->setFields(QStringLiteral("ID"));
            i->setPrimary(true);
            t->indexes().append(i);
        }
        db->tableDefs().append(t);
        AddRows(1, rows);
    }

    void AddRows(int from, int to) {
        if (to < from) return;
        db->execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                   "INSERT INTO People (ID, Name, Active) SELECT i, 'Person ' || i, "
                                   "CASE WHEN i % 2 = 0 THEN -1 ELSE 0 END FROM n")
                        .arg(from)
                        .arg(to),
                    engine::exec_option::kSqlPassThrough);
    }

    std::shared_ptr<engine::Recordset> Open(engine::RecordsetType type = engine::RecordsetType::Dynaset,
                                            const QString& source = QStringLiteral("People")) {
        return db->openRecordset(source, type);
    }

    // The Name of the row with this ID, as stored.
    QString StoredName(int id) {
        auto rs = db->openRecordset(QStringLiteral("SELECT Name FROM People WHERE ID = %1").arg(id),
                                    engine::RecordsetType::Snapshot);
        return rs->eof() ? QStringLiteral("<none>") : rs->field(0)->value().rawString();
    }
    // Writes the Notes Memo of the row with this ID.
    void StoreNotes(int id, const QString& text) {
        auto rs = db->openRecordset(QStringLiteral("People"), engine::RecordsetType::Dynaset);
        rs->findFirst(QStringLiteral("ID = %1").arg(id));
        rs->edit();
        rs->field(QStringLiteral("Notes"))->setValue(engine::Value::string(text));
        rs->update();
        rs->close();
    }
    // A column of the row with this ID as the file holds it, read through a connection of its own,
    // so only what was written and committed shows.
    engine::Value ReadBack(int id, const QString& column) {
        auto file = engine.openDatabase(db->name());
        auto rs = file->openRecordset(QStringLiteral("SELECT %1 FROM People WHERE ID = %2").arg(column).arg(id),
                                      engine::RecordsetType::Snapshot);
        engine::Value v = rs->eof() ? engine::Value::string(QStringLiteral("<none>")) : rs->field(0)->value();
        rs->close();
        file->close();
        return v;
    }
    // The file opened again in the session's workspace, as File > Open does, so the toolbar's
    // transaction spans what the views write.
    void OpenInSessionWorkspace() {
        const QString path = db->name();
        db->close();
        db = session.workspace->openDatabase(path);
        session.database = db;
    }

    qint64 StoredCount() {
        auto rs = db->openRecordset(QStringLiteral("SELECT Count(*) FROM People"), engine::RecordsetType::Snapshot);
        return rs->field(0)->value().rawInteger();
    }
};

}  // namespace veranth::testing
