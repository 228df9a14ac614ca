/*
 * Translates one parsed statement into what the engine runs: SQLite text for queries and row
 * changes, and definition steps for CREATE, DROP and ALTER. translateStatement builds a Compiler,
 * which owns a StatementContext, a QueryCompiler over that context, and a reference to the
 * QueryCompiler's ExpressionCompiler. run dispatches on the statement kind to one compile
 * overload, which fills the Translation: its SQL, its write target, its definitions and its
 * columns. run then numbers each constant's placeholder through the context and copies out the
 * parameters, constants and external databases. UPDATE and DELETE over joins become single-table
 * writes that pick their rows by rowid from a SELECT over the join.
 */
#include "engine/sql/statement_compiler.h"

#include "engine/errors.h"
#include "engine/sql/cross_tab.h"
#include "engine/sql/printer.h"
#include "engine/sql/query_compiler.h"

namespace veranth::engine::sql {

namespace {

// Raised, with its own description, when an INSERT's query columns or VALUES count differs from
// its destination fields.
constexpr int kValueCountMismatch = 3346;
constexpr int kDeleteNeedsTable = 3128;

// Aliases and table names match without regard to case, so "o" finds a table called "O".
bool sameKey(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The table of a join that the statement calls `key` (its alias, else its name); null when the
// name is a query or a derived table, which cannot be written.
const TableReference* tableCalled(const TableSource& source, const QString& key) {
    // A table's key is its alias, else its dotted name: in "FROM Orders AS o" the key is "o", and
    // without the alias it is "Orders".
    if (source.kind == TableSourceKind::Table) {
        const auto& t = source.as<TableReference>();
        const QString own = t.alias.isEmpty() ? t.name.parts.join(QLatin1Char('.')) : t.alias;
        return sameKey(own, key) ? &t : nullptr;
    }
    // A join is searched left side first, so the first table with the key wins.
    if (source.kind != TableSourceKind::Join) return nullptr;
    const auto& j = source.as<Join>();
    if (const TableReference* t = tableCalled(*j.left, key)) return t;
    return tableCalled(*j.right, key);
}

// The column is looked up by name in the target's columns; a name it lacks raises kItemNotFound
// with that name.
const SourceColumn& targetColumn(const Source& target, const QString& name) {
    if (const SourceColumn* c = target.column(name)) return *c;
    throw EngineError(err::kItemNotFound, name);
}

// The result columns of a make-table query become the new table's fields.
std::vector<FieldInfo> fieldsOf(const CompiledQuery& q) {
    // Each new column is checked against the fields taken so far, case-insensitively, so "Total"
    // and "TOTAL" in one result raise kFieldDefinedTwice.
    std::vector<FieldInfo> fields;
    for (size_t i = 0; i < q.columns.size(); ++i) {
        for (const FieldInfo& f : fields)
            if (f.name.compare(q.columns[i].name, Qt::CaseInsensitive) == 0) throw EngineError(err::kFieldDefinedTwice, f.name);
        FieldInfo f;
        f.name = q.columns[i].name;
        // A column whose type is unknown is stored as Text.
        f.type = q.columns[i].type.value_or(FieldType::Text);
        f.size = q.columns[i].size > 0 ? q.columns[i].size : defaultFieldSize(f.type);
        // Text with no size of its own gets 255, whatever defaultFieldSize gives; other types with
        // no size take their default.
        if (f.type == FieldType::Text && q.columns[i].size <= 0) f.size = 255;
        f.attributes = isTextual(f.type) || f.type == FieldType::Binary ? field_attr::kVariable : field_attr::kFixed;
        // The rows copied in may hold empty texts; refusing them would fail every later edit.
        f.allowZeroLength = isTextual(f.type);
        // Fields keep the result's column order, counted from 0.
        f.ordinalPosition = static_cast<int>(i);
        fields.push_back(f);
    }
    return fields;
}

// Turns a constraint into an index; `ownColumn` is the column a column-level constraint sits on,
// and is empty for table-level ones.
IndexInfo indexOf(const ConstraintDefinition& c, const QStringList& ownColumn) {
    IndexInfo index;
    index.name = c.name;
    // A constraint that lists no columns is keyed on its own column, ascending.
    for (const QString& column : c.columns.isEmpty() ? ownColumn : c.columns) index.keys.push_back({column, false});
    index.primary = c.kind == ConstraintKind::PrimaryKey;
    // Primary keys and unique constraints are unique; only foreign keys are not. Only a primary
    // key is required.
    index.unique = c.kind != ConstraintKind::ForeignKey;
    index.required = index.primary;
    index.foreign = c.kind == ConstraintKind::ForeignKey;
    // An unnamed index is called "PrimaryKey" when primary, else after its own column (UNIQUE on
    // "Code" gives "Code"), else "Index".
    if (index.name.isEmpty()) index.name = index.primary ? QStringLiteral("PrimaryKey") : ownColumn.value(0, QStringLiteral("Index"));
    return index;
}

// Compiles one statement into `out_`. Each instance is used for a single run.
class Compiler {
public:
    Compiler(const Statement& statement, const CatalogView& catalog, LiteralMode mode)
        : context_(catalog, mode, statement.parameters), queries_(context_), ex_(queries_.expressions()) {
        // The query type and whether records come back are taken from the statement before the
        // body is compiled.
        out_.type = queryTypeOf(statement);
        out_.returnsRecords = returnsRecords(statement);
    }

    Translation run(const StatementBody& body) {
        // The visit calls the compile overload that matches the body's alternative.
        std::visit([this](const auto& b) { compile(b); }, body);
        // Finishing happens after compiling, so every constant the body added is numbered after
        // every parameter.
        out_.sql = context_.finish(out_.sql);
        out_.parameters = context_.parameters();
        out_.constants = context_.constants();
        out_.externals = context_.externals();
        out_.readsData = context_.readsData;
        if (crossTab_) {
            CrossTabPlan& plan = crossTab_->plan;
            // The cross-tab's texts get the same finishing, so their placeholders agree with the
            // statement's constants.
            for (QString* text : {&plan.headingsSql, &plan.head, &plan.cell, &plan.tail}) *text = context_.finish(*text);
            out_.crossTab = std::make_shared<const CrossTabPlan>(plan);
            // Until the headings are known the statement gives its row headings alone.
            out_.sql = withHeadings(out_, {}).sql;
            // When the statement lists its column headings, the full translation is built now
            // rather than after the headings are read.
            if (crossTab_->listedHeadings) return withHeadings(out_, *crossTab_->listedHeadings);
        }
        return std::move(out_);
    }

private:
    void compile(const QueryPtr& query) {
        const SelectQuery* select = query->select();
        // Anything but SELECT ... INTO is compiled as a query and returns its SQL and result
        // columns as they are.
        if (!select || !select->into) {
            const CompiledQuery q = queries_.compile(*query);
            out_.sql = q.sql;
            out_.columns = q.columns;
            return;
        }
        // SELECT ... INTO: a new table shaped like the result, then the rows copied in.
        const IntoTarget& into = *select->into;
        // The new table goes to the database named by the INTO's connect string, else to its
        // external database, else to the statement's own catalog.
        const CatalogView& target = into.table.connect ? context_.external(QString(), *into.table.connect)
                                    : into.external    ? context_.external(into.external->database, into.external->connect.value_or(QString()))
                                                       : context_.catalog();
        const QString name = into.table.parts.join(QLatin1Char('.'));
        // A query by that name blocks the new table as much as a table does.
        if (target.table(name) || target.querySql(name)) throw EngineError(err::kTableExists, name);
        const CompiledQuery q = queries_.compile(*query);
        // The table is defined from the result's columns. The SQL then copies the rows, naming
        // each column quoted as the field was named.
        CreateTableStep create{name, fieldsOf(q), {}, target.schemaName()};
        QStringList columns;
        for (const FieldInfo& f : create.fields) columns << quoted(f.name);
        const QString place = target.newTablePlace(name);
        out_.sql = QStringLiteral("INSERT INTO %1 (%2) %3").arg(place, columns.join(QStringLiteral(", ")), q.sql);
        out_.definitions.push_back(std::move(create));
    }

    // Resolves an action statement's target. A missing input table becomes kOutputTableNotFound
    // with its own description; other errors pass through unchanged.
    Source target(const TableName& name, const std::optional<ExternalDatabase>& external, QString* place, QString* schema) {
        try {
            return queries_.targetSource(name, QString(), external, place, schema);
        } catch (const EngineError& e) {
            if (e.number() != err::kInputTableNotFound) throw;
            throw EngineError::withDescription(err::kOutputTableNotFound,
                                               QStringLiteral("The output table '%1' was not found.").arg(name.parts.join(QLatin1Char('.'))));
        }
    }

    void compile(const InsertStatement& insert) {
        QString place, schema;
        const Source t = target(insert.target, insert.external, &place, &schema);
        std::vector<const SourceColumn*> columns;
        // With no column list, every target column is written in the target's order; otherwise
        // only the named ones, each of which must exist.
        if (insert.columns.isEmpty())
            for (const SourceColumn& c : t.columns) columns.push_back(&c);
        else
            for (const QString& name : insert.columns) columns.push_back(&targetColumn(t, name));
        QStringList names, fields;
        for (const SourceColumn* c : columns) {
            names << quoted(c->name);
            fields << c->name;
        }
        // The write target records field names unquoted, while the SQL uses the quoted names.
        out_.target = WriteTarget{t.qualifier, schema, fields};
        QString rows;
        if (insert.query) {
            const CompiledQuery q = queries_.compile(*insert.query);
            if (q.columns.size() != columns.size())
                throw EngineError::withDescription(kValueCountMismatch, QStringLiteral("Number of query values and destination fields are not the same."));
            QStringList converted;
            for (size_t i = 0; i < columns.size(); ++i) {
                Emitted e;
                // Each query column is read through the alias "q" and converted to its
                // destination's type by position, so the first result column fills the first
                // listed field.
                e.sql = QStringLiteral("\"q\".") + quoted(q.columns[i].name);
                e.type = q.types[i];
                e.plainColumn = true;
                converted << ex_.assign(e, columns[i]->type);
            }
            rows = QStringLiteral("SELECT %1 FROM (%2) AS \"q\"").arg(converted.join(QStringLiteral(", ")), q.sql);
        } else {
            if (insert.values.size() != columns.size())
                throw EngineError::withDescription(kValueCountMismatch, QStringLiteral("Number of query values and destination fields are not the same."));
            // VALUES items are compiled with no sources in scope, so they cannot refer to columns.
            const Scope none;
            QStringList values;
            for (size_t i = 0; i < columns.size(); ++i) values << stored(ex_.compile(*insert.values[i], none), *columns[i]);
            rows = QStringLiteral("VALUES (%1)").arg(values.join(QStringLiteral(", ")));
        }
        out_.sql = QStringLiteral("INSERT INTO %1 (%2) %3").arg(place, names.join(QStringLiteral(", ")), rows);
    }

    // A value stored into a field: a literal converted now by the field's own rules (so
    // '16/Apr/2004' becomes a date and 'abc' for a number is refused before anything changes).
    QString stored(const Emitted& e, const SourceColumn& column) {
        // Only a constant going into a column that has field details is converted now; other
        // values get a conversion to the column's type in the SQL.
        if (e.constant && column.field) {
            const Value v = coerceForField(*e.constant, *column.field, column.name);
            return context_.constant(v, column.type);
        }
        return ex_.assign(e, column.type);
    }

    void compile(const UpdateStatement& update) {
        // A target that is not a plain table (a join) goes to compileJoined.
        if (update.table->kind != TableSourceKind::Table) return compileJoined(update);
        const auto& ref = update.table->as<TableReference>();
        QString place, schema;
        Scope scope;
        // The target is added under its alias, so SET and WHERE can name it as the statement does.
        scope.add(queries_.targetSource(ref.name, ref.alias, std::nullopt, &place, &schema));
        const Source& t = scope.sources().front();
        QStringList sets;
        WriteTarget written{t.qualifier, schema, {}};
        for (const Assignment& a : update.assignments) {
            // Only the last part of a qualified name is used, so "o.Total" and "Total" both set
            // the field Total.
            const SourceColumn& column = targetColumn(t, a.column.back());
            written.fields << column.name;
            // SQLite evaluates every SET expression against the row as it was, as the dialect does.
            sets << quoted(column.name) + QStringLiteral(" = ") + stored(ex_.compile(*a.value, scope), column);
        }
        out_.target = std::move(written);
        out_.sql = QStringLiteral("UPDATE %1 SET %2").arg(place, sets.join(QStringLiteral(", ")));
        // WHERE is compiled against the same scope as the SET values.
        if (update.where) out_.sql += QStringLiteral(" WHERE ") + ex_.condition(ex_.compile(*update.where, scope));
    }

    // An UPDATE over a join changes the rows of the one table its assignments name. The join is
    // evaluated once, as it stands (inner, left or right), giving each changed row's key and new
    // values; SQLite then writes them by key, so every value is read from the rows as they were.
    void compileJoined(const UpdateStatement& update) {
        Scope scope;
        const QString from = queries_.fromClause(*update.table, std::nullopt, scope);
        // Every assignment must name a field of the same table in the join; a qualified name picks
        // the table by its prefix, and an unqualified one is resolved through the scope.
        const Source* changed = nullptr;
        for (const Assignment& a : update.assignments) {
            const Source* s = nullptr;
            if (a.column.size() > 1) {
                s = scope.source(a.column.mid(0, a.column.size() - 1).join(QLatin1Char('.')));
                if (!s) throw EngineError(err::kInputTableNotFound, a.column.mid(0, a.column.size() - 1).join(QLatin1Char('.')));
            } else if (auto r = scope.resolve(a.column)) {
                s = r->source;
            }
            if (!s) throw EngineError(err::kItemNotFound, a.column.join(QLatin1Char('.')));
            if (changed && changed != s)
                throw EngineError(err::kNotSupported, QStringLiteral("An UPDATE over a join changes the fields of one of its tables only."));
            changed = s;
        }
        // A query or derived table in the join has no table reference, and no assignments leaves
        // `changed` null; both raise kRecordsetNotUpdatable.
        const TableReference* ref = changed ? tableCalled(*update.table, changed->key) : nullptr;
        if (!ref) throw EngineError(err::kRecordsetNotUpdatable, changed ? changed->key : QString());
        QString place, schema;
        // The target is taken without its alias, so the outer UPDATE names the table itself while
        // the join text keeps its own aliases.
        const Source t = queries_.targetSource(ref->name, QString(), std::nullopt, &place, &schema);
        WriteTarget written{t.qualifier, schema, {}};
        QStringList sets, values;
        for (const Assignment& a : update.assignments) {
            const SourceColumn& column = targetColumn(t, a.column.back());
            written.fields << column.name;
            // New values are named vx_v0, vx_v1, ... in assignment order. For "SET A.x = B.y" the
            // row SELECT yields "vx_v0" and the SET reads "x" = "vx_j"."vx_v0".
            const QString name = QStringLiteral("vx_v%1").arg(values.size());
            values << stored(ex_.compile(*a.value, scope), column) + QStringLiteral(" AS ") + quoted(name);
            sets << quoted(column.name) + QStringLiteral(" = \"vx_j\".") + quoted(name);
        }
        // The changed table's rowid is each joined row's key; the outer UPDATE matches rows on it.
        QString rows = QStringLiteral("SELECT %1.rowid AS \"vx_key\", %2 FROM %3")
                           .arg(quoted(changed->qualifier), values.join(QStringLiteral(", ")), from);
        if (update.where) rows += QStringLiteral(" WHERE ") + ex_.condition(ex_.compile(*update.where, scope));
        out_.target = std::move(written);
        out_.sql = QStringLiteral("UPDATE %1 SET %2 FROM (%3) AS \"vx_j\" WHERE %4.rowid = \"vx_j\".\"vx_key\"")
                       .arg(place, sets.join(QStringLiteral(", ")), rows, quoted(t.qualifier));
    }

    void compile(const DeleteStatement& del) {
        // Only a single plain table is deleted from directly; joins and several sources go to
        // compileJoined.
        if (del.from.size() != 1 || del.from.front()->kind != TableSourceKind::Table) return compileJoined(del);
        const auto& ref = del.from.front()->as<TableReference>();
        QString place, schema;
        Scope scope;
        // The target keeps its alias so WHERE can use it.
        scope.add(queries_.targetSource(ref.name, ref.alias, del.fromExternal, &place, &schema));
        out_.target = WriteTarget{scope.sources().front().qualifier, schema, {}};
        out_.sql = QStringLiteral("DELETE FROM %1").arg(place);
        if (del.where) out_.sql += QStringLiteral(" WHERE ") + ex_.condition(ex_.compile(*del.where, scope));
    }

    // A DELETE over a join or several tables removes the rows of the one table it names
    // (DELETE t.* FROM ...) that the join and WHERE select.
    void compileJoined(const DeleteStatement& del) {
        Scope scope;
        QStringList from;
        // Several FROM items are joined with commas, so each is combined with every other as a
        // cross product.
        for (const TableSourcePtr& s : del.from) from << queries_.fromClause(*s, del.fromExternal, scope);
        QStringList named;
        // Empty target names are skipped and repeated ones merged before counting.
        for (const QStringList& t : del.targets)
            if (!t.isEmpty()) named << t.join(QLatin1Char('.'));
        named.removeDuplicates();
        if (named.size() > 1)
            throw EngineError(err::kNotSupported, QStringLiteral("A DELETE removes the rows of one table at a time."));
        // With no table named, the statement must have exactly one source, which is the one
        // deleted from.
        if (named.isEmpty() && scope.sources().size() != 1)
            throw EngineError::withDescription(kDeleteNeedsTable, QStringLiteral("Specify the table containing the records you want to delete."));
        const Source* removed = named.isEmpty() ? &scope.sources().front() : scope.source(named.front());
        if (!removed) throw EngineError(err::kInputTableNotFound, named.front());
        const TableReference* ref = nullptr;
        // The key is searched in each FROM item in turn; a query or derived table under it finds
        // no reference and raises kRecordsetNotUpdatable.
        for (const TableSourcePtr& s : del.from)
            if (!ref) ref = tableCalled(*s, removed->key);
        if (!ref) throw EngineError(err::kRecordsetNotUpdatable, removed->key);
        QString place, schema;
        const Source t = queries_.targetSource(ref->name, QString(), del.fromExternal, &place, &schema);
        // The rows to remove are the rowids of the named table in every joined row that passes
        // WHERE.
        QString rows = QStringLiteral("SELECT %1.rowid FROM %2").arg(quoted(removed->qualifier), from.join(QStringLiteral(", ")));
        if (del.where) rows += QStringLiteral(" WHERE ") + ex_.condition(ex_.compile(*del.where, scope));
        out_.target = WriteTarget{t.qualifier, schema, {}};
        out_.sql = QStringLiteral("DELETE FROM %1 WHERE %2.rowid IN (%3)").arg(place, quoted(t.qualifier), rows);
    }

    void compile(const CreateTableStatement& create) {
        const QString name = create.table.parts.join(QLatin1Char('.'));
        // A stored query by that name blocks the table, as for SELECT ... INTO.
        if (context_.catalog().table(name) || context_.catalog().querySql(name)) throw EngineError(err::kTableExists, name);
        CreateTableStep step{name, {}, {}, {}};
        for (const ColumnDefinition& c : create.columns) {
            // Fields are checked for a duplicate case-insensitively and numbered in declaration
            // order.
            for (const FieldInfo& f : step.fields)
                if (f.name.compare(c.name, Qt::CaseInsensitive) == 0) throw EngineError(err::kFieldDefinedTwice, c.name);
            step.fields.push_back(field(c, static_cast<int>(step.fields.size())));
            // A column's own constraint becomes an index keyed on that column; table constraints
            // follow, after every column.
            if (c.constraint) step.indexes.push_back(indexOf(*c.constraint, {c.name}));
        }
        for (const ConstraintDefinition& c : create.constraints) step.indexes.push_back(indexOf(c, {}));
        out_.definitions.push_back(std::move(step));
    }

    // Builds a field from its declared type. NOT NULL makes it required, and a default is kept as
    // printed SQL text.
    FieldInfo field(const ColumnDefinition& c, int position) {
        FieldInfo f = fieldFromDeclaration(c.name, c.type);
        f.required = c.notNull;
        f.ordinalPosition = position;
        if (c.defaultValue) f.defaultValue = printExpression(*c.defaultValue);
        return f;
    }

    void compile(const CreateIndexStatement& create) {
        IndexInfo index;
        index.name = create.name;
        for (const IndexColumn& c : create.columns) index.keys.push_back({c.name, c.descending});
        index.primary = create.primary;
        // A primary index is always unique and required, whatever else the statement says.
        index.unique = create.unique || create.primary;
        index.required = create.disallowNull || create.primary;
        index.ignoreNulls = create.ignoreNull;
        out_.definitions.push_back(CreateIndexStep{create.table.parts.join(QLatin1Char('.')), index});
    }

    void compile(const DropStatement& drop) {
        const QString table = drop.table.parts.join(QLatin1Char('.'));
        // Dropping an index needs both the table and the index name; dropping a table needs the
        // table only.
        if (drop.object == DropStatement::Object::Table) out_.definitions.push_back(DropTableStep{table});
        else out_.definitions.push_back(DropIndexStep{table, drop.index});
    }

    void compile(const AlterTableStatement& alter) {
        const QString table = alter.table.parts.join(QLatin1Char('.'));
        switch (alter.action) {
        case AlterTableStatement::Action::AddColumn:
            // The column step is pushed before its constraint's index, so the index step comes
            // after the field it keys on.
            out_.definitions.push_back(AddColumnStep{table, field(*alter.column, 0)});
            if (alter.column->constraint)
                out_.definitions.push_back(CreateIndexStep{table, indexOf(*alter.column->constraint, {alter.column->name})});
            return;
        case AlterTableStatement::Action::AlterColumn:
            out_.definitions.push_back(AlterColumnStep{table, field(*alter.column, 0)});
            return;
        // Dropping a column or a constraint names it by `alter.name`, not by a column definition.
        case AlterTableStatement::Action::DropColumn: out_.definitions.push_back(DropColumnStep{table, alter.name}); return;
        case AlterTableStatement::Action::AddConstraint:
            out_.definitions.push_back(CreateIndexStep{table, indexOf(*alter.constraint, {})});
            return;
        case AlterTableStatement::Action::DropConstraint: out_.definitions.push_back(DropIndexStep{table, alter.name}); return;
        }
    }

    void compile(const TransformStatement& transform) {
        // The cross-tab's SQL is finished in run; only its row columns are known here.
        crossTab_ = compileCrossTab(transform, queries_);
        out_.columns = crossTab_->rowColumns;
    }

    // Declared in this order on purpose: members are built in this order, so the context exists
    // before `queries_` takes it, and `ex_` binds to the expression compiler that `queries_` owns.
    StatementContext context_;
    QueryCompiler queries_;
    ExpressionCompiler& ex_;
    Translation out_;
    std::optional<CompiledCrossTab> crossTab_;
};

}  // namespace

// A new Compiler for each call gives each statement its own parameters, constants, externals and
// ExprNNNN counter.
Translation translateStatement(const Statement& statement, const CatalogView& catalog, LiteralMode mode) {
    return Compiler(statement, catalog, mode).run(statement.body);
}

}  // namespace veranth::engine::sql
