/*
 * Checks the Data Form Designer's output in two ways. The first test builds the example forms
 * through the designer and compares each written file byte for byte with a checked-in golden copy,
 * after swapping the test database's path for the golden one. Setting VERANTH_UPDATE_GOLDEN
 * rewrites the golden copies instead of comparing. The second test lays out a form with every
 * field type and with names full of XML-special characters, writes its .ui file, and runs uic on
 * it to show that the file is accepted and what reaches the generated header.
 */
#include "exchange/form_designer.h"
#include "exchange/form_layout.h"
#include "exchange/form_writers.h"
#include "tests/exchange/orders_fixture.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace veranth::exchange {
namespace {

// Where the golden files' database lives; the test's own file stands in for it.
const QByteArray kGoldenFolder = "/srv/corvane/data/";

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as empty, so an absent golden copy shows up as a mismatch
    // rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The example of three fields, and a form with an OLE box, whose extra code the compile test
// builds too.
TEST(ExchangeGoldenForm, TheExampleFormsAreWrittenByteForByte) {
    const struct {
        const char* form;
        const char* source;
        QStringList fields;
    } cases[] = {{"Orders", "Orders", {"CustomerName", "Shipped", "Notes"}}, {"Documents", "Documents", {"Title", "Scan", "Pages"}}};
    for (const auto& c : cases) {
        // A fresh site for each case keeps one form's files out of the other's folder.
        testing::OrdersSite site;
        FormDesigner designer(site.s);
        ASSERT_TRUE(designer.SourceChosen(QLatin1String(c.source)));
        ASSERT_TRUE(designer.IncludeFields(c.fields));
        const auto built = designer.Build(QLatin1String(c.form), QLatin1String(c.source), site.folder);
        ASSERT_TRUE(built) << site.Messages().join(QLatin1Char('|')).toStdString();
        const QByteArray database = site.s.database->name().toUtf8();
        for (const QString& path : built->files) {
            const QString name = QFileInfo(path).fileName();
            QByteArray bytes = ReadAll(path);
            // Line ends must be plain newlines, the same on every platform.
            EXPECT_FALSE(bytes.contains('\r')) << name.toStdString();
            // The real test database path varies from machine to machine, so it is rewritten to
            // the fixed golden path before comparing.
            bytes.replace(database, QByteArray(kGoldenFolder) + "Orders.mdb");
            const QString golden = QStringLiteral(VERANTH_GOLDEN_DIR "/") + name;
            if (qEnvironmentVariableIsSet("VERANTH_UPDATE_GOLDEN")) {
                QFile out(golden);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(bytes);
                // In update mode the comparison is skipped, since the golden file now holds these
                // bytes.
                continue;
            }
            // Compared as std::string so that a mismatch prints both contents.
            EXPECT_EQ(bytes.toStdString(), ReadAll(golden).toStdString()) << name.toStdString();
        }
    }
}

// A table of every field type, with names a .ui file must escape.
TEST(ExchangeGoldenForm, UicAcceptsEveryFieldTypeAndNamesThatNeedEscaping) {
    using engine::FieldType;
    const std::vector<DesignField> fields = {
        {QStringLiteral("Yes & No"), FieldType::Boolean, 1},   {QStringLiteral("Byte <b>"), FieldType::Byte, 1},
        {QStringLiteral("Int \"q\""), FieldType::Integer, 2},  {QStringLiteral("Long 'x'"), FieldType::Long, 4},
        {QStringLiteral("Money"), FieldType::Currency, 8},     {QStringLiteral("Single"), FieldType::Single, 4},
        {QStringLiteral("Double"), FieldType::Double, 8},      {QStringLiteral("When?"), FieldType::Date, 8},
        {QStringLiteral("Bin"), FieldType::Binary, 255},       {QStringLiteral("Last Name"), FieldType::Text, 50},
        {QStringLiteral("Picture & <Sound>"), FieldType::LongBinary, 0}, {QStringLiteral("Notes \\ ]]>"), FieldType::Memo, 0},
    };
    const FormLayout form = LayOutForm(QStringLiteral("Every_Type"), QStringLiteral("Every \"Type\" & <More>"), fields,
                                       {QStringLiteral("/data/A & B <C>.mdb"), QStringLiteral("Text;"), QStringLiteral("Every Type")});
    veranth::testing::TempDir dir;
    const QString ui = dir.Write(QStringLiteral("frmEvery_Type.ui"), WriteFormUi(form));
    QProcess uic;
    uic.start(QStringLiteral(VERANTH_UIC), {ui});
    // uic gets 30 seconds; a timeout fails the test instead of hanging it.
    ASSERT_TRUE(uic.waitForFinished(30000));
    EXPECT_EQ(uic.exitCode(), 0) << uic.readAllStandardError().toStdString();
    const QString header = QString::fromUtf8(uic.readAllStandardOutput());
    // The class name carries the form name with the frm prefix.
    EXPECT_TRUE(header.contains(QStringLiteral("class Ui_frmEvery_Type")));
    EXPECT_TRUE(header.contains(QStringLiteral("\"Picture & <Sound>\""))) << "a field name reaches its binding as written";
    EXPECT_TRUE(header.contains(QStringLiteral("veranth::views::BoundOle")));
    EXPECT_TRUE(header.contains(QStringLiteral("QPlainTextEdit")));
    EXPECT_FALSE(header.contains(QStringLiteral("translate(\"frmEvery_Type\", \"Last Name:\""))) << "database text is not for translators";
    EXPECT_TRUE(header.contains(QStringLiteral("translate(\"frmEvery_Type\", \"&Add\""))) << "the buttons' own words are";
}

}  // namespace
}  // namespace veranth::exchange
