#include "cli/demo_site.h"

#include "engine/dbengine.h"
#include "engine/errors.h"
#include "platform/site_profile.h"
#include "platform/support_password.h"
#include "tests/fixtures/corvane_sample.h"
#include "tests/fixtures/corvane_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace veranth::cli {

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
    for (const QString& folder : {data, local, license}) {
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
                                "AllowConvertDBID=False\n")
                                .arg(data, local, license);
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
