#pragma once

#include "db/odbc_logon.h"
#include "platform/widgets/centered_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace veranth::db {
class Session;
}

namespace veranth::app {

// frmODBCLogon: the parts of an ODBC connection, the data sources and drivers the driver
// manager knows, and the registration of a new source. The open itself is the logic's
// (db/odbc_logon.h); the window fills its boxes and reacts to the outcome.
class FrmODBCLogon : public platform::CenteredDialog {
    Q_OBJECT
public:
    explicit FrmODBCLogon(db::Session& session, QWidget* parent = nullptr);
    ~FrmODBCLogon() override;

    // The last OK opened a database.
    bool DBOpened() const { return dbOpened_; }
    // Fills the data-source and driver lists from the driver manager.
    void GetDSNsAndDrivers();

    void OkClicked();
    void RegisterClicked();
    void reject() override;  // Cancel, and the Escape key
    void done(int result) override;

private:
    db::OdbcLogonValues Values() const;
    void Fill(const db::OdbcLogonValues& values);
    void DsnChanged();
    void Unload();

    db::Session& session_;
    QComboBox* cboDSNList_;
    QLineEdit* txtUID_;
    QLineEdit* txtPWD_;
    QLineEdit* txtDatabase_;
    QComboBox* cboDrivers_;
    QLineEdit* txtServer_;
    QLabel* lblDriver_;
    QLabel* lblServer_;
    bool dbOpened_ = false;
    bool unloaded_ = false;
};

}  // namespace veranth::app
