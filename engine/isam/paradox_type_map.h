#pragma once

#include "engine/isam/paradox_header.h"
#include "engine/isam/paradox_version.h"
#include "engine/schema.h"

namespace veranth::engine::isam {

// How an engine field is stored in a new table of a version: the closest field the version
// has (a Boolean is a short number before 5.x, a Long a number), the engine type kept in the
// side catalogue. Names a Paradox field cannot have and types the version has no field for
// (memos and binary data before 4.x) are refused (3251 naming the table and field).
ParadoxField paradoxFieldFor(const FieldInfo& field, ParadoxVersion version, const QString& tablePath);
// The engine field a stored field reads as when nothing else is known of it.
FieldInfo engineFieldOfParadox(const ParadoxField& field);
// Whether a field the side catalogue describes still fits the stored field.
bool paradoxFieldCanHold(const ParadoxField& stored, FieldType type);

}  // namespace veranth::engine::isam
