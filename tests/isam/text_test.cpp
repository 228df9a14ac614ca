/*
 * Tests the text-file driver, which the "Text;" connect string opens over the fixture directory.
 * Each table is a delimited or fixed-width file, and schema.ini in that directory records its
 * layout. Tests either write raw bytes or build tables through the engine, then check the result
 * by reading through a separate read-only DBEngine or by comparing the files on disk. They cover
 * round trips with native databases, line ends and encodings, type guessing, schema.ini layouts,
 * error texts, append-only writing, and keeping schema.ini sections in step with created, renamed
 * and dropped tables.
 */
#include "isam_fixture.h"

#include "engine/value_ops.h"

using namespace veranth::engine;
using namespace veranth::engine::isam::testing;

namespace {

class IsamText : public IsamFixture {
protected:
    // Every test reaches the text driver through this call, and readOnly is passed straight
    // through.
    std::shared_ptr<Database> openText(DBEngine& e, bool readOnly = false) {
        return e.openDatabase(dir.path(), 0, readOnly, QStringLiteral("Text;"));
    }
    // A separate engine opened read-only gives the rows as the files hold them, not as the test's
    // own engine or its open recordsets might still see them.
    std::vector<std::vector<Value>> rowsIn(const QString& table) {
        DBEngine fresh;
        auto db = openText(fresh, true);
        return rowsOf(*db, table);
    }
};

TEST_F(IsamText, NativeToTextToNativeKeepsEveryValueOfEveryType) {
    auto native = engine.createDatabase(path(QStringLiteral("source.mdb")));
    auto t = native->createTableDef(QStringLiteral("AllTypes"));
    const std::pair<const char*, FieldType> fields[] = {
        {"Flag", FieldType::Boolean},  {"Small", FieldType::Byte},      {"Count", FieldType::Integer},   {"Total", FieldType::Long},
        {"Amount", FieldType::Currency}, {"Ratio", FieldType::Single},  {"Measure", FieldType::Double},  {"Stamp", FieldType::Date},
        {"Last Name", FieldType::Text}, {"Notes", FieldType::Memo},     {"Picture", FieldType::LongBinary},
    };
    for (const auto& [name, type] : fields) {
        // Only Text fields get a width (60), which reappears as "Width 60" in schema.ini below;
        // every other type passes 0.
        auto f = t->createField(QString::fromLatin1(name), type, type == FieldType::Text ? 60 : 0);
        // Zero-length text is allowed so that the empty QString values in the third row are stored
        // as empty text rather than refused.
        f->setAllowZeroLength(true);
        t->fields().append(f);
    }
    // The primary key exists only in the native table; the text copy keeps no index, as the check
    // after copyTable shows.
    auto pk = t->createIndex(QStringLiteral("PrimaryKey"));
    pk->setFields(QStringLiteral("Total"));
    pk->setPrimary(true);
    t->indexes().append(pk);
    native->tableDefs().append(t);
    QByteArray allBytes;
    // Every byte value from 0 to 255 appears once, so the binary round trip covers the full range.
    for (int b = 0; b < 256; ++b) allBytes.append(static_cast<char>(b));
    // Row one holds the minimum integers and Currency, and text with quotes, commas and all three
    // kinds of line end. Row two is Null everywhere but the key field Total. Row three holds the
    // opposite extremes and empty text and binary. Row four has small values, the smallest
    // subnormal double, a non-ASCII letter, a tab and a lone quote.
    const std::vector<std::vector<Value>> rows = {
        {Value::boolean(true), Value::byte(255), Value::integer(-32768), Value::longValue(-2147483647 - 1),
         Value::currency(Currency{INT64_MIN}), Value::single(0.1f), Value::doubleValue(1.0 / 3.0),
         Value::date(dateSerial(2004, 4, 16, 13, 45, 7)), Value(QStringLiteral("O'Brien, \"Pat\"")),
         Value(QStringLiteral("line one\r\nline two\nline three\rend, with \"quotes\"") + QString(300, QLatin1Char('x'))),
         Value::binary(allBytes)},
        {Value::null(), Value::null(), Value::null(), Value::longValue(0), Value::null(), Value::null(), Value::null(),
         Value::null(), Value::null(), Value::null(), Value::null()},
        {Value::boolean(false), Value::byte(0), Value::integer(32767), Value::longValue(2147483647), Value::currency(Currency{INT64_MAX}),
         Value::single(-3.4e38f), Value::doubleValue(-1.7976931348623157e308), Value::date(dateSerial(1800, 1, 1)),
         Value(QString()), Value(QString()), Value::binary(QByteArray())},
        {Value::boolean(true), Value::byte(1), Value::integer(0), Value::longValue(1), Value::currency(Currency{1}), Value::single(0),
         Value::doubleValue(5e-324), Value::date(dateSerial(1899, 12, 29, 6, 0, 0)), Value(QString::fromUtf8("Zoë; tab\there")),
         Value(QStringLiteral("\"")), Value::binary(QByteArray("\0", 1))},
    };
    auto rs = native->openRecordset(QStringLiteral("AllTypes"), RecordsetType::Dynaset);
    for (const auto& row : rows) {
        rs->addNew();
        for (int i = 0; i < rs->fields().count(); ++i) rs->field(i)->setValue(row[static_cast<size_t>(i)]);
        rs->update();
    }
    // The expected rows are taken from the native table after storing, so both later comparisons
    // use the values as native storage holds them and not the literals.
    const auto original = rowsOf(*native, QStringLiteral("AllTypes"));

    auto text = openText(engine);
    copyTable(*native, QStringLiteral("AllTypes"), *text, QStringLiteral("AllTypes"));
    EXPECT_EQ(text->tableDefs().item(QStringLiteral("AllTypes"))->indexes().count(), 0);
    // The text database is closed before the files on disk are inspected.
    text->close();
    const QByteArray ini = readFile(path(QStringLiteral("schema.ini")));
    // The section is named after the data file, table name plus .txt. Col entries are numbered
    // from 1 in field order, so Flag, with Boolean written as Bit, is Col1.
    EXPECT_TRUE(ini.contains("[AllTypes.txt]\r\nFormat=CSVDelimited\r\nColNameHeader=True\r\nCharacterSet=ANSI\r\nCol1=Flag Bit\r\n")) << ini.toStdString();
    // A field name holding a space is quoted in its Col entry.
    EXPECT_TRUE(ini.contains("Col9=\"Last Name\" Text Width 60\r\n")) << ini.toStdString();
    // Header names in the data file are written in quotes.
    EXPECT_TRUE(readFile(path(QStringLiteral("AllTypes.txt"))).startsWith("\"Flag\",\"Small\",\"Count\""));

    EXPECT_EQ(rowsIn(QStringLiteral("AllTypes")), original);
    DBEngine second;
    auto reopened = openText(second, true);
    // The second hop copies the text table back into a new native database, so the values must
    // survive both directions.
    auto back = second.createDatabase(path(QStringLiteral("back.mdb")));
    copyTable(*reopened, QStringLiteral("AllTypes"), *back, QStringLiteral("AllTypes"));
    EXPECT_EQ(rowsOf(*back, QStringLiteral("AllTypes")), original);
}

TEST_F(IsamText, DelimitedFilesAreReadWhateverTheirLineEndsAndEncoding) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<std::vector<Value>> rows;
    };
    // With no schema.ini present, ID is guessed as Long and Name as text.
    const std::vector<std::vector<Value>> plain = {{Value::longValue(1), Value("Adams")}, {Value::longValue(2), Value("Baker")}};
    // "" between separators is empty text, while nothing between separators is Null. A short
    // record is padded with Null, and a single trailing separator adds no field. When the bytes
    // are not valid UTF-8, as in the Windows-1252 case, \xEB and \x80 decode to ë and €.
    const Case cases[] = {
        {"CRLF", "ID,Name\r\n1,Adams\r\n2,Baker\r\n", plain},
        {"LF", "ID,Name\n1,Adams\n2,Baker\n", plain},
        {"CR", "ID,Name\r1,Adams\r2,Baker\r", plain},
        {"no final line end", "ID,Name\r\n1,Adams\r\n2,Baker", plain},
        {"blank lines", "ID,Name\r\n\r\n1,Adams\r\n\r\n2,Baker\r\n\r\n", plain},
        {"quoted header and text", "\"ID\",\"Name\"\r\n1,\"Adams\"\r\n2,\"Baker\"\r\n", plain},
        {"UTF-8 byte order mark", "\xEF\xBB\xBFID,Name\r\n1,Zo\xC3\xAB\r\n", {{Value::longValue(1), Value(QString::fromUtf8("Zoë"))}}},
        {"UTF-8 without a mark", "ID,Name\r\n1,Zo\xC3\xAB\r\n", {{Value::longValue(1), Value(QString::fromUtf8("Zoë"))}}},
        {"Windows-1252", "ID,Name\r\n1,Zo\xEB \x80\r\n", {{Value::longValue(1), Value(QString::fromUtf8("Zoë €"))}}},
        {"separator, quotes and line breaks inside quotes", "ID,Name\r\n1,\"Adams, \"\"Al\"\"\r\nJr\nSr\"\r\n",
         {{Value::longValue(1), Value(QStringLiteral("Adams, \"Al\"\r\nJr\nSr"))}}},
        {"empty quoted is text, empty is Null", "ID,Name\r\n1,\"\"\r\n,\r\n",
         {{Value::longValue(1), Value(QString())}, {Value::null(), Value::null()}}},
        {"fewer fields are Null", "ID,Name\r\n1\r\n", {{Value::longValue(1), Value::null()}}},
        {"a trailing separator", "ID,Name\r\n1,Adams,\r\n", {{Value::longValue(1), Value("Adams")}}},
    };
    for (const auto& c : cases) {
        // Every case overwrites the same people.txt, which is listed as the table "people" without
        // its extension.
        writeFile(path(QStringLiteral("people.txt")), c.bytes);
        EXPECT_EQ(rowsIn(QStringLiteral("people")), c.rows) << c.name;
    }
}

TEST_F(IsamText, TypesAreGuessedFromTheDataWithoutSchemaIni) {
    // The sixth header is empty, and Words mixes "abc" with "12", so it stays Text. The last
    // record is empty in every column but Name.
    writeFile(path(QStringLiteral("guess.csv")),
              "Whole,Real,When,Yes,Words,,Name\r\n"
              "1,1.5,2004-04-16,True,abc,x,a\r\n"
              "-20,3,16/Apr/2004 10:30,False,12,y,b\r\n"
              ",,,,,,c\r\n");
    DBEngine fresh;
    auto db = openText(fresh, true);
    // The dot of guess.csv becomes '#' in the table name.
    EXPECT_EQ(db->tableNames(), QStringList{QStringLiteral("guess#csv")});
    auto table = db->tableDefs().item(QStringLiteral("guess#csv"));
    const FieldType expected[] = {FieldType::Long, FieldType::Double, FieldType::Date, FieldType::Boolean,
                                  FieldType::Text, FieldType::Text, FieldType::Text};
    ASSERT_EQ(table->fields().count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(table->fields().item(i)->type(), expected[i]) << i;
    // The empty header is named F plus its 1-based column number, here F6.
    EXPECT_EQ(table->fields().item(5)->name(), QStringLiteral("F6"));
    const auto rows = rowsOf(*db, QStringLiteral("guess#csv"));
    ASSERT_EQ(rows.size(), 3u);
    // The second record's "16/Apr/2004 10:30" is read as the same day as the first record's ISO
    // date, with its time kept.
    EXPECT_EQ(rows[1][2], Value::date(dateSerial(2004, 4, 16, 10, 30, 0)));
    // A Text column keeps "12" as text instead of converting it to a number.
    EXPECT_EQ(rows[1][4], Value("12"));
    // An empty field in a Long column reads as Null.
    EXPECT_EQ(rows[2][0], Value::null());
}

TEST_F(IsamText, SchemaIniDescribesOtherLayouts) {
    // A line starting with ';' is a comment between sections. tabs.txt has no header, so its Col
    // entries give the names. semi.txt splits on ';' and decodes with the OEM set. The fixed.txt
    // widths 4, 10 and 8 add up to a 22-character line.
    writeFile(path(QStringLiteral("schema.ini")),
              "[tabs.txt]\r\nFormat=TabDelimited\r\nColNameHeader=False\r\nCol1=Code Text Width 5\r\nCol2=Amount Currency\r\n"
              "; a comment\r\n[semi.txt]\r\nFormat=Delimited(;)\r\nColNameHeader=True\r\nCharacterSet=OEM\r\n"
              "[fixed.txt]\r\nFormat=FixedLength\r\nColNameHeader=False\r\nCharacterSet=UTF-8\r\n"
              "Col1=Code Text Width 4\r\nCol2=Born DateTime Width 10\r\nCol3=Owed Double Width 8\r\n");
    // Currency counts ten-thousandths: 12.3456 becomes 123456, -0.5 becomes -5000, and the
    // zero-padded 7 becomes 70000.
    writeFile(path(QStringLiteral("tabs.txt")), "A1\t12.3456\r\nB2\t-0.5\r\nC3\t00000000000000000007\r\n");
    // The literal is split after each escape because "\x81ber" would otherwise be read as one
    // longer hex escape. Per the expected rows, OEM decodes \x81 as ü and \x94 as ö.
    writeFile(path(QStringLiteral("semi.txt")), "Name;City\r\n\x81" "ber;K\x94" "ln\r\n");
    // The first line splits as "X1  " | "1961-03-04" | "  120.50", and padding is trimmed. In
    // UTF-8, é in the second line takes two bytes, so "Yé" and its date only line up if widths
    // count decoded characters. That line is also shorter than 22 characters.
    writeFile(path(QStringLiteral("fixed.txt")), "X1  1961-03-04  120.50\r\nYé  2000-02-29   -3\r\n");
    EXPECT_EQ(rowsIn(QStringLiteral("tabs")), (std::vector<std::vector<Value>>{
                                                  {Value("A1"), Value::currency(Currency{123456})},
                                                  {Value("B2"), Value::currency(Currency{-5000})},
                                                  {Value("C3"), Value::currency(Currency{70000})}}));
    EXPECT_EQ(rowsIn(QStringLiteral("semi")), (std::vector<std::vector<Value>>{{Value(QString::fromUtf8("über")), Value(QString::fromUtf8("Köln"))}}));
    EXPECT_EQ(rowsIn(QStringLiteral("fixed")),
              (std::vector<std::vector<Value>>{
                  {Value("X1"), Value::date(dateSerial(1961, 3, 4)), Value::doubleValue(120.5)},
                  {Value(QString::fromUtf8("Yé")), Value::date(dateSerial(2000, 2, 29)), Value::doubleValue(-3)}}));
}

TEST_F(IsamText, MalformedFilesAreRefusedNamingTheFileAndTheFault) {
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        QByteArray schema;
        int error;
        const char* fault;
    };
    // Cases with no schema remove schema.ini so the layout is guessed. Records count from 1 with
    // the header, so the first data line is record 2. In the first case, "ID,Name\r\n" is 9 bytes,
    // followed by '1' and ',', which makes the quote byte 12. 922337203685477.5808 is one
    // ten-thousandth above the largest Currency, 922337203685477.5807.
    const Case cases[] = {
        {"quote never closed", "bad.txt", "ID,Name\r\n1,\"Adams\r\n2,Baker\r\n", "", err::kUnrecognizedFormat,
         "Cannot read 'bad.txt': record 2 has a quote at byte 12 that is never closed"},
        {"text after a closing quote", "bad.txt", "ID,Name\r\n1,\"Adams\"x\r\n", "", err::kUnrecognizedFormat,
         "record 2 has text after a closing quote"},
        {"more fields than the table", "bad.txt", "ID,Name\r\n1,Adams,extra\r\n", "[bad.txt]\r\nCol1=ID Long\r\nCol2=Name Text\r\n",
         err::kUnrecognizedFormat, "record 2 has 3 fields; the table has 2"},
        {"value that is not its type", "bad.txt", "ID,Name\r\n1,a\r\nx,b\r\n", "[bad.txt]\r\nCol1=ID Long\r\nCol2=Name Text\r\n",
         err::kConversionError, "Record 3 of 'bad.txt' holds a bad value in field 'ID': 'x' is not a Long value"},
        {"unknown format in schema.ini", "bad.txt", "ID\r\n1\r\n", "[bad.txt]\r\nFormat=Spreadsheet\r\n", err::kUnrecognizedFormat,
         "Cannot read 'schema.ini': line 2 names the unknown format 'Spreadsheet'"},
        {"unknown type in schema.ini", "bad.txt", "ID\r\n1\r\n", "[bad.txt]\r\nCol1=ID Number\r\n", err::kUnrecognizedFormat,
         "line 2 names the unknown type 'Number'"},
        {"fixed length without widths", "bad.txt", "ID\r\n1\r\n", "[bad.txt]\r\nFormat=FixedLength\r\nCol1=ID Long\r\n",
         err::kUnrecognizedFormat, "the fixed-length column 'ID' of [bad.txt] has no width"},
        {"amount past the range of Currency", "bad.txt", "Amount\r\n1\r\n922337203685477.5808\r\n",
         "[bad.txt]\r\nCol1=Amount Currency\r\n", err::kConversionError,
         "Record 3 of 'bad.txt' holds a bad value in field 'Amount': '922337203685477.5808' is not a Currency value"},
        {"mark against schema.ini", "bad.txt", "\xEF\xBB\xBFID\r\n1\r\n", "[bad.txt]\r\nCharacterSet=OEM\r\n", err::kUnrecognizedFormat,
         "starts with a UTF-8 byte order mark but schema.ini names code page 437"},
    };
    for (const auto& c : cases) {
        writeFile(path(QString::fromLatin1(c.file)), c.bytes);
        // All cases share one directory, so each case removes or rewrites schema.ini.
        if (c.schema.isEmpty()) QFile::remove(path(QStringLiteral("schema.ini")));
        else writeFile(path(QStringLiteral("schema.ini")), c.schema);
        // A fresh engine makes each case read schema.ini again.
        DBEngine fresh;
        auto db = openText(fresh, true);
        // Opening succeeds in every case; the fault is raised only when the rows are read.
        const RaisedError e = errorOf([&] { rowsOf(*db, QStringLiteral("bad")); });
        EXPECT_EQ(e.number, c.error) << c.name;
        // Only a fragment of the description is required, so the message may carry more text
        // around it.
        EXPECT_TRUE(e.description.contains(QString::fromLatin1(c.fault))) << c.name << ": " << e.description.toStdString();
    }
}

TEST_F(IsamText, RowsAreAddedAtTheEndAndNeverChangedInPlace) {
    // The existing last line has no line end, so the first appended record must supply one.
    writeFile(path(QStringLiteral("log.txt")), "ID,Line\r\n1,first");  // no final line end
    auto db = openText(engine);
    EXPECT_FALSE(db->transactions());
    auto rs = db->openRecordset(QStringLiteral("log"), RecordsetType::Dynaset);
    rs->addNew();
    // ID is given as the text "2", and the check of the file below shows it written unquoted.
    rs->field(0)->setValue(Value("2"));
    rs->field(1)->setValue(Value("second, with a comma"));
    rs->update();
    rs->moveFirst();
    rs->edit();
    rs->field(1)->setValue(Value("changed"));
    // Rows already in the file cannot be updated or deleted. cancelUpdate drops the refused edit
    // before the next call.
    EXPECT_EQ(errorOf([&] { rs->update(); }).number, err::kNotSupported);
    rs->cancelUpdate();
    EXPECT_EQ(errorOf([&] { rs->remove(); }).number, err::kNotSupported);
    rs->addNew();
    // Ω has no form in the file's ANSI character set, so the update fails, naming both the field
    // and the file.
    rs->field(1)->setValue(Value(QString::fromUtf8("Ωmega")));
    const RaisedError e = errorOf([&] { rs->update(); });
    EXPECT_EQ(e.number, err::kConversionError);
    EXPECT_TRUE(e.description.contains(QStringLiteral("'Line' of 'log.txt'"))) << e.description.toStdString();
    rs->cancelUpdate();
    rs->close();
    db->close();
    // "first" has gained its line end, the appended text holding a comma is quoted, and none of
    // the refused changes reached the file.
    EXPECT_EQ(readFile(path(QStringLiteral("log.txt"))), QByteArray("ID,Line\r\n1,first\r\n2,\"second, with a comma\"\r\n"));
    EXPECT_EQ(rowsIn(QStringLiteral("log")).size(), 2u);
    auto again = openText(engine);
    auto t = again->tableDefs().item(QStringLiteral("log"));
    auto index = t->createIndex(QStringLiteral("ByID"));
    index->setFields(QStringLiteral("ID"));
    // Text tables refuse new indexes.
    EXPECT_EQ(errorOf([&] { t->indexes().append(index); }).number, err::kNotSupported);
}

// Added records wait in a short tail before they reach the file; reading one back, before or
// after a large batch went out, must find it, and the open-ended last line is ended once.
TEST_F(IsamText, RecordsAddedAreReadBackBeforeAndAfterTheyReachTheFile) {
    writeFile(path(QStringLiteral("log.txt")), "ID,Line\r\n1,first");  // no final line end
    auto db = openText(engine);
    auto rs = db->openRecordset(QStringLiteral("log"), RecordsetType::Dynaset);
    // Each added record goes through a full addNew/update cycle, so it joins the tail that the
    // comment above describes.
    const auto add = [&](int id, const QString& line) {
        rs->addNew();
        rs->field(0)->setValue(Value::longValue(id));
        rs->field(1)->setValue(Value(line));
        rs->update();
    };
    add(2, QStringLiteral("second"));
    // The second record is read back while it may still be in the tail and not yet in the file.
    rs->moveLast();
    EXPECT_EQ(rs->field(1)->value(), Value("second"));
    // Enough rows to send the tail to the file more than once, then the last one read back.
    const QString filler(200, QLatin1Char('x'));
    // The loop adds 11998 records of 200 characters, about 2.4 MB, for the reason given in the
    // comment above.
    for (int id = 3; id < 12000; ++id) add(id, filler);
    add(12000, QStringLiteral("with \"quotes\""));
    rs->moveLast();
    EXPECT_EQ(rs->field(1)->value(), Value("with \"quotes\""));
    rs->moveFirst();
    rs->moveNext();
    EXPECT_EQ(rs->field(1)->value(), Value("second"));
    rs->close();
    db->close();
    const auto rows = rowsIn(QStringLiteral("log"));
    // The 12000 rows are the original record plus the 11999 added with ids 2 to 12000.
    ASSERT_EQ(rows.size(), 12000u);
    EXPECT_EQ(rows[1][1], Value("second"));
    EXPECT_EQ(rows.back()[1], Value("with \"quotes\""));
    // The driver quotes every text value it writes, even one with no separator, and "first" is
    // ended only once.
    EXPECT_TRUE(readFile(path(QStringLiteral("log.txt"))).startsWith("ID,Line\r\n1,first\r\n2,\"second\"\r\n"));
}

TEST_F(IsamText, TablesAreCreatedRenamedAndDroppedWithTheirSchemaIniSection) {
    // The section for other.txt must survive every change to the new table.
    writeFile(path(QStringLiteral("schema.ini")), "[other.txt]\r\nFormat=TabDelimited\r\n");
    auto db = openText(engine);
    // The '#' in the table name becomes a dot, so the file created is Export.csv.
    auto t = db->createTableDef(QStringLiteral("Export#csv"));
    t->fields().append(t->createField(QStringLiteral("ID"), FieldType::Long));
    db->tableDefs().append(t);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Export.csv"))));
    // Lookup ignores case. Renaming to a name without '#' moves the data to Renamed.txt, and the
    // old file is gone.
    db->tableDefs().item(QStringLiteral("export#csv"))->setName(QStringLiteral("Renamed"));
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"Renamed.txt", "schema.ini"}));
    QByteArray ini = readFile(path(QStringLiteral("schema.ini")));
    // The new table's section is appended after the existing one.
    EXPECT_TRUE(ini.startsWith("[other.txt]\r\nFormat=TabDelimited\r\n[Renamed.txt]\r\n")) << ini.toStdString();
    db->tableDefs().remove(QStringLiteral("Renamed"));
    // Dropping the table deletes its file and its section, leaving schema.ini byte for byte as the
    // test wrote it.
    EXPECT_EQ(readFile(path(QStringLiteral("schema.ini"))), QByteArray("[other.txt]\r\nFormat=TabDelimited\r\n"));
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("schema.ini")});
}

}  // namespace
