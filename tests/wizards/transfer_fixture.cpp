/*
 * Builds the rows and share files that the document transfer tests need, and reads back what a
 * transfer left behind. Each row helper writes SQL into the repair fixture's database and derives
 * related keys from the ref it is given, so helpers can be combined freely. Files go under the
 * share folder that the path map points the share prefix at. Run hands the fixture's map and
 * fault-injecting file layer to the transfer, and LogLines and RecordLines split the log it wrote.
 */
#include "tests/wizards/transfer_fixture.h"

#include "repairs/sql_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace veranth::testing {

using repairs::SqlText;

namespace {
// Each record its own letter date, so records of one plan come in the order of their numbers.
QString LetterDate(int imageRef) { return QDate(2004, 1, 1).addDays(imageRef % 3000).toString(QStringLiteral("#yyyy-MM-dd#")); }
}  // namespace

QString TransferFixture::Win(const QString& relative) {
    // Builds the share path that the database rows hold: "a/b.doc" becomes the share prefix
    // followed by "a\b.doc".
    return QStringLiteral("\\\\fs\\docs\\") + QString(relative).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

void TransferFixture::PutFile(const QString& relative, const QByteArray& bytes) {
    const QString path = Local(relative);
    // Makes every missing folder on the way, so a relative path may name nested folders.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // ASSERT_TRUE returns from this function on failure, so nothing is written to a file that did
    // not open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray TransferFixture::Bytes(const QString& relative) const {
    QFile file(Local(relative));
    // Returns a marker instead of empty bytes, so a missing file never equals an expected empty
    // one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool TransferFixture::Exists(const QString& relative) const { return QFileInfo::exists(Local(relative)); }

void TransferFixture::Client(int ref, const QString& surname, const QString& initials) {
    Sql(QStringLiteral("INSERT INTO Clients (ClientRef, Surname, Initials) VALUES (%1, %2, %3)").arg(ref).arg(SqlText(surname), SqlText(initials)));
}

void TransferFixture::Policy(int ref, int client, const QString& number, const QString& managerShortName) {
    // With a manager name, a manager and a scheme are added under the policy ref plus 5000 and
    // plus 6000 (policy 7 gives 5007 and 6007), so each policy has its own pair; without a name,
    // SchemeRef is Null.
    if (!managerShortName.isEmpty()) {
        Sql(QStringLiteral("INSERT INTO Managers (ManagerRef, ShortName) VALUES (%1, %2)").arg(ref + 5000).arg(SqlText(managerShortName)));
        Sql(QStringLiteral("INSERT INTO Schemes (SchemeRef, ManagerRef) VALUES (%1, %2)").arg(ref + 6000).arg(ref + 5000));
    }
    Sql(QStringLiteral("INSERT INTO Policies (PolicyRef, ClientRef, SchemeRef, PolicyNumber) VALUES (%1, %2, %3, %4)")
            .arg(ref)
            .arg(client)
            .arg(managerShortName.isEmpty() ? QStringLiteral("Null") : QString::number(ref + 6000))
            .arg(SqlText(number)));
}

void TransferFixture::Group(int ref, const QString& name, int client) {
    // The group row is inserted only the first time, so several clients can join one group; every
    // call still adds an entry row.
    if (Scalar(QStringLiteral("SELECT COUNT(*) FROM ClientGroups WHERE ClGroupRef = %1").arg(ref)) == QLatin1String("0"))
        Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (%1, %2, 0)").arg(ref).arg(SqlText(name)));
    Sql(QStringLiteral("INSERT INTO ClientGroupEntries (ClientRef, ClGroupRef) VALUES (%1, %2)").arg(client).arg(ref));
}

void TransferFixture::Attachment(int imageRef, int client, int policy, const QString& folder, const QString& name) {
    // The diary ref is the image ref plus 100000 (image 12 gives 100012) and the Images row points
    // at it; a policy of 0 is stored as Null.
    Sql(QStringLiteral("INSERT INTO DiaryEntries (DiaryRef, ClientRef, PolicyRef, ToDoBy) VALUES (%1, %2, %3, #2004-01-05#)")
            .arg(imageRef + 100000)
            .arg(client)
            .arg(policy ? QString::number(policy) : QStringLiteral("Null")));
    Sql(QStringLiteral("INSERT INTO Images (ImageRef, Path, DocumentName, LetterDate, DiaryRef) VALUES (%1, %2, %3, %4, %5)")
            .arg(imageRef)
            .arg(SqlText(folder), SqlText(name), LetterDate(imageRef))
            .arg(imageRef + 100000));
}

void TransferFixture::Document(int imageRef, int client, int policy, int batchRef, const QString& path) {
    Sql(QStringLiteral("INSERT INTO DiaryEntries (DiaryRef, ClientRef, PolicyRef, ToDoBy) VALUES (%1, %2, %3, #2004-01-05#)")
            .arg(imageRef + 100000)
            .arg(client)
            .arg(policy ? QString::number(policy) : QStringLiteral("Null")));
    // Every call inserts a DocumanBatch row, so batchRef must differ between calls; the Images row
    // keeps it in DocumentNumber.
    Sql(QStringLiteral("INSERT INTO DocumanBatch (DocumanBatchRef, Path) VALUES (%1, %2)").arg(batchRef).arg(SqlText(path)));
    Sql(QStringLiteral("INSERT INTO Images (ImageRef, Path, DocumentName, LetterDate, DiaryRef, DocumentNumber) "
                       "VALUES (%1, 'qorDMS', '', %2, %3, %4)")
            .arg(imageRef)
            .arg(LetterDate(imageRef))
            .arg(imageRef + 100000)
            .arg(batchRef));
}

wizards::TransferOptions TransferFixture::Options(const QString& destination) const {
    wizards::TransferOptions o;
    o.destination = Local(destination);
    // Makes sure the destination folder exists before a transfer runs.
    QDir().mkpath(o.destination);
    return o;
}

wizards::TransferResult TransferFixture::Run(const wizards::TransferOptions& options, const wizards::TransferMonitor& monitor) {
    // The transfer reaches the share through the fixture's path map and does all file work through
    // the faulty files, so a test can fail any chosen operation.
    return wizards::RunDocumentTransfer(session, options, map, files, monitor);
}

QStringList TransferFixture::LogLines(const wizards::TransferResult& result) const {
    QFile file(result.logPath);
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("<no log>")};
    QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "the log starts with a byte-order mark";
    // Takes off the three-byte mark checked above before decoding.
    bytes.remove(0, 3);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    // Splitting text that ends in CR LF leaves an empty last element, which is dropped here.
    lines.removeLast();
    for (const QString& line : lines) EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r'))) << line.toStdString();
    return lines;
}

QStringList TransferFixture::RecordLines(const wizards::TransferResult& result) const {
    const QStringList lines = LogLines(result);
    // Drops the first 16 and the last 3 lines: with 22 lines, mid(16, 3) keeps the 17th to the
    // 19th. A log shorter than 19 lines comes back whole.
    return lines.size() < 19 ? lines : lines.mid(16, lines.size() - 19);
}

QString TransferFixture::ImageLink(int imageRef) {
    // & joins the two columns in the engine's SQL, giving the stored folder and name as one
    // string.
    return Scalar(QStringLiteral("SELECT Path & DocumentName FROM Images WHERE ImageRef = %1").arg(imageRef));
}

QString TransferFixture::BatchPath(int batchRef) {
    return Scalar(QStringLiteral("SELECT Path FROM DocumanBatch WHERE DocumanBatchRef = %1").arg(batchRef));
}

}  // namespace veranth::testing
