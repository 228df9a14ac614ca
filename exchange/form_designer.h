#pragma once

#include "exchange/form_layout.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace veranth::db {
class Session;
}
namespace veranth::engine {
class Recordset;
}

namespace veranth::exchange {

// Two lists with one selected entry each, and the moves between them of the designer's
// buttons. A selection of -1 means none.
struct FieldLists {
    QStringList all, selected;
    int allIndex = -1, selectedIndex = -1;

    void MoveOne();     // ">" or a double-click in the available fields
    void MoveAll();     // ">>"
    void RemoveAll();   // "<<"
    void RemoveOne();   // "<" or a double-click in the included fields
    void Up();
    void Down();
    void Clear();
};

// What a build wrote, or would write.
struct BuiltForm {
    QString formName;  // "frmOrders"
    QStringList files;  // the .ui, .h and .cpp paths
};

// The Data Form Designer apart from its window: the record source, the two field lists and the
// build. Every message goes through the session's prompter, titled "Veranth".
class FormDesigner {
public:
    explicit FormDesigner(db::Session& session);
    ~FormDesigner();

    // The current database's tables (neither system nor hidden) and stored queries.
    QStringList Sources() const;

    // Any edit of the record source text: the open recordset goes, both lists are emptied.
    void SourceEdited();
    // The record source chosen or left: opened unless it is the text opened last. A failure is
    // shown in an OK box and leaves both lists empty. False when nothing is open.
    bool SourceChosen(const QString& text);
    bool SourceOpen() const { return recordset_ != nullptr; }

    FieldLists& Lists() { return lists_; }
    const FieldLists& Lists() const { return lists_; }

    // Moves the named fields (matched without regard to case) to the included list, in the order
    // given; all of them when none is named. False, with a message, for a name not in the source.
    bool IncludeFields(const QStringList& names);

    // The build's first checks (name, record source, fields), each refusal shown. A window asks
    // for the folder only after them.
    bool Check(const QString& formName, const QString& sourceText);

    // The build's checks and the files, into `folder`. Existing files are replaced only when the
    // user says Yes. A dry run checks everything and writes nothing. Nothing when refused; every
    // refusal has been shown.
    std::optional<BuiltForm> Build(const QString& formName, const QString& sourceText, const QString& folder, bool dryRun = false);

    // Where the form goes: the host's project folder, else the folder asked for (and remembered).
    // Nothing when the user cancels.
    std::optional<QString> TargetFolder();

private:
    void Refuse(const QString& text, int icon = 0);
    std::vector<DesignField> ChosenFields() const;

    db::Session& session_;
    std::shared_ptr<engine::Recordset> recordset_;
    QString openedText_;
    FieldLists lists_;
};

}  // namespace veranth::exchange
