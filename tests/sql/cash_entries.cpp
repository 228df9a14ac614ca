/*
 * Resets CashEntries to five known rows for SQL tests, deleting existing entries first so that
 * counts and sums depend only on these rows.
 */
#include "tests/sql/cash_entries.h"

namespace veranth::engine::sql::testing {

void fillCashEntries(Database& main) {
    main.execute(QStringLiteral("DELETE FROM CashEntries"));
    const char* entries[] = {
        "1, 1, 1, 10.50, #05 Jan 2003#, 'Fee paid'", "2, 1, 2, 5, #05 Jan 2004#, 'fee refund'",
        "3, 1, 1, 1.25, #06 Jan 2004#, NULL",        "4, 2, 1, 100, #07 Jan 2004#, 'Interest'",
        "5, 3, NULL, 7, #08 Jan 2004#, ' Fee '",
    };
    // Each entry is spliced verbatim into the VALUES list, so its fields must follow the column
    // order named in the INSERT.
    for (const char* e : entries)
        main.execute(QStringLiteral("INSERT INTO CashEntries (CashEntryRef, AccountRef, Type, Amount, PostingDate, Description) "
                                    "VALUES (%1)").arg(QLatin1String(e)));
}

}  // namespace veranth::engine::sql::testing
