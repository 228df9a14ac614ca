/*
 * MemorySecretStore keeps secrets in a QHash; Write always succeeds and replaces any secret
 * already kept under the same key.
 */
#include "platform/secret_store.h"

namespace veranth::platform {

std::optional<QString> MemorySecretStore::Read(const QString& key) {
    const auto found = secrets_.constFind(key);
    if (found == secrets_.constEnd()) return std::nullopt;
    return *found;
}

bool MemorySecretStore::Write(const QString& key, const QString& secret) {
    secrets_.insert(key, secret);
    return true;
}

}  // namespace veranth::platform
