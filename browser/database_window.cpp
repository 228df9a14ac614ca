/*
 * Shows a DatabaseTree in a QTreeWidget. The tree holds each node's text, tag and children, and
 * items_ maps the same keys to the widget items that mirror them. Clicks fill a node's children
 * lazily and attach them as items. A right-click or double-click records popupKey_, and the
 * popup's Rename, Open, Edit, Delete and Design commands act on that key. Label edits pass through
 * RenameDelegate to CommitRename, so a label changes only after the tree accepts the rename.
 * Closing the window closes the session's database and saves its placement.
 */
#include "browser/database_window.h"

#include "browser/child_placement.h"
#include "browser/object_commands.h"
#include "browser/property_window.h"
#include "db/connection.h"
#include "db/session.h"
#include "db/status.h"
#include "engine/conversions.h"
#include "platform/settings_store.h"
#include "platform/widgets/form_helpers.h"
#include "views/name_helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace veranth::browser {
namespace {

// Setting keys and default twips handed to SaveChildPlacement; the width and height defaults match
// those the constructor reads.
constexpr PlacementKeys kPlacement{"DBWindowTop", "DBWindowLeft", "DBWindowWidth", "DBWindowHeight", "0", "0", "3835", "3870"};

// Maps a node kind to a standard style icon; a value outside the switch gets an empty icon.
QIcon ImageFor(NodeImage image) {
    QStyle* style = QApplication::style();
    switch (image) {
        case NodeImage::Table: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
        case NodeImage::Query: return style->standardIcon(QStyle::SP_FileDialogContentsView);
        case NodeImage::Index: return style->standardIcon(QStyle::SP_FileDialogListView);
        case NodeImage::Property: return style->standardIcon(QStyle::SP_FileDialogInfoView);
        case NodeImage::Attached: return style->standardIcon(QStyle::SP_FileLinkIcon);
        case NodeImage::Field: return style->standardIcon(QStyle::SP_FileIcon);
    }
    return {};
}

// Label edits, however they start (F2, a click on the selected node, the popup's Rename), end
// here instead of in the item: the label changes only once the engine has renamed the object.
class RenameDelegate : public QStyledItemDelegate {
public:
    using Commit = std::function<void(const QString& key, const QString& newText)>;
    RenameDelegate(Commit commit, QObject* parent) : QStyledItemDelegate(parent), commit_(std::move(commit)) {}

    // Never writes to the model. It reads the node key from kNodeKeyRole and queues commit on the
    // parent, so CommitRename runs after the editor has closed. Editors that are not line edits
    // are ignored.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* box = qobject_cast<QLineEdit*>(editor);
        if (!box) return;
        const QString key = index.data(kNodeKeyRole).toString();
        const QString newText = box->text();
        // After the editor has gone: the engine's refusal is shown in a message box, which must not
        // take the focus from an editor that is still closing.
        QMetaObject::invokeMethod(parent(), [commit = commit_, key, newText] { commit(key, newText); }, Qt::QueuedConnection);
    }

private:
    Commit commit_;
};

// Reads a user setting as text, falling back to the default text, and turns it into a number with
// engine::val.
double Setting(db::Session& session, const char* key, const char* defaultText) {
    return engine::val(session.Store().GetUserSetting(QLatin1String(key), QLatin1String(defaultText)));
}

}  // namespace

FrmDatabase::FrmDatabase(db::Session& session, QMenu* popup, QWidget* parent)
    : QWidget(parent), session_(session), popup_(popup), view_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("frmDatabase"));
    setWindowTitle(QStringLiteral("Database Window"));
    setProperty("tag", QStringLiteral("Database"));
    view_->setObjectName(QStringLiteral("tvDatabase"));
    view_->setHeaderHidden(true);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Editing starts with the edit key or a click on an item that is already selected.
    view_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The double-click's own toggle is the only one.
    view_->setExpandsOnDoubleClick(false);
    // Nodes are dragged to the SQL window; nothing is dropped on the tree.
    view_->setDragEnabled(true);
    view_->setDragDropMode(QAbstractItemView::DragOnly);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(view_);
    view_->setItemDelegate(new RenameDelegate([this](const QString& key, const QString& newText) { CommitRename(key, newText); }, this));
    // The starting size comes from the stored twips, converted to pixels for this widget.
    resize(platform::TwipsToPixels(this, Setting(session_, "DBWindowWidth", "3835")),
           platform::TwipsToPixels(this, Setting(session_, "DBWindowHeight", "3870")));

    connect(view_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { ClickNode(item->data(0, kNodeKeyRole).toString()); });
    connect(view_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { DoubleClickNode(item->data(0, kNodeKeyRole).toString()); });
    // If nothing is under the pointer, the same height is tried 800 and then 1,200 twips from the
    // left edge. When still nothing is found, RightClickNode gets an empty key, and the popup
    // shows anyway.
    connect(view_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = view_->itemAt(at);
        // Beside a short label the pointer misses the node; the same height further in finds it.
        for (int twips : {800, 1200}) {
            if (item) break;
            item = view_->itemAt(platform::TwipsToPixels(this, twips), at.y());
        }
        RightClickNode(item ? item->data(0, kNodeKeyRole).toString() : QString());
        if (popup_) popup_->popup(view_->viewport()->mapToGlobal(at));
    });
}

// Expects tree_ to know the key. The item is recorded in items_ so later lookups by key find it,
// and it is editable only where the tree allows a rename.
QTreeWidgetItem* FrmDatabase::MakeItem(const QString& key) {
    const TreeNode* node = tree_.Node(key);
    auto* item = new QTreeWidgetItem(QStringList{node->text});
    item->setIcon(0, ImageFor(node->image));
    item->setData(0, kNodeKeyRole, key);
    item->setData(0, kNodeTagRole, node->tag);
    Qt::ItemFlags flags = item->flags();
    if (tree_.CanRename(key)) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    // Groups show their expander before their first click fills them.
    if (node->tag == QLatin1String("Fields") || node->tag == QLatin1String("Indexes") || node->tag == QLatin1String("Properties") ||
        node->tag == QLatin1String("Field") || node->tag == QLatin1String("Index"))
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    items_.insert(key, item);
    return item;
}

// Depth-first: each key gets an item under its parent, and then the children the tree already
// holds. A parent with no item leaves the call with nothing added.
void FrmDatabase::AddChildren(const QString& parentKey, const QStringList& keys) {
    QTreeWidgetItem* parent = items_.value(parentKey);
    if (!parent) return;
    for (const QString& key : keys) {
        parent->addChild(MakeItem(key));
        AddChildren(key, tree_.Children(key));
    }
}

// view_->clear deletes every item, so items_ is cleared with it to drop keys that would point at
// deleted items, and then the tree is reloaded.
void FrmDatabase::LoadDatabase() {
    view_->clear();
    items_.clear();
    tree_.Load(session_);
    for (const QString& key : tree_.Roots()) {
        view_->addTopLevelItem(MakeItem(key));
        AddChildren(key, tree_.Children(key));
    }
}

// The busy state and status message surround only the reload, and the message is cleared
// afterwards.
void FrmDatabase::RefreshTableList() {
    db::ShowStatus(session_, QStringLiteral("Refreshing Table List"), true);
    session_.Status().SetBusy(true);
    LoadDatabase();
    session_.Status().SetBusy(false);
    db::ShowStatus(session_, QString());
}

// tree_.Click returns the keys it newly filled. A node that ends up childless loses the expander
// MakeItem forced on it.
void FrmDatabase::ClickNode(const QString& key) {
    AddChildren(key, tree_.Click(session_, key));
    if (QTreeWidgetItem* item = items_.value(key)) {
        if (item->childCount() > 0) item->setExpanded(true);
        else item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
}

void FrmDatabase::RightClickNode(const QString& key) {
    popupKey_ = key;
    DatabaseTree::SetPopupItems(session_, tree_.Node(key));
}

// Only opens the editor; the rename itself arrives later through the delegate and CommitRename.
void FrmDatabase::RenamePopupNode() {
    QTreeWidgetItem* item = items_.value(popupKey_);
    if (!item || !tree_.CanRename(popupKey_)) return;
    view_->setCurrentItem(item);
    view_->editItem(item);
}

// Unchanged text does nothing. Whether the rename succeeds or fails, the label is reset from the
// tree's text, so a refused rename shows the old name again.
void FrmDatabase::CommitRename(const QString& key, const QString& newText) {
    QTreeWidgetItem* item = items_.value(key);
    const TreeNode* node = tree_.Node(key);
    if (!item || !node || newText == node->text) return;
    const QString failure = tree_.Rename(session_, key, newText);
    if (!failure.isEmpty()) session_.Prompter().Inform(failure);
    item->setText(0, tree_.Node(key)->text);
    view_->setCurrentItem(item);
}

void FrmDatabase::SaveGeometry() { SaveChildPlacement(session_, this, kPlacement); }

// Expansion is toggled here because the view's own double-click expansion is off. Setting
// popupKey_ makes Edit and Open act on this node: properties open the editor, anything else opens.
void FrmDatabase::DoubleClickNode(const QString& key) {
    const TreeNode* node = tree_.Node(key);
    if (!node) return;
    if (QTreeWidgetItem* item = items_.value(key)) item->setExpanded(!item->isExpanded());
    popupKey_ = key;
    if (node->tag == QLatin1String("Property")) EditPopupNode();
    else OpenPopupNode();
}

void FrmDatabase::OpenPopupNode() { OpenNode(session_, tree_.Node(popupKey_)); }

// Each property goes to a modal FrmProperty, and its OK result is returned. Only the keys
// EditPropertyNode returns are relabelled.
void FrmDatabase::EditPopupNode() {
    const PropertyEditor editor = [this](engine::Property& property) {
        FrmProperty dialog(session_.Prompter(), this);
        dialog.SetPropObject(&property);
        dialog.exec();
        return dialog.OK();
    };
    for (const QString& key : EditPropertyNode(session_, tree_, popupKey_, editor))
        if (QTreeWidgetItem* item = items_.value(key)) item->setText(0, tree_.Node(key)->text);
}

// If DeleteNode fails, nothing changes. Deleting the item also deletes its child items, so every
// key of the subtree leaves items_ first.
void FrmDatabase::DeletePopupNode() {
    const QString key = popupKey_;
    QTreeWidgetItem* item = items_.value(key);
    // The node's subtree is read before the tree forgets it.
    QStringList gone;
    const std::function<void(const QString&)> collect = [&](const QString& k) {
        gone.append(k);
        for (const QString& child : tree_.Children(k)) collect(child);
    };
    collect(key);
    if (!DeleteNode(session_, tree_, key)) return;
    for (const QString& k : gone) items_.remove(k);
    delete item;
    popupKey_.clear();
}

// A table asks for design by its name without the attach suffix. A query selects its item and
// sends its stored SQL only when that SQL can be read.
void FrmDatabase::DesignPopupNode() {
    const TreeNode* node = tree_.Node(popupKey_);
    if (!node) return;
    try {
        if (node->tag == QLatin1String("Table")) {
            Q_EMIT TableDesignRequested(views::CutAttachSuffix(node->text));
        } else if (node->tag == QLatin1String("Query")) {
            if (QTreeWidgetItem* item = items_.value(popupKey_)) view_->setCurrentItem(item);
            if (const std::optional<QString> sql = StoredQuerySql(session_, node)) Q_EMIT QuerySqlRequested(*sql);
        }
    } catch (const std::exception&) {
        // Design reports nothing: a query that cannot be read leaves the SQL window as it was.
    }
}

void FrmDatabase::closeEvent(QCloseEvent* event) {
    // Closing the window closes the database; pending changes may keep the database open while
    // the window itself goes.
    db::CloseDatabase(session_);
    // The placement is saved after the database is closed, and unloaded_ records that the window
    // has gone.
    SaveGeometry();
    unloaded_ = true;
    event->accept();
}

}  // namespace veranth::browser
