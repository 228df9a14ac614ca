#pragma once

#include "engine/field_type.h"
#include "engine/isam/code_page.h"
#include "engine/isam/paradox_header.h"
#include "engine/value.h"

#include <cstdint>

namespace veranth::engine::isam {

// What reading or writing one field of a record needs besides its bytes.
struct ParadoxCellContext {
    const QString& path;
    const CodePage& codePage;
    std::int64_t record = 0;
};

// The value of a field that is not a BLOb, from its bytes in a record, in the engine type
// `type`. All-zero bytes are Null; bytes that are no value of the field are refused (3421
// naming the file, field and record).
Value decodeParadoxCell(const ParadoxField& field, FieldType type, const char* bytes, const ParadoxCellContext& context);
// Writes such a value into the field's bytes. Numbers are stored big-endian with the sign
// turned so that the bytes sort as the values do. A value the field cannot hold (too long,
// out of range, a time in a date field, a character the code page lacks) is refused (3163).
void encodeParadoxCell(const ParadoxField& field, FieldType type, const Value& value, char* out, const ParadoxCellContext& context);

// The bytes a BLOb field keeps in the .mb file for a value: text in the table's code page,
// binary values as they are; empty for Null.
QByteArray paradoxBlobBytes(const ParadoxField& field, const Value& value, const ParadoxCellContext& context);
Value paradoxBlobValue(const ParadoxField& field, FieldType type, const QByteArray& data, const ParadoxCellContext& context);

}  // namespace veranth::engine::isam
