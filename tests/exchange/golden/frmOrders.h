/*
 * Declares the widget class behind a generated data-entry form: button clicks and the data
 * control's Error, Reposition and Validate events go to private handlers, and closeEvent is
 * overridden. The session is held by reference, so it must outlive the form.
 */
#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
namespace Ui {
class frmOrders;
}
QT_END_NAMESPACE

namespace veranth::db {
class Session;
}

// A data-entry form bound to Veranth's data control, as the Data Form Designer made it.
class FrmOrders : public QWidget {
    Q_OBJECT

public:
    explicit FrmOrders(veranth::db::Session& session, QWidget* parent = nullptr);
    ~FrmOrders() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdRefresh_Click();
    void cmdUpdate_Click();
    void cmdClose_Click();
    void Data1_Error(int dataErr, const QString& description, int* response);
    void Data1_Reposition();
    void Data1_Validate(int action, bool* save);
    void RestoreCursor();

    veranth::db::Session& session;
    bool waitCursor = false;
    Ui::frmOrders* ui;
};
