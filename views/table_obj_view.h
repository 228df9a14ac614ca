#pragma once

#include "views/field_boxes.h"
#include "views/find_request.h"
#include "views/record_change.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace veranth::db {
class Session;
}
namespace veranth::engine {
class Recordset;
class TableDef;
}  // namespace veranth::engine

namespace veranth::views {

// The table view's rules, apart from its window.

// One entry per index, in collection order: "PrimaryKey:+ID:Unique:Primary", "ByName:+Name:Non-Unique".
QStringList IndexListEntries(engine::TableDef& table);
// The index name of an entry: the text before its first ":".
QString IndexNameOfEntry(const QString& entry);

enum class TableMove { None, First, Previous, Next, Last };
// The keys of the window while nothing is being changed: Up, Down, Home, End, Ctrl+Up, Ctrl+Down.
TableMove TableKeyMove(int key, bool control);

// Geometry of frmTableObj, in twips.
inline constexpr int kTableFormWidthTwips = 5508;
// picFields' rows are counted from here; the scroll bar's Min is a little above it.
inline constexpr int kTableFieldsOriginTwips = 960;
// The outer height a resize keeps: 1660 + k x 340.
inline constexpr int kTableHeightGridBaseTwips = 1660;

struct TableFormSize {
    int width = kTableFormWidthTwips;
    int height = 0;
    bool scrollBar = false;
    int scrollMin = 0;
    int scrollMax = 0;
};
TableFormSize TableObjFormSize(int fieldCount);

// Where Resize puts the bottom strip's parts for an outer window size: the strip at
// height - 650, lblStatus width - 1600 wide, ">" at lblStatus width + 745 and ">|" 370 to its right.
struct TableStripLayout {
    int stripTop = 0;
    int statusWidth = 0;
    int nextLeft = 0;
    int lastLeft = 0;
};
TableStripLayout TableObjStripLayout(int formWidth, int formHeight);

// The statement the Filter button shows in a field-form view.
QString TableFilterStatement(const QString& tableName, const QString& expression);

// What the table view's logic asks of its window.
class TableObjView : public FieldFormView {
public:
    // The seek dialog shown modally; an empty value means cancelled.
    virtual SeekRequest ShowSeekDialog() = 0;
};

// frmTableObj's behaviour apart from its widgets: the table-type recordset, its index, moves in
// index order, Seek, the browse/change state and the commands of the window.
class TableObjForm {
public:
    TableObjForm(db::Session& session, std::shared_ptr<engine::Recordset> recordset, TableObjView& view);

    // The entries for cboIndexes, from the table definition of the recordset's name.
    QStringList IndexEntries() const;
    // Load: locking, the row count and the first record, in the order of the first index entry
    // when there is one. False after an error (shown), when the window is to unload.
    bool Load(const QString& firstIndexEntry);
    void Unload();

    void IndexChosen(const QString& entry);
    void Navigate(TableMove move);
    // The window's keys: false when the key is not a move or a change is pending.
    bool Key(int key, bool control);
    void Seek();
    void Filter();
    void Add();
    void Edit();
    void Update();
    void Cancel();
    void Delete();

    // Value boxes.
    void BoxEdited(int index) { boxes_.Edited(index); }
    void BoxFocused(int index) { boxes_.Focused(index); }
    void BoxLostFocus(int index);
    void Zoom(int index);

    engine::Recordset& Recordset() { return *recordset_; }
    const std::shared_ptr<engine::Recordset>& RecordsetPtr() const { return recordset_; }
    const QString& TableName() const { return tableName_; }
    std::int32_t RowCount() const { return rowCount_; }
    bool Editing() const { return change_.Editing(); }
    bool Adding() const { return change_.Adding(); }
    bool Changing() const { return change_.Changing(); }
    bool Changed() const { return boxes_.Changed(); }
    int FieldCount() const;

private:
    void Display();
    // Throws the engine's error.
    void ApplyIndex(const QString& entry);

    db::Session& session_;
    std::shared_ptr<engine::Recordset> recordset_;
    TableObjView& view_;
    FieldBoxes boxes_;
    RecordChange change_;
    QString tableName_;
    std::int32_t rowCount_ = 0;
    bool unloaded_ = false;
    // The row to come back to when a change is cancelled; empty when the table had none.
    QByteArray bookmark_;
};

}  // namespace veranth::views
