#pragma once

#include "engine/database_kind.h"
#include "engine/isam/table_file_registry.h"

#include <memory>

namespace veranth::engine::isam {

// "Paradox 3.X;", "Paradox 4.X;", "Paradox 5.X;": a folder whose .db files are its tables.
std::shared_ptr<DatabaseKind> paradoxKind(std::shared_ptr<TableFileRegistry> registry);

}  // namespace veranth::engine::isam
