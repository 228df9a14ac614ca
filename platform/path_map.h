#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace veranth::platform {

// One pair of the site's [Path Map]: a prefix of the Windows paths Corvane stores
// ("\\fileserver\corvane", "C:\Corvane\Scans") and the folder this machine mounts it at.
struct PathMapping {
    QString windows;
    QString local;
};

// Corvane's Windows workstations store Windows paths; this machine reaches the same files through
// the folders the administrator maps them to in QOR32.INI:
//
//     [Path Map]
//     Windows1=\\fileserver\corvane
//     Local1=/mnt/corvane
//
// Files are read and written through the local form; anything written back into a database is
// written in the Windows form, so the workstations still find it.
class PathMap {
public:
    PathMap() = default;
    explicit PathMap(QList<PathMapping> entries);

    // The pairs WindowsN/LocalN numbered from 1; the first missing or half-empty pair ends the list.
    // A non-empty folder replaces the site directory.
    static PathMap FromSite(const QString& siteFolder = QString());

    const QList<PathMapping>& Entries() const { return entries_; }
    bool IsEmpty() const { return entries_.isEmpty(); }

    // The local path of a stored Windows path, from its text alone. The longest WindowsN that the
    // path begins with (case and separator kind ignored, ending at a separator or at the end) is
    // replaced by its LocalN. nullopt when no entry matches or when the rest names "." or ".."
    // (a stored path must not climb out of the mapped folder). The result has no trailing '/'.
    std::optional<QString> ToLocal(const QString& windowsPath) const;

    // ToLocal, then every name that does not exist as spelt is looked for without regard to case
    // in its folder and taken when exactly one entry matches: Windows wrote the names in any case.
    // Names still not found are kept as mapped.
    std::optional<QString> Resolve(const QString& windowsPath) const;

    // A name in a local folder as Resolve finds it: as spelt when it exists, else the one entry
    // that matches it without regard to case, else as spelt.
    static QString ResolveName(const QString& localFolder, const QString& name);

    // The Windows form of a local path: the entry whose LocalN is the longest folder prefix of the
    // path, WindowsN as the map spells it, then the rest joined with '\'. A trailing '/' becomes a
    // trailing '\'. nullopt outside every LocalN.
    std::optional<QString> ToWindows(const QString& localPath) const;

    // The LocalN a local path lies at or below (the longest), or nullopt. Folders are created only
    // below it, never it: a share that is not mounted must fail, not fill the local disk.
    std::optional<QString> MappedRoot(const QString& localPath) const;

private:
    QList<PathMapping> entries_;
};

}  // namespace veranth::platform
