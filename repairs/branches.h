#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace veranth::db {
class Session;
}
namespace veranth::engine {
class Database;
}

// The branch (or fund-manager) picker that several repairs share.
namespace veranth::repairs {

enum class BranchList { Branches, Managers };

struct BranchChoice {
    std::int32_t ref = 0;
    QString name;
};

// The record source the picker lists: reference first, name second.
QString BranchListSource(BranchList list);
// The rows of that source; rows without a reference cannot be chosen and are left out.
std::vector<BranchChoice> ReadBranchList(engine::Database& db, BranchList list);

// Shows the picker window and returns the row chosen, nullopt on Cancel. The program supplies one;
// without it the choice goes to the session's prompter (the command line and tests).
using BranchWindow = std::function<std::optional<BranchChoice>(BranchList list, const QString& caption)>;

inline const QString kSelectBranchCaption = QStringLiteral("Select Branch...");

// Asks for a branch or manager through the window when there is one, else through
// Prompter::Choose keyed by the reference as text.
std::optional<BranchChoice> ChooseBranch(db::Session& session, BranchList list, const QString& caption = kSelectBranchCaption,
                                         const BranchWindow& window = {});

}  // namespace veranth::repairs
