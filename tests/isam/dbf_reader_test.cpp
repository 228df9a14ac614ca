/*
 * Writes dBase files byte by byte with DbfBytes into the fixture's folder and reads them through
 * the dBase drivers. The tests check field types and decoded values, code pages, and the errors
 * raised for damaged headers, bad stored values and damaged memo blocks. Where a test rewrites the
 * same file name case after case, it opens a new DBEngine each time.
 */
#include "dbf_bytes.h"
#include "isam_fixture.h"

using namespace veranth::engine;
using namespace veranth::engine::isam::testing;

namespace {

// People: NAME C(10), BORN D, PAID L, OWED N(8,2).
DbfBytes people() {
    DbfBytes t;
    t.fields = {{"NAME", 'C', 10}, {"BORN", 'D', 8}, {"PAID", 'L', 1}, {"OWED", 'N', 8, 2}};
    // Each record is the one-byte deleted flag followed by NAME (10), BORN (8), PAID (1) and OWED
    // (8): 28 bytes, the figure the record-length case names.
    t.records = {
        QByteArray(" Adams     19610304T  120.50"),
        QByteArray(" Baker     19990101F   -3.00"),
    };
    return t;
}

class IsamDbfReader : public IsamFixture {
protected:
    std::shared_ptr<Database> openFolder(const QString& connect = QStringLiteral("dBase IV;")) {
        return engine.openDatabase(dir.path(), 0, false, connect);
    }
    void write(const QString& name, const DbfBytes& table) { writeFile(path(name), table.build()); }
};

TEST_F(IsamDbfReader, ReadsTheStoredValuesAndSkipsDeletedRecords) {
    DbfBytes t = people();
    // The '*' flag marks Gone as deleted. The blank record that follows, with date "00000000" and
    // logical '?', must read as four Nulls.
    t.records.push_back(QByteArray("*Gone      20000101T    1.00"));
    t.records.push_back(QByteArray("           00000000?        "));
    write(QStringLiteral("PEOPLE.DBF"), t);
    // The driver name in a different case must still be accepted; the file is listed as PEOPLE but
    // found under "people".
    auto db = openFolder(QStringLiteral("DBASE iv;"));
    ASSERT_EQ(db->tableNames(), QStringList{QStringLiteral("PEOPLE")});
    auto table = db->tableDefs().item(QStringLiteral("people"));
    EXPECT_EQ(table->fields().item(QStringLiteral("NAME"))->type(), FieldType::Text);
    EXPECT_EQ(table->fields().item(QStringLiteral("NAME"))->size(), 10);
    EXPECT_EQ(table->fields().item(QStringLiteral("BORN"))->type(), FieldType::Date);
    EXPECT_EQ(table->fields().item(QStringLiteral("PAID"))->type(), FieldType::Boolean);
    EXPECT_EQ(table->fields().item(QStringLiteral("OWED"))->type(), FieldType::Double);
    // Four records are stored, but the deleted one is not counted.
    EXPECT_EQ(table->recordCount(), 3);
    const auto rows = rowsOf(*db, QStringLiteral("people"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<Value>{Value("Adams"), Value::date(dateSerial(1961, 3, 4)), Value::boolean(true),
                                           Value::doubleValue(120.5)}));
    EXPECT_EQ(rows[1][3], Value::doubleValue(-3));
    EXPECT_EQ(rows[2], (std::vector<Value>{Value::null(), Value::null(), Value::null(), Value::null()}));
}

TEST_F(IsamDbfReader, EdgeCasesOfStoredValues) {
    struct Case {
        const char* name;
        DbfBytes::Field field;
        QByteArray bytes;
        Value expected;
    };
    // These cases show how width and decimals choose the type: N(4) reads as Integer, N(6) and
    // N(9) as Long, N(20,4) and N(21,4) as Currency in ten-thousandths, so "1250" with no point
    // becomes 12500000.
    const Case cases[] = {
        {"logical y", {"F", 'L', 1}, "y", Value::boolean(true)},
        {"logical n", {"F", 'L', 1}, "n", Value::boolean(false)},
        {"logical blank", {"F", 'L', 1}, " ", Value::null()},
        {"date blank", {"F", 'D', 8}, "        ", Value::null()},
        {"leap day", {"F", 'D', 8}, "20000229", Value::date(dateSerial(2000, 2, 29))},
        {"number left-aligned", {"F", 'N', 6}, "42    ", Value::longValue(42)},
        {"number with plus", {"F", 'N', 6}, "   +42", Value::longValue(42)},
        {"short number", {"F", 'N', 4}, "-999", Value::integer(-999)},
        {"float exponent", {"F", 'F', 12, 2}, "     1.5E+03", Value::doubleValue(1500)},
        {"long number", {"F", 'N', 9}, "123456789", Value::longValue(123456789)},
        {"money with leading zeros", {"F", 'N', 20, 4}, "00000000000000001250", Value::currency(Currency{12500000})},
        {"money at its lower limit", {"F", 'N', 21, 4}, "-922337203685477.5808", Value::currency(Currency{INT64_MIN})},
        {"text trailing blanks", {"F", 'C', 6}, "ab    ", Value("ab")},
        {"text trailing NULs", {"F", 'C', 4}, QByteArray("ab\0\0", 4), Value("ab")},
        {"type in lower case", {"F", 'c', 3}, "abc", Value("abc")},
    };
    for (const auto& c : cases) {
        DbfBytes t;
        t.fields = {c.field};
        // The record is the flag byte ' ' followed by the field's bytes; edge.dbf is rewritten for
        // each case.
        t.records = {QByteArray(" ") + c.bytes};
        write(QStringLiteral("edge.dbf"), t);
        DBEngine fresh;
        auto db = fresh.openDatabase(dir.path(), 0, true, QStringLiteral("dBase IV;"));
        const auto rows = rowsOf(*db, QStringLiteral("edge"));
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0][0], c.expected) << c.name << ": " << toDisplayText(rows[0][0]).toStdString();
    }
}

TEST_F(IsamDbfReader, TextIsDecodedFromTheFilesCodePage) {
    DbfBytes t;
    t.fields = {{"NAME", 'C', 4}};
    t.records = {QByteArray(" \x81\x82\x9A ")};  // ü é Ü in code page 437
    t.languageDriver = 0x01;
    write(QStringLiteral("oem.dbf"), t);
    // The same DbfBytes is reused, so the later files keep language driver 0x00 and the one NAME
    // field.
    t.languageDriver = 0x00;
    t.records = {QByteArray(" \xC3\xBC\xC3\xA9")};  // ü é in UTF-8, named by a .cpg file
    write(QStringLiteral("utf.dbf"), t);
    // The .cpg file is named in upper case while the table is utf.dbf, so the two are paired
    // without regard to case.
    writeFile(path(QStringLiteral("UTF.CPG")), "UTF-8\n");
    // The two trailing blanks are trimmed, so the value is just the two characters.
    t.records = {QByteArray(" \x80\x9C  ")};  // € œ in Windows-1252, the default
    write(QStringLiteral("plain.dbf"), t);
    auto db = openFolder();
    EXPECT_EQ(rowsOf(*db, QStringLiteral("oem"))[0][0], Value(QString::fromUtf8("üéÜ")));
    EXPECT_EQ(rowsOf(*db, QStringLiteral("utf"))[0][0], Value(QString::fromUtf8("üé")));
    EXPECT_EQ(rowsOf(*db, QStringLiteral("plain"))[0][0], Value(QString::fromUtf8("€œ")));
}

TEST_F(IsamDbfReader, MalformedFilesAreRefusedNamingTheFileAndTheFault) {
    struct Case {
        const char* name;
        std::function<QByteArray()> bytes;
        const char* fault;
    };
    const Case cases[] = {
        {"truncated header", [] { return people().build().left(20); }, "header is cut short"},
        {"header shorter than it says", [] { return people().build().left(70); }, "header is cut short"},
        {"record count beyond the file",
         [] {
             QByteArray b = people().build();
             // Offset 4 holds the record count, so 50 replaces the true 2.
             b[4] = 50;
             return b;
         },
         "counts 50 records but the file holds only 2"},
        {"records cut short", [] { return people().build().left(people().build().size() - 20); }, "holds only 1"},
        {"unknown version", [] {
             QByteArray b = people().build();
             b[0] = 0x7F;
             return b;
         }, "not a dBase or FoxPro table"},
        {"unknown field type",
         [] {
             DbfBytes t = people();
             t.fields[1].type = 'X';
             return t.build();
         },
         "unknown type 'X'"},
        {"date field of the wrong length",
         [] {
             DbfBytes t = people();
             t.fields[1].length = 9;
             // With no records, only the field definition can be at fault.
             t.records = {};
             return t.build();
         },
         "'BORN' of type D is 9 bytes long instead of 8"},
        {"oversized numeric field",
         [] {
             DbfBytes t = people();
             t.fields[3].length = 60;
             t.records = {};
             return t.build();
         },
         "60 digits wide"},
        {"decimals wider than the field",
         [] {
             DbfBytes t = people();
             t.fields[3].decimals = 8;
             t.records = {};
             return t.build();
         },
         "8 decimals in a width of 8"},
        {"record length that does not match the fields",
         [] {
             QByteArray b = people().build();
             // Offset 10 holds the record length; the fields add up to 28.
             b[10] = 40;
             return b;
         },
         "record length 40 does not match its fields (28 bytes)"},
        {"field without a name",
         [] {
             DbfBytes t = people();
             t.fields[0].name = "";
             return t.build();
         },
         "field descriptor 1 has no name"},
        {"field defined twice",
         [] {
             DbfBytes t = people();
             t.fields[1].name = "name";
             // The type is changed to C so that the 8-byte length is valid for it; the only fault
             // left is the duplicate name, which differs from NAME only in case.
             t.fields[1].type = 'C';
             return t.build();
         },
         "the field 'name' is defined twice"},
        {"memo field without a memo file",
         [] {
             DbfBytes t;
             t.fields = {{"NOTES", 'M', 10}};
             // No bad.dbt is ever written in this test, so the memo file the header calls for is
             // missing.
             t.version = 0x83;
             return t.build();
         },
         "memo file (bad.dbt) is missing"},
        {"dBase 7", [] {
             QByteArray b = people().build();
             b[0] = 0x04;
             return b;
         }, "dBase 7 tables are not supported"},
        {"record without a deleted flag",
         [] {
             DbfBytes t = people();
             // The second record's flag byte becomes 'X', which is 0x58.
             t.records[1][0] = 'X';
             return t.build();
         },
         "record 2 starts with byte 0x58 instead of a deleted flag"},
    };
    for (const auto& c : cases) {
        writeFile(path(QStringLiteral("bad.dbf")), c.bytes());
        DBEngine fresh;
        auto db = fresh.openDatabase(dir.path(), 0, true, QStringLiteral("dBase IV;"));
        // The error appears when the rows are read; opening the folder alone does not raise it.
        const RaisedError e = errorOf([&] { rowsOf(*db, QStringLiteral("bad")); });
        EXPECT_EQ(e.number, err::kUnrecognizedFormat) << c.name;
        EXPECT_TRUE(e.description.contains(QStringLiteral("bad.dbf"))) << c.name << ": " << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(QString::fromLatin1(c.fault))) << c.name << ": " << e.description.toStdString();
        // The table is still listed, so the user sees it and the fault when opening it.
        EXPECT_TRUE(db->tableNames().contains(QStringLiteral("bad"))) << c.name;
    }
}

TEST_F(IsamDbfReader, StoredValuesThatAreNotValuesAreRefusedNamingFieldAndRecord) {
    struct Case {
        const char* name;
        QByteArray record;
        const char* fault;
    };
    const Case cases[] = {
        {"month 13", " Adams     19611304T  120.50", "field 'BORN': '19611304' is not a date"},
        {"letters in a date", " Adams     1961O304T  120.50", "'1961O304' is not a date"},
        {"overflow stars", " Adams     19610304T********", "field 'OWED': '********' is not a number"},
        {"two points", " Adams     19610304T   1.2.5", "'1.2.5' is not a number"},
        {"logical X", " Adams     19610304X  120.50", "field 'PAID': 'X' is not a logical value"},
    };
    for (const auto& c : cases) {
        DbfBytes t = people();
        t.records.push_back(c.record);
        writeFile(path(QStringLiteral("values.dbf")), t.build());
        DBEngine fresh;
        auto db = fresh.openDatabase(dir.path(), 0, true, QStringLiteral("dBase IV;"));
        const RaisedError e = errorOf([&] { rowsOf(*db, QStringLiteral("values")); });
        EXPECT_EQ(e.number, err::kConversionError) << c.name;
        EXPECT_TRUE(e.description.contains(QStringLiteral("Record 3 of 'values.dbf'"))) << c.name << ": " << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(QString::fromLatin1(c.fault))) << c.name << ": " << e.description.toStdString();
    }
}

// Twenty digits fill a money field; past Currency's range they are a bad value of that field,
// not an overflow of some conversion that names neither file nor field.
TEST_F(IsamDbfReader, MoneyPastTheRangeOfCurrencyIsRefusedNamingFieldAndRecord) {
    DbfBytes t;
    t.fields = {{"PAID", 'N', 20, 4}};
    // Record 2, 99999999999999999999 with four decimals, is 9999999999999999.9999, past Currency's
    // largest value 922337203685477.5807.
    t.records = {QByteArray(" 00000000000000000001"), QByteArray(" 99999999999999999999")};
    write(QStringLiteral("money.dbf"), t);
    auto db = openFolder();
    const RaisedError e = errorOf([&] { rowsOf(*db, QStringLiteral("money")); });
    EXPECT_EQ(e.number, err::kConversionError);
    EXPECT_TRUE(e.description.contains(QStringLiteral("Record 2 of 'money.dbf' holds a bad value in field 'PAID'"))) << e.description.toStdString();
}

TEST_F(IsamDbfReader, DamagedMemoFilesAreRefusedNamingTheBlock) {
    DbfBytes t;
    t.version = 0x83;
    t.fields = {{"NOTES", 'M', 10}};
    // Record 1 points to memo block 1; record 2 points to block 99, which lies far past the end of
    // the memo file.
    t.records = {QByteArray("          1"), QByteArray("         99")};
    write(QStringLiteral("memo.dbf"), t);
    // A 512-byte header block; byte 0 holds 2, the next free block, since block 1 is the only one
    // in use.
    QByteArray memo(512, '\0');
    memo[0] = 2;
    // Block 1 starts at offset 512 and holds the note, ended by two 0x1A bytes; padding brings the
    // memo file to 1024 bytes.
    memo += QByteArray("first note\x1A\x1A", 12);
    memo += QByteArray(500, '\0');
    writeFile(path(QStringLiteral("memo.dbt")), memo);
    auto db = openFolder(QStringLiteral("dBase III;"));
    auto rs = db->openRecordset(QStringLiteral("memo"), RecordsetType::Dynaset);
    EXPECT_EQ(rs->field(0)->value(), Value("first note"));
    rs->moveNext();
    // The bad block is reported only when the value is read; moving to the record does not raise
    // it.
    const RaisedError e = errorOf([&] { rs->field(0)->value(); });
    EXPECT_EQ(e.number, err::kUnrecognizedFormat);
    EXPECT_TRUE(e.description.contains(QStringLiteral("memo.dbt': memo block 99 lies outside the memo file"))) << e.description.toStdString();
}

}  // namespace
