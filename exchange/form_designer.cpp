/*
 * Backs the Data Form Designer: it opens a record source as a recordset, fills the available list
 * with its field names, lets names move into the included list, and builds the form's three files
 * from that. SourceChosen comes before IncludeFields and the FieldLists moves, since ChosenFields
 * and Build read the open recordset_ and lists_.selected. Check and Build share one sequence of
 * refusals, each shown through Refuse; Build then writes the .ui, .h and .cpp through
 * WriteFilesTogether. SourceEdited is the one reset, also run by the destructor.
 */
#include "exchange/form_designer.h"

#include "db/error_report.h"
#include "db/session.h"
#include "db/status.h"
#include "engine/errors.h"
#include "engine/querydef.h"
#include "engine/recordset.h"
#include "engine/tabledef.h"
#include "exchange/files_together.h"
#include "exchange/form_writers.h"

#include <QDir>
#include <QFileInfo>

namespace veranth::exchange {
namespace {

using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

const QString kTitle = QStringLiteral("Veranth");
const QString kFolderSetting = QStringLiteral("DataFormFolder");

// The entry at `index`, or the last one when the list got shorter; -1 for an empty list.
int KeepPosition(const QStringList& list, int index) { return list.isEmpty() ? -1 : std::min(index, static_cast<int>(list.size()) - 1); }

// The pointer as it was when the object goes.
class BusyPointer {
public:
    // Busy is set while the object lives and cleared when it goes, on any path out of the scope,
    // an exception included.
    explicit BusyPointer(db::Session& session) : session_(session) { session_.Status().SetBusy(true); }
    ~BusyPointer() { session_.Status().SetBusy(false); }

private:
    db::Session& session_;
};

}  // namespace

void FieldLists::MoveOne() {
    // An out-of-range selection does nothing.
    if (allIndex < 0 || allIndex >= all.size()) return;
    selected.append(all.takeAt(allIndex));
    selectedIndex = static_cast<int>(selected.size()) - 1;
    // The taken entry is now last in selected and chosen there; in all the same index stays
    // chosen, or the new last one: taking index 2 of 3 entries leaves 2 and selects 1, and taking
    // the only one gives -1.
    allIndex = KeepPosition(all, allIndex);
}

void FieldLists::MoveAll() {
    if (all.isEmpty()) return;
    selected.append(all);
    all.clear();
    allIndex = -1;
    // All names are now in selected, after any already there, and its first entry is chosen.
    selectedIndex = 0;
}

void FieldLists::RemoveAll() {
    if (selected.isEmpty()) return;
    all.append(selected);
    selected.clear();
    selectedIndex = -1;
    // The returned names follow those left in all, and the last one is chosen.
    allIndex = static_cast<int>(all.size()) - 1;
}

void FieldLists::RemoveOne() {
    if (selectedIndex < 0 || selectedIndex >= selected.size()) return;
    all.append(selected.takeAt(selectedIndex));
    allIndex = static_cast<int>(all.size()) - 1;
    selectedIndex = KeepPosition(selected, selectedIndex);
}

void FieldLists::Up() {
    // Nothing happens for the first entry or with no selection.
    if (selectedIndex <= 0 || selectedIndex >= selected.size()) return;
    selected.swapItemsAt(selectedIndex, selectedIndex - 1);
    --selectedIndex;
}

void FieldLists::Down() {
    // With an empty list size() - 1 is -1, so every index returns here.
    if (selectedIndex < 0 || selectedIndex >= selected.size() - 1) return;
    selected.swapItemsAt(selectedIndex, selectedIndex + 1);
    ++selectedIndex;
}

// Both lists empty and both selections back to -1.
void FieldLists::Clear() { *this = FieldLists(); }

FormDesigner::FormDesigner(db::Session& session) : session_(session) {}

// Closes any recordset still open.
FormDesigner::~FormDesigner() { SourceEdited(); }

QStringList FormDesigner::Sources() const {
    QStringList names;
    if (!session_.database) return names;
    auto& tables = session_.database->tableDefs();
    for (int i = 0; i < tables.count(); ++i) {
        const auto table = tables.item(i);
        // System and hidden tables are left out; every stored query is listed after the tables.
        if (table->isSystem() || (table->attributes() & engine::table_attr::kHidden)) continue;
        names.append(table->name());
    }
    auto& queries = session_.database->queryDefs();
    for (int i = 0; i < queries.count(); ++i) names.append(queries.item(i)->name());
    return names;
}

void FormDesigner::SourceEdited() {
    // The database may have gone before the window: its recordsets are closed already.
    if (recordset_) db::IgnoringErrors([&] { recordset_->close(); });
    recordset_.reset();
    openedText_.clear();
    lists_.Clear();
}

bool FormDesigner::SourceChosen(const QString& text) {
    // An empty text opens and closes nothing: the answer is whether a source is already open.
    if (text.isEmpty()) return SourceOpen();
    // Choosing the text opened last again keeps the recordset and the lists, moves already made
    // included.
    if (recordset_ && text == openedText_) return true;
    // Any other text first drops the old recordset and empties both lists.
    SourceEdited();
    if (!session_.database) {
        Refuse(QStringLiteral("No database is open."));
        return false;
    }
    BusyPointer busy(session_);
    try {
        recordset_ = session_.database->openRecordset(text);
        openedText_ = text;
        auto& fields = recordset_->fields();
        for (int i = 0; i < fields.count(); ++i) lists_.all.append(fields.item(i)->name());
        // The first field is chosen, or none for a source without fields.
        lists_.allIndex = lists_.all.isEmpty() ? -1 : 0;
        return true;
    } catch (const engine::EngineError& e) {
        // The lists stay empty, as SourceEdited left them.
        recordset_.reset();
        session_.Status().SetBusy(false);
        Refuse(e.description());
        return false;
    }
}

bool FormDesigner::IncludeFields(const QStringList& names) {
    if (names.isEmpty()) {
        lists_.MoveAll();
        return true;
    }
    for (const QString& name : names) {
        // The search runs from the end of all, without regard to case; a name not found there is
        // reported as named twice when it is already included.
        qsizetype at = lists_.all.size() - 1;
        while (at >= 0 && lists_.all[at].compare(name, Qt::CaseInsensitive) != 0) --at;
        if (at < 0) {
            const bool twice = lists_.selected.contains(name, Qt::CaseInsensitive);
            Refuse(twice ? QStringLiteral("The field %1 is named twice.").arg(name)
                         : QStringLiteral("There is no field %1 in %2.").arg(name, openedText_));
            return false;
        }
        lists_.allIndex = static_cast<int>(at);
        // Names moved before a failing one stay included.
        lists_.MoveOne();
    }
    return true;
}

std::vector<DesignField> FormDesigner::ChosenFields() const {
    std::vector<DesignField> chosen;
    for (const QString& name : lists_.selected) {
        // Needs an open recordset; each selected name came from its fields.
        const auto field = recordset_->field(name);
        chosen.push_back({field->name(), field->type(), field->size()});
    }
    return chosen;
}

void FormDesigner::Refuse(const QString& text, int icon) {
    session_.Prompter().Inform(text, kTitle, static_cast<MessageIcon>(icon));
}

// Cheap checks first; the source is opened before the column and name checks, and the field count
// is tested last against kMaxFormFields.
bool FormDesigner::Check(const QString& formName, const QString& sourceText) {
    if (formName.isEmpty()) {
        Refuse(QStringLiteral("Form Name cannot be blank!"), static_cast<int>(MessageIcon::Critical));
        return false;
    }
    if (sourceText.isEmpty()) {
        Refuse(QStringLiteral("You must enter a RecordSource!"));
        return false;
    }
    if (!SourceChosen(sourceText)) return false;
    if (lists_.selected.isEmpty()) {
        Refuse(QStringLiteral("You must include some Columns!"));
        return false;
    }
    if (const QString wrong = CheckFormName(formName); !wrong.isEmpty()) {
        Refuse(wrong, static_cast<int>(MessageIcon::Critical));
        return false;
    }
    if (lists_.selected.size() > kMaxFormFields) {
        Refuse(QStringLiteral("A form can hold at most %1 fields; %2 are included.").arg(kMaxFormFields).arg(lists_.selected.size()));
        return false;
    }
    return true;
}

std::optional<BuiltForm> FormDesigner::Build(const QString& formName, const QString& sourceText, const QString& folder, bool dryRun) {
    if (!Check(formName, sourceText)) return std::nullopt;
    const QFileInfo target(folder);
    // The folder is checked only after Check has passed.
    if (folder.isEmpty() || !target.isDir()) {
        Refuse(QStringLiteral("The folder %1 does not exist.").arg(folder));
        return std::nullopt;
    }
    if (!target.isWritable()) {
        Refuse(QStringLiteral("The folder %1 cannot be written to.").arg(folder));
        return std::nullopt;
    }

    DataSourceText source{session_.database->name(), session_.database->connect(), sourceText};
    const FormLayout form = LayOutForm(formName, recordset_->name(), ChosenFields(), source);
    const QDir dir(target.absoluteFilePath());
    BuiltForm built{form.formName, {}};
    // The order .ui, .h, .cpp is relied on below, where the three files are paired with their
    // writers by index.
    for (const char* suffix : {".ui", ".h", ".cpp"}) built.files.append(dir.filePath(form.formName + QLatin1String(suffix)));

    QStringList existing;
    for (const QString& file : built.files)
        if (QFileInfo::exists(file)) existing.append(QFileInfo(file).fileName());
    // Only the names of files already there are listed; any answer but Yes leaves everything as it
    // was.
    if (!existing.isEmpty()) {
        const MessageResult answer = session_.Prompter().Message(
            {QStringLiteral("%1 already exist in %2.\r\n\r\nReplace?").arg(existing.join(QStringLiteral(", ")), dir.path()), kTitle,
             MessageButtons::YesNo, MessageIcon::Question, 2});
        if (answer != MessageResult::Yes) return std::nullopt;
    }
    // A dry run returns after the replace question too, so it asks as a real build would.
    if (dryRun) return built;

    const std::vector<FileContents> files = {
        {built.files[0], WriteFormUi(form)}, {built.files[1], WriteFormHeader(form)}, {built.files[2], WriteFormSource(form)}};
    QString error;
    if (!WriteFilesTogether(files, &error)) {
        // Per WriteFilesTogether, nothing of the form was changed when it fails.
        Refuse(error + QStringLiteral("\r\nNo file of the form was written."));
        return std::nullopt;
    }
    // The folder once, so a deep project path does not stretch the status line.
    QStringList names;
    for (const QString& file : built.files) names.append(QFileInfo(file).fileName());
    db::ShowStatus(session_, QStringLiteral("%1 written in %2").arg(names.join(QStringLiteral(", ")), dir.path()));
    return built;
}

std::optional<QString> FormDesigner::TargetFolder() {
    // The host's project folder wins without asking; otherwise the browser opens at the folder
    // remembered last, and a cancel or empty choice is not saved.
    if (!session_.host.projectFolder.isEmpty()) return session_.host.projectFolder;
    const QString last = session_.Store().GetUserSetting(kFolderSetting, QString());
    const std::optional<QString> chosen = session_.Prompter().BrowseFolder(QStringLiteral("Folder for the form's files"), last);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    session_.Store().SaveUserSetting(kFolderSetting, *chosen);
    return chosen;
}

}  // namespace veranth::exchange
