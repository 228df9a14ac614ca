#pragma once

namespace veranth::db {

class Session;

// `OpenODBCDatabase`: the ODBC logon. Shown, the window frmODBCLogon is filled from the
// connection state for the user to complete; silent (the product openers), its OK runs at once
// with the state's values and no window. After a successful open the menus and windows are
// updated as after any open. True when a database was opened.
bool OpenODBCDatabase(Session& session, bool showLogon);

// File > New > ODBC...: asks for the driver, a name for the new data source and the driver's
// keys, registers it and offers the logon for it.
void NewOdbcDataSource(Session& session);

}  // namespace veranth::db
