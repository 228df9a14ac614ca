#pragma once

#include "wizards/merge_source.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace veranth::db {
class Session;
}

namespace veranth::wizards {

// frmFind, "Find text...": finds the typed text in a list from the item after the selected one.
class FrmFind : public QDialog {
    Q_OBJECT
public:
    explicit FrmFind(QWidget* parent = nullptr);

    // The list searched.
    void SetListBx(QListWidget* list) { listBx_ = list; }
    QListWidget* ListBx() const { return listBx_; }
    // `FindTextInListbox`: selects the next item holding the text and turns the list's text blue;
    // nothing changes when none does.
    void FindTextInListbox();

private:
    void Cancel();

    QListWidget* listBx_ = nullptr;
    QLineEdit* txtFind_;
};

// frmqorMrg, "CV Mailmerge Source": the merge source's header fields beside the current record's
// values, kept aligned, and the counts that show a misaligned record. A child of the main window's
// work area.
class FrmQorMrg : public QWidget {
    Q_OBJECT
public:
    // Opens the file at once: error 53 naming it when it cannot be opened.
    FrmQorMrg(db::Session& session, const QString& path, QWidget* parent = nullptr);

    QListWidget* List1() const { return list1_; }
    QListWidget* List2() const { return list2_; }
    QListWidget* List3() const { return list3_; }
    const MergeSource& Source() const { return source_; }

    void Next();
    void Reset();

    // Opened modally by F3 or Ctrl+F in a list; tests answer it through this hook.
    std::function<void(FrmFind&)> runFind;

    // The lists are placed by hand, so the window says its own size: the frame of the work area
    // opens at it.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenMergeSource();
    void Fill(QListWidget* list, const QStringList& items);
    void ShowFieldCounts();
    void ArrangeMergeLists();
    void Align(QListWidget* from, QListWidget* to);
    void Say(const QString& text);

    db::Session& session_;
    MergeSource source_;
    QListWidget* list1_;
    QListWidget* list2_;
    QListWidget* list3_;
    QPushButton* cmdReset_;
    QPushButton* cmdNext_;
    QPushButton* cmdClose_;
};

}  // namespace veranth::wizards
