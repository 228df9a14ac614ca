/*
 * Builds the transfer's selection query and the names derived from each record: client and plan
 * folder names, path splits and the log file's name. BuildTransferQuery joins each image to its
 * diary entry, type, client, group membership, document batch and policy, then filters by the
 * selection. ClientFolderName and PlanFolderName build folder names from those fields and pass
 * them through CleanName. UniqueLogName picks a free log name using an existence test supplied by
 * the caller.
 */
#include "wizards/document_transfer_names.h"

#include "engine/conversions.h"

namespace veranth::wizards {
namespace {

QString TextOf(const engine::Value& value) { return value.isMissing() ? QString() : engine::toText(value); }
QString Trimmed(const engine::Value& value) { return TextOf(value).trimmed(); }

// The characters CleanName replaces, in the order it replaces them.
const QString kUnsafeCharacters = QStringLiteral("<>\"/\\*?<>|:#%&{}~");

}  // namespace

QString BuildTransferQuery(const TransferSelection& s) {
    QString sql = QStringLiteral(
        "SELECT i.ImageRef, i.Path AS iPath, i.DocumentName AS iDocumentName, i.LetterDate AS iLetterDate, i.Subject AS iSubject, "
        "de.DiaryRef, de.ToDoBy AS deDiaryDate, de.Subject AS deSubject, "
        "dt.TypeName AS dtType, dtc.CategoryName AS dtCategory, "
        "c.ClientRef, c.AccountNumber, c.Surname AS cClientSurname, c.Initials AS cClientInitials, "
        "c.PartnerSurname AS cPartnerSurname, c.PartnerInitials AS cPartnerInitials, "
        "db.DocumanBatchRef, db.Path AS dbPath, "
        "de.PolicyRef , p.PolicyNumber, s.SchemeRef, s.SchemeName, m.ShortName "
        "FROM ((((((Images AS i "
        "LEFT JOIN DiaryEntries AS de ON i.DiaryRef = de.DiaryRef) "
        "LEFT JOIN DiaryTypes AS dt ON de.DiaryTypeRef = dt.DiaryTypeRef) "
        "LEFT JOIN DiaryTypeCategories AS dtc ON dt.DiaryTypeCategoryRef = dtc.DiaryTypeCategoryRef) "
        "LEFT JOIN Clients AS c ON de.ClientRef = c.ClientRef) "
        "LEFT JOIN ClientGroupEntries cge ON c.ClientRef = cge.ClientRef) "
        "LEFT JOIN DocumanBatch AS db ON i.DocumentNumber = db.DocumanBatchRef) "
        "LEFT JOIN ((Policies p LEFT JOIN Schemes s ON p.SchemeRef = s.SchemeRef) "
        "LEFT JOIN Managers m ON m.ManagerRef = s.ManagerRef) ON p.PolicyRef = de.PolicyRef "
        "WHERE i.Path IS NOT NULL ");
    // -1 is the "All Clients" root, which applies no group filter.
    if (s.group != -1) sql += QStringLiteral("AND cge.ClGroupRef = %1 ").arg(s.group);
    // If both kinds are included, or neither, the batch column is not filtered. Documents alone
    // keep rows with a batch; attachments alone keep rows without one.
    if (s.includeAttachments != s.includeDocuments)
        sql += s.includeDocuments ? QStringLiteral("AND db.DocumanBatchRef IS NOT NULL ") : QStringLiteral("AND db.DocumanBatchRef IS NULL ");
    // Digits only reach here, so the bounds can stand in the statement as they are.
    if (!s.minimumRef.isEmpty()) sql += QStringLiteral("AND i.ImageRef => ") + s.minimumRef + QLatin1Char(' ');
    if (!s.maximumRef.isEmpty()) sql += QStringLiteral("AND i.ImageRef <= ") + s.maximumRef + QLatin1Char(' ');
    // The rows arrive grouped by client, then by policy, then by letter date.
    sql += QStringLiteral("ORDER BY c.ClientRef ASC, p.PolicyRef ASC, i.LetterDate ASC");
    return sql;
}

bool IsReferenceBound(const QString& text) {
    // An empty text passes, since it has no character to reject; signs, spaces and non-ASCII
    // digits fail.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

bool IsDocument(const TransferRecord& record) {
    // Only a text value can mark a document; a null path does not.
    if (!record.iPath.isText()) return false;
    const QString path = engine::toText(record.iPath);
    return path == QLatin1String("qorDMS") || path == QLatin1String("AltDMS");
}

QString CleanName(const QString& text, const QString& replacement) {
    QString result = text;
    // " & " is replaced before the character pass, so "Smith & Jones" stays readable while a lone
    // & becomes the replacement.
    result.replace(QStringLiteral(" & "), QStringLiteral(" and "));
    // A one-character replacement that is itself in the unsafe set is swapped for "_", so unsafe
    // characters are not written back in.
    const bool unsafe = replacement.size() == 1 && kUnsafeCharacters.contains(replacement.front());
    const QString with = unsafe ? QStringLiteral("_") : replacement;
    for (const QChar c : kUnsafeCharacters) result.replace(c, with);
    // Tabs are dropped rather than replaced.
    result.remove(QLatin1Char('\t'));
    return result;
}

QString ClientFolderName(const TransferRecord& r) {
    if (r.clientRef.isMissing()) return CleanName(QStringLiteral("[No Client]"), QStringLiteral("_"));
    // For example, Smith, J, partner A Jones, client 12 gives "Smith J & A Jones [12]", which
    // CleanName turns into "Smith J and A Jones [12]"; without a partner it is "Smith J [12]".
    QString name = Trimmed(r.surname) + QLatin1Char(' ') + Trimmed(r.initials) + QLatin1Char(' ');
    const QString partnerSurname = Trimmed(r.partnerSurname), partnerInitials = Trimmed(r.partnerInitials);
    if (!partnerSurname.isEmpty() || !partnerInitials.isEmpty()) {
        name += QStringLiteral("& ");
        if (!partnerInitials.isEmpty()) name += partnerInitials + QLatin1Char(' ');
        if (!partnerSurname.isEmpty()) name += partnerSurname + QLatin1Char(' ');
    }
    name += QLatin1Char('[') + TextOf(r.clientRef) + QLatin1Char(']');
    return CleanName(name, QStringLiteral("_"));
}

QString PlanFolderName(const TransferRecord& r) {
    if (r.policyRef.isMissing()) return CleanName(QStringLiteral("[No Policy]"), QStringLiteral("_"));
    const QString manager = TextOf(r.managerShortName);
    const QString prefix = manager.isEmpty() ? QStringLiteral("[No Manager] ") : manager + QLatin1Char(' ');
    const QString number = TextOf(r.policyNumber);
    // An empty policy number, or one that is ".", falls back to the reference; for example,
    // manager ABC and policy 77 give "ABC [P77]".
    const QString name = !number.isEmpty() && number != QLatin1String(".")
                             ? prefix + number.trimmed()
                             : prefix + QStringLiteral("[P") + TextOf(r.policyRef) + QLatin1Char(']');
    return CleanName(name, QStringLiteral("_"));
}

QString AddTrailingBackslash(const QString& text) {
    // Empty text stays empty, so no bare backslash is produced.
    if (text.isEmpty() || text.endsWith(QLatin1Char('\\'))) return text;
    return text + QLatin1Char('\\');
}

PathTriple SplitFullPath(const QString& full) {
    const qsizetype last = full.lastIndexOf(QLatin1Char('\\'));
    // With no backslash, only the full text is filled in and the folder and name are left empty.
    if (last < 0) return {QString(), QString(), full};
    return {full.left(last + 1), full.mid(last + 1), full};
}

QString TransferLogFileName(const QDate& day) {
    // The result has the form PostroomTransfer_ followed by the two-digit day, the short month
    // name, the four-digit year and ".txt".
    return QStringLiteral("PostroomTransfer_%1%2%3.txt")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(engine::monthName(day.month(), true))
        .arg(day.year(), 4, 10, QLatin1Char('0'));
}

QString UniqueLogName(const QString& wanted, const std::function<bool(const QString&)>& exists) {
    // Only a dot of the file name marks its extension: a dot in a folder's name does not.
    const qsizetype separator = std::max(wanted.lastIndexOf(QLatin1Char('/')), wanted.lastIndexOf(QLatin1Char('\\')));
    qsizetype dot = wanted.lastIndexOf(QLatin1Char('.'));
    // For example, "C:\logs.v2\run" has no dot after its last separator, so the suffix goes at the
    // end: "C:\logs.v2\run_1".
    if (dot <= separator) dot = wanted.size();
    // Only suffixed names _1 to _1000 are tried, never the wanted name itself; if all are taken
    // the result is empty and the caller has to handle it.
    for (int n = 1; n <= 1000; ++n) {
        const QString candidate = wanted.left(dot) + QStringLiteral("_%1").arg(n) + wanted.mid(dot);
        if (!exists(candidate)) return candidate;
    }
    return QString();
}

}  // namespace veranth::wizards
