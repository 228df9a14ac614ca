/*
 * Opens a table, a stored query or typed SQL for viewing. The engine recordset type follows the
 * session's chosen type, status text is shown while opening, and the recordset goes to a new view
 * window whose kind follows the view mode. A table-type request the engine cannot serve, on an
 * attached table or a query, asks to fall back to a dynaset. An action query runs first, after
 * confirmation and parameter prompts. The public entry points do their work inside db::Guarded.
 */
#include "views/open_recordset.h"

#include "db/error_report.h"
#include "db/session.h"
#include "db/status.h"
#include "db/transactions.h"
#include "engine/errors.h"
#include "engine/querydef.h"
#include "engine/schema.h"
#include "views/name_helpers.h"

namespace veranth::views {
namespace {

using db::RecordsetType;
using db::ViewWindowKind;
using engine::EngineError;
using platform::MessageResult;

// The toolbar's recordset-type buttons: exactly one is pressed, the current type's.
void PressRecordsetTypeButton(db::Session& session) {
    // The list holds all four types, so every button but the current type's is unchecked.
    for (const auto& [key, type] : {std::pair{"Table", RecordsetType::Table}, std::pair{"Dynaset", RecordsetType::Dynaset},
                                    std::pair{"Snapshot", RecordsetType::Snapshot}, std::pair{"PassThrough", RecordsetType::PassThrough}})
        session.menus.SetChecked(QLatin1String(key), type == session.connection.recordsetType);
}

// A table-type recordset cannot be had here: asks to fall back to a dynaset, and on Yes makes
// Dynaset the current type with its button pressed. False when the user declines.
bool AcceptDynasetInstead(db::Session& session, const QString& question) {
    session.Prompter().Beep();
    if (session.Prompter().Ask(question) != MessageResult::Yes) return false;
    session.connection.recordsetType = RecordsetType::Dynaset;
    PressRecordsetTypeButton(session);
    return true;
}

// Pass-through maps to a plain snapshot here; ViewTable adds the pass-through option itself. The
// return after the switch only covers a value outside the enum.
engine::RecordsetType EngineOpenType(RecordsetType type) {
    switch (type) {
    case RecordsetType::Table: return engine::RecordsetType::Table;
    case RecordsetType::Dynaset: return engine::RecordsetType::Dynaset;
    case RecordsetType::Snapshot:
    case RecordsetType::PassThrough: return engine::RecordsetType::Snapshot;
    }
    return engine::RecordsetType::Dynaset;
}

// An attached table never arrives here as Table, since ViewTable has already turned such a request
// into Dynaset or stopped. PassThrough on an attached table gets no text.
QString TableStatusText(bool attached, RecordsetType type) {
    if (attached) {
        if (type == RecordsetType::Dynaset) return QStringLiteral("Opening Attached Table as Dynaset");
        if (type == RecordsetType::Snapshot) return QStringLiteral("Opening Attached Table as Snapshot");
        return QString();
    }
    switch (type) {
    case RecordsetType::Table: return QStringLiteral("Opening Full Table");
    case RecordsetType::Dynaset: return QStringLiteral("Opening Single Table Dynaset");
    case RecordsetType::Snapshot: return QStringLiteral("Opening Single Table Snapshot");
    case RecordsetType::PassThrough: return QStringLiteral("Opening PassThru Snapshot");
    }
    return QString();
}

QString CaptionPrefix(RecordsetType type) {
    switch (type) {
    case RecordsetType::Table: return QStringLiteral("Table:");
    case RecordsetType::Dynaset: return QStringLiteral("Dynaset:");
    case RecordsetType::Snapshot: return QStringLiteral("Snapshot:");
    case RecordsetType::PassThrough: return QStringLiteral("Passthrough Snapshot:");
    }
    return QString();
}

// In field-form mode the recordset type decides: a table-type recordset gets the table-object
// window, anything else the DynaSnap window.
ViewWindowKind WindowKindFor(db::ViewMode mode, bool tableType) {
    switch (mode) {
    case db::ViewMode::DataControl: return ViewWindowKind::DataControl;
    case db::ViewMode::Grid: return ViewWindowKind::DataGrid;
    case db::ViewMode::FieldForm: break;
    }
    return tableType ? ViewWindowKind::TableObj : ViewWindowKind::DynaSnap;
}

// Only Access-type connections are checked; any other source counts as not attached. Either flag,
// plain or ODBC, counts.
bool IsTableAttached(db::Session& session, const QString& tableName) {
    if (session.connection.dataType != QLatin1String(db::kAccessDataType)) return false;
    const int attributes = session.database->tableDefs().item(tableName)->attributes();
    return (attributes & (engine::table_attr::kAttached | engine::table_attr::kAttachedOdbc)) != 0;
}

// A stored query shows in a view when it yields rows; everything else runs as an action first.
bool StoredQueryReturnsRows(engine::QueryDef& query) {
    // A pass-through query's own flag says whether it yields rows. Select and crosstab always do,
    // and every other type is treated as an action.
    const int type = query.type();
    if (type == engine::query_type::kPassThrough) return query.returnsRecords();
    return type == engine::query_type::kSelect || type == engine::query_type::kCrossTab;
}

void SetBusy(db::Session& session, bool busy) { session.Status().SetBusy(busy); }

// Runs the action; true when the text turned out to be a select after all (3065, 3078), which
// is then opened as a recordset instead.
bool ExecuteAction(db::Session& session, engine::QueryDef& query, const QString& typeName) {
    // Busy is off while the confirmation and parameter prompts are up.
    SetBusy(session, false);
    // Typed SQL has no type name, so it runs without asking.
    if (!typeName.isEmpty() &&
        session.Prompter().Ask(QStringLiteral("Execute ") + typeName + QStringLiteral(" Query?")) != MessageResult::Yes)
        return false;
    AskParameterValues(session, query);
    SetBusy(session, true);
    db::ShowStatus(session, QStringLiteral("Executing Query"), true);
    try {
        query.execute();
    } catch (const EngineError& e) {
        // These two errors mean the text is a select. The caller then opens it as a recordset
        // instead; any other error propagates.
        if (e.number() == engine::err::kCannotExecuteSelect || e.number() == engine::err::kInputTableNotFound) return true;
        throw;
    }
    // Only a query that affected rows marks the data as changed.
    if (session.database->recordsAffected() > 0) db::NoteDataChanged(session);
    SetBusy(session, false);
    db::ShowStatus(session, QString());
    return false;
}

void OpenQueryInView(db::Session& session, engine::QueryDef& query) {
    SetBusy(session, true);
    std::shared_ptr<engine::Recordset> recordset;
    // A pass-through query always opens as a snapshot with the pass-through option. Other queries
    // follow the session's type: any type but Snapshot opens a dynaset.
    if (query.type() == engine::query_type::kPassThrough) {
        db::ShowStatus(session, QStringLiteral("Opening PassThru Snapshot"), true);
        recordset = query.openRecordset(engine::RecordsetType::Snapshot, engine::rs_option::kSqlPassThrough);
    } else if (session.connection.recordsetType == RecordsetType::Snapshot) {
        db::ShowStatus(session, QStringLiteral("Opening Query Snapshot"), true);
        recordset = query.openRecordset(engine::RecordsetType::Snapshot);
    } else {
        db::ShowStatus(session, QStringLiteral("Opening Query Dynaset"), true);
        recordset = query.openRecordset(engine::RecordsetType::Dynaset);
    }
    SetBusy(session, false);

    db::RecordsetWindowRequest request;
    request.kind = WindowKindFor(session.connection.viewMode, false);
    // Only the data-control window is told whether the query takes parameters.
    if (request.kind == ViewWindowKind::DataControl) request.parameterized = query.parameters().count() > 0;
    request.recordset = std::move(recordset);
    // SQL over 50 characters gives way to a generic caption.
    request.caption = query.sql().size() <= 50 ? query.sql() : QStringLiteral("SQL Statement");
    session.Windows().ShowRecordsetWindow(request);
    db::ShowStatus(session, QString());
}

}  // namespace

void ViewTable(db::Session& session, const QString& tableName) {
    // With no open database nothing happens and no message is shown.
    if (!session.database) return;
    db::Guarded(session, [&] {
        db::ConnectionState& c = session.connection;
        const bool attached = IsTableAttached(session, tableName);
        if (attached && c.recordsetType == RecordsetType::Table &&
            !AcceptDynasetInstead(session, QStringLiteral("Can't Open a Table Object on an Attached Table, Use Dynaset?")))
            return;
        // Read after the fallback, so it is Dynaset when the user accepted.
        const RecordsetType type = c.recordsetType;
        db::ShowStatus(session, TableStatusText(attached, type), true);

        SetBusy(session, true);
        const int options = type == RecordsetType::PassThrough ? engine::rs_option::kSqlPassThrough : 0;
        db::RecordsetWindowRequest request;
        request.recordset = session.database->openRecordset(tableName, EngineOpenType(type), options);
        SetBusy(session, false);

        // Only a Table-type recordset picks the table-object window in field-form mode.
        request.kind = WindowKindFor(c.viewMode, type == RecordsetType::Table);
        request.caption = CaptionPrefix(type) + tableName;
        session.Windows().ShowRecordsetWindow(request);
        db::ShowStatus(session, QString());
    });
}

void ViewQuery(db::Session& session, const QString& nameOrSql, bool isSqlText) {
    if (!session.database) return;
    db::Guarded(session, [&] {
        std::shared_ptr<engine::QueryDef> query;
        QString typeName;
        bool returnsRows = false;
        // Typed SQL becomes an unnamed query def that counts as not returning rows. It goes
        // through ExecuteAction, and a select among it is recognised there by its error and then
        // opened.
        if (isSqlText) {
            query = session.database->createQueryDef(QString(), nameOrSql);
        } else {
            query = session.database->queryDefs().item(nameOrSql);
            typeName = QueryKindName(query->type());
            returnsRows = StoredQueryReturnsRows(*query);
        }

        // A query that yields rows asks for its parameters here; an action asks inside
        // ExecuteAction.
        if (returnsRows) {
            if (session.connection.recordsetType == RecordsetType::Table &&
                !AcceptDynasetInstead(session, QStringLiteral("Can't Open a Table Object from a QueryDef, Use Dynaset?")))
                return;
            AskParameterValues(session, *query);
        } else if (!ExecuteAction(session, *query, typeName)) {
            return;
        }
        OpenQueryInView(session, *query);
    });
}

// Each parameter gets its prompt's answer; a prompt that gives none sets an empty string.
void AskParameterValues(db::Session& session, engine::QueryDef& queryDef) {
    db::Guarded(session, [&] {
        for (const auto& parameter : queryDef.parameters()) {
            const std::optional<QString> answer = session.Prompter().Input(
                {QStringLiteral("Enter Value for Parameter:"), QLatin1Char('\'') + parameter->name() + QStringLiteral("':"), QString()});
            parameter->setValue(engine::Value(answer.value_or(QString())));
        }
    });
}

}  // namespace veranth::views
