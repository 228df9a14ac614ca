#pragma once

#include "tests/support/session_fixture.h"

#include <QDir>
#include <QMap>

namespace veranth::exchange::testing {

// Orders.mdb open in a session: Orders(OrderID Counter key, CustomerName Text 50, Shipped
// Boolean, Notes Memo, Amount Currency) with three rows, a stored query and a parameter query;
// Documents(DocRef Counter key, Title Text 80, Scan Long Binary, Pages Long), empty.
struct OrdersSite {
    veranth::testing::SessionFixture f;
    db::Session& s = f.session;
    QString databasePath;
    QString folder;  // an empty project folder

    OrdersSite();
    // Every file of the folder with its bytes.
    QMap<QString, QByteArray> FolderContents() const;
    QStringList Messages() const { return f.Messages(); }
};

}  // namespace veranth::exchange::testing
