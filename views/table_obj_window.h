#pragma once

#include "views/field_pairs.h"
#include "views/table_obj_view.h"

#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace veranth::db {
class Session;
}
namespace veranth::engine {
class Recordset;
}

namespace veranth::views {

class FormHeightSnapper;
class FrmSeek;

// frmTableObj: a table-type recordset one record at a time in the field-form view's column of
// labels and value boxes, with the current index chosen from cboIndexes, Seek on it, and first /
// previous / next / last buttons and keys. It owns its recordset and closes it when it unloads.
class FrmTableObj : public QWidget, private TableObjView, private FieldPairsHandler {
    Q_OBJECT
public:
    FrmTableObj(db::Session& session, std::shared_ptr<engine::Recordset> recordset, QWidget* parent = nullptr);
    ~FrmTableObj() override;

    std::shared_ptr<engine::Recordset> MrsFormRecordset() const { return form_.RecordsetPtr(); }
    TableObjForm& Form() { return form_; }
    bool Loaded() const { return loaded_; }
    FrmSeek* SeekDialog() const;
    FieldScrollArea& FieldArea() { return pairs_->Scroll(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // TableObjView
    QString FieldText(int index) const override;
    void SetFieldText(int index, const QString& text) override;
    QString ShowZoom(const ZoomRequest& request) override;
    void SetStatusText(const QString& text) override;
    void SetChanging(bool changing) override;
    void FocusFirstBox() override;
    SeekRequest ShowSeekDialog() override;
    // FieldPairsHandler
    void BoxEdited(int index) override { form_.BoxEdited(index); }
    void BoxFocused(int index) override { form_.BoxFocused(index); }
    void BoxLostFocus(int index) override { form_.BoxLostFocus(index); }
    void ZoomRequested(int index) override { form_.Zoom(index); }
    bool Changing() const override { return form_.Changing(); }
    bool PreviewKey(QKeyEvent* event) override;

    void BuildControls();
    void LayOut();
    void CloseWindow();
    int Px(double twips) const;
    double Tw(int pixels) const;

    db::Session& session_;
    TableObjForm form_;
    bool loaded_ = false;
    QWidget* picViewButtons_ = nullptr;
    QWidget* picChangeButtons_ = nullptr;
    QLabel* lblIndex_ = nullptr;
    QComboBox* cboIndexes_ = nullptr;
    QWidget* picFieldHeader_ = nullptr;
    QLabel* lblFieldHdr_ = nullptr;
    QLabel* lblFieldValue_ = nullptr;
    FieldPairs* pairs_ = nullptr;
    FormHeightSnapper* snapper_ = nullptr;
    QWidget* picStatBox_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    // cmdFirst, cmdPrevious, cmdNext, cmdLast.
    std::vector<QPushButton*> navigation_;
};

}  // namespace veranth::views
