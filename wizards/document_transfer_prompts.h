#pragma once

#include "repairs/utility_frame.h"

namespace veranth::db {
class Session;
}
namespace veranth::platform {
class PathMap;
}

namespace veranth::wizards {

class TransferFiles;

// The window's choices asked one after the other, for the command line: Harness mode (Yes runs
// the harness and asks nothing more); the destination folder; Include Attachments; Include
// Documents; the client group (choose:-1 for all clients, choose:REF); a sub-folder per client,
// then per plan (only after Yes); Maintain Corvane links, then Remove originals (only after Yes);
// the minimum and the maximum reference. Then the run, through `files`.
repairs::UtilityResult DocumentTransferFromPrompts(db::Session& session, const platform::PathMap& map, TransferFiles& files);

}  // namespace veranth::wizards
