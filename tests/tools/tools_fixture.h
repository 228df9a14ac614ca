#pragma once

#include "tests/fixtures/general_fixture.h"
#include "tests/support/session_fixture.h"

#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/recordset.h"

namespace veranth::tools::testing {

// The general database (Customers, Orders, Order Details, AllTypes) open as the current native
// file, in the logged-in workspace as the program opens it.
struct GeneralDatabase {
    veranth::testing::SessionFixture f;
    db::Session& s = f.session;

    GeneralDatabase() {
        f.LogIn();
        s.connection.dataType = QLatin1String(db::kAccessDataType);
        s.connection.databaseName = f.dir.File(QStringLiteral("general.mdb"));
        fixtures::createGeneralDatabase(f.engine, s.connection.databaseName)->close();
        s.database = s.workspace->openDatabase(s.connection.databaseName);
        s.connection.databaseOpen = true;
    }

    // Every row of a statement, each as its values' text joined with "|".
    QStringList Rows(const QString& sql) {
        QStringList rows;
        auto rs = s.database->openRecordset(sql, engine::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            QStringList cells;
            for (int c = 0; c < rs->fields().count(); ++c) cells.append(engine::toDisplayText(rs->fieldValue(c)));
            rows.append(cells.join(QLatin1Char('|')));
        }
        rs->close();
        return rows;
    }
};

}  // namespace veranth::tools::testing
