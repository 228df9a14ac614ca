#include "cli/demo_site.h"

#include "engine/conversions.h"
#include "engine/dbengine.h"
#include "engine/errors.h"
#include "engine/recordset.h"
#include "platform/cp1252.h"
#include "platform/path_map.h"
#include "platform/site_profile.h"
#include "platform/support_password.h"
#include "tests/fixtures/corvane_sample.h"
#include "tests/fixtures/corvane_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace veranth::cli {

namespace {

// The files the sample's Images and DocumanBatch rows name, in the share mapped to their Windows
// prefix; every seventh is left out, as a firm's share always lacks a few.
bool WriteSampleDocuments(engine::DBEngine& engine, const QString& mainPath, const QString& share, QString* error) {
    const platform::PathMap map({{QLatin1String(fixtures::kSampleShare), share}});
    QStringList stored;
    auto db = engine.openDatabase(mainPath);
    for (const char* sql : {"SELECT Path & DocumentName FROM Images WHERE Path <> 'qorDMS' ORDER BY ImageRef",
                            "SELECT Path FROM DocumanBatch ORDER BY DocumanBatchRef"}) {
        auto rs = db->openRecordset(QLatin1String(sql), engine::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) stored.append(engine::toText(rs->fieldValue(0)));
        rs->close();
    }
    db->close();
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (i % 7 == 3) continue;
        const auto local = map.ToLocal(stored[i]);
        if (!local) continue;
        QDir().mkpath(QFileInfo(*local).path());
        QSaveFile file(*local);
        if (!file.open(QIODevice::WriteOnly) || file.write("Sample document: " + stored[i].toUtf8() + "\r\n") < 0 || !file.commit()) {
            *error = QStringLiteral("The sample document %1 could not be written: %2").arg(*local, file.errorString());
            return false;
        }
    }
    return true;
}

// The mail-merge source Corvane writes for letters, as a Windows workstation writes it
// (Windows-1252, CR LF); the third record has a TAB too many.
bool WriteMergeSource(const QString& path, QString* error) {
    const QStringList lines{
        QStringLiteral("Title\tForename\tSurname\tAddress1\tTown\tPostcode\tPolicyNumber\tAmount"),
        QStringLiteral("Mr\tJohn\tSmith\t1 High Street\tLeeds\tLS1 1AA\tP1-0\t£1,250.00"),
        QStringLiteral("Mrs\tMary\tO'Brien\t12 Church Lane\tYork\tYO1 7HH\tABC123-9876\t£300.00"),
        QStringLiteral("Dr\tPaul\tJohnson\t4 Mill Road\t\tHarrogate\tHG1 2AB\tP7-1\t£75.50"),
        QStringLiteral("Ms\tZoë\tBrontë\t9 Moor View\tHaworth\tBD22 8DR\t12345 PD\t£0.00"),
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(platform::EncodeCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) < 0 ||
        !file.commit()) {
        *error = QStringLiteral("The mail-merge source %1 could not be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace

bool CreateDemoSite(engine::DBEngine& engine, const QString& dir, QString* error) {
    const QString root = QFileInfo(dir).absoluteFilePath();
    if (QFile::exists(platform::SiteProfilePath(root))) {
        *error = QStringLiteral("%1 already holds a site profile; it was left as it is.").arg(platform::SiteProfilePath(root));
        return false;
    }
    // Folder values are prefixes: the file's base name is appended directly, so each ends in '/'.
    const QString data = root + QStringLiteral("/data/");
    const QString local = root + QStringLiteral("/local/");
    const QString license = root + QStringLiteral("/license/");
    const QString share = root + QStringLiteral("/share");
    for (const QString& folder : {data, local, license, share}) {
        if (!QDir().mkpath(folder)) {
            *error = QStringLiteral("The folder %1 could not be created.").arg(folder);
            return false;
        }
    }
    const QString profile = QStringLiteral(
                                "; Demo Corvane site created by veranth-cli demo-site.\n"
                                "[Database Paths]\n"
                                "Database Type=0\n"
                                "DBExtension=\n"
                                "Main=%1\n"
                                "Local=%2\n"
                                "Letters=\n"
                                "CTP=\n"
                                "License=%3\n"
                                "\n"
                                "[Customise]\n"
                                "AllowConvertDBID=False\n"
                                "\n"
                                "; Where this machine reaches the Windows paths the databases store.\n"
                                "[Path Map]\n"
                                "Windows1=%4\n"
                                "Local1=%5\n")
                                .arg(data, local, license, QLatin1String(fixtures::kSampleShare), share);
    // The Corvane databases with a sample firm's data, each where the profile says the program
    // looks for it, and the security file beside the local database.
    try {
        fixtures::buildCorvaneDemoSite(engine, {data + QStringLiteral("Mainqor.mdb"), local + QStringLiteral("localqor.mdb"),
                                                data + QStringLiteral("SLettqor.mdb"), data + QStringLiteral("CTPqor.mdb"),
                                                data + QStringLiteral("Annuity.mdb"), local + QStringLiteral("qor.mdw")});
    } catch (const engine::EngineError& e) {
        *error = e.description();
        return false;
    }
    try {
        if (!WriteSampleDocuments(engine, data + QStringLiteral("Mainqor.mdb"), share, error)) return false;
    } catch (const engine::EngineError& e) {
        *error = e.description();
        return false;
    }
    if (!WriteMergeSource(local + QLatin1String("qormrg.txt"), error)) return false;
    // Without a support password the File menu's open commands could never be shown.
    if (!platform::SupportPasswordChecker(root).Set(QLatin1String(kDemoSupportPassword), error)) return false;
    // Provider code files for the fund code conversions, matching the sample's unit prices: one
    // Skandia code per sample provider code, and FT codes for its Sedols.
    const QString providers = root + QStringLiteral("/providers/");
    const std::pair<QString, QByteArray> samples[] = {
        {providers + QStringLiteral("skandia.csv"), "Code,Part,Sedol,Fund\r\nABC,12,0123456,\"Growth, Acc\"\r\nDEF,34,0654321,Income\r\n"},
        {providers + QStringLiteral("ft.fin"),
         "PPPPPPPP FT FUND PRICES\r\nDATE 16/04/2004\r\n0123456,FT0001,Growth Acc\r\n654321,FT0002,Income\r\nFINSTAT OK\r\n"},
    };
    for (const auto& [path, bytes] : samples) {
        QSaveFile sample(path);
        if (!QDir().mkpath(providers) || !sample.open(QIODevice::WriteOnly) || sample.write(bytes) < 0 || !sample.commit()) {
            *error = QStringLiteral("The sample file %1 could not be written: %2").arg(path, sample.errorString());
            return false;
        }
    }
    // The profile comes last: a site whose profile exists is complete.
    QSaveFile file(root + QLatin1Char('/') + QLatin1String(platform::kSiteProfileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(profile.toUtf8()) < 0 || !file.commit()) {
        *error = QStringLiteral("The site profile could not be written in %1: %2").arg(root, file.errorString());
        return false;
    }
    return true;
}

}  // namespace veranth::cli
