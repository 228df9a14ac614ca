/*
 * Translates paths between their Windows form and the local filesystem using prefix pairs read
 * from the site settings. A Windows path is matched case-insensitively against the longest Windows
 * prefix, and a match is refused if the rest holds a . or .. part. ToLocal joins the rest as
 * written, while Resolve finds each name's actual case in the local folders. ToWindows and
 * MappedRoot work the other way, through the longest local root that holds the path.
 */
#include "platform/path_map.h"

#include "platform/site_profile.h"

#include <QDir>
#include <QFileInfo>

#include <tuple>

namespace veranth::platform {
namespace {

constexpr QChar kBackslash = QLatin1Char('\\');
constexpr QChar kSlash = QLatin1Char('/');

// Converting to backslashes lets paths written with either separator compare equal.
QString WindowsSeparators(QString path) {
    path.replace(kSlash, kBackslash);
    return path;
}

// The Windows prefix as it is compared: one separator kind, no trailing separators.
QString MatchPrefix(const QString& windows) {
    QString prefix = WindowsSeparators(windows);
    while (prefix.endsWith(kBackslash)) prefix.chop(1);
    return prefix;
}

bool IsClimbing(const QString& part) { return part == QLatin1String(".") || part == QLatin1String(".."); }

// A base of "/" would double the slash, so {a, b} under "/" gives "/a/b", and under "/srv" gives
// "/srv/a/b".
QString JoinLocal(const QString& base, const QStringList& parts) {
    if (parts.isEmpty()) return base;
    return (base == QLatin1String("/") ? QString() : base) + kSlash + parts.join(kSlash);
}

// The entry of `folder` that is `name` without regard to case, when exactly one is.
std::optional<QString> UniqueCaseMatch(const QString& folder, const QString& name) {
    // Hidden and system entries are included so such a name can still be matched.
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::optional<QString> found;
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) != 0) continue;
        // Two entries that differ only in case make the match ambiguous, and none is returned.
        if (found) return std::nullopt;
        found = entry;
    }
    return found;
}

// A name as found in a folder, and whether it is there.
std::pair<QString, bool> FindIn(const QString& folder, const QString& name) {
    // The name as given is tried first; the case-insensitive scan runs only when it does not
    // exist.
    if (QFileInfo::exists(JoinLocal(folder, {name}))) return {name, true};
    if (const auto found = UniqueCaseMatch(folder, name)) return {*found, true};
    return {name, false};
}

// The mapped part of a Windows path: the entry and the names after its prefix.
struct WindowsMatch {
    const PathMapping* entry = nullptr;
    QStringList rest;
};

std::optional<WindowsMatch> MatchWindows(const QList<PathMapping>& entries, const QString& windowsPath) {
    const QString path = WindowsSeparators(windowsPath);
    const PathMapping* best = nullptr;
    qsizetype bestLength = -1;
    for (const PathMapping& entry : entries) {
        const QString prefix = MatchPrefix(entry.windows);
        // A prefix made only of separators chops to empty and is skipped; one no longer than the
        // best so far cannot win, so among prefixes of equal length the first entry stays.
        if (prefix.isEmpty() || prefix.size() <= bestLength) continue;
        if (!path.startsWith(prefix, Qt::CaseInsensitive)) continue;
        // The prefix must end at a separator or at the end of the path: "C:\Data" matches
        // "C:\Data\x" but not "C:\Database".
        if (path.size() != prefix.size() && path[prefix.size()] != kBackslash) continue;
        best = &entry;
        bestLength = prefix.size();
    }
    if (!best) return std::nullopt;
    // For "C:\Data\Sub\\f.mdb" under "C:\Data", empty parts are dropped and rest is {Sub, f.mdb}.
    const QStringList rest = path.mid(bestLength).split(kBackslash, Qt::SkipEmptyParts);
    for (const QString& part : rest)
        if (IsClimbing(part)) return std::nullopt;
    return WindowsMatch{best, rest};
}

// The entry whose local folder holds `clean` (a cleaned absolute path), the longest.
const PathMapping* MatchLocal(const QList<PathMapping>& entries, const QString& clean, QString* base) {
    const PathMapping* best = nullptr;
    for (const PathMapping& entry : entries) {
        const QString root = QDir::cleanPath(entry.local);
        // A root no longer than the current best is skipped, so the longest root wins and the
        // first of equal length stays.
        if (root.isEmpty() || (best && root.size() <= base->size())) continue;
        // A root of "/" holds every absolute path.
        const bool inside = clean == root || root == QLatin1String("/") || clean.startsWith(root + kSlash);
        if (!inside) continue;
        best = &entry;
        *base = root;
    }
    return best;
}

}  // namespace

PathMap::PathMap(QList<PathMapping> entries) : entries_(std::move(entries)) {}

PathMap PathMap::FromSite(const QString& siteFolder) {
    QList<PathMapping> entries;
    const QString section = QStringLiteral("Path Map");
    // Pairs are read as Windows1/Local1, Windows2/Local2 and so on; the first pair with either
    // value empty ends the list, so pairs after a gap are not read.
    for (int n = 1;; ++n) {
        const QString windows = ReadSiteSetting(section, QStringLiteral("Windows%1").arg(n), siteFolder);
        const QString local = ReadSiteSetting(section, QStringLiteral("Local%1").arg(n), siteFolder);
        if (windows.isEmpty() || local.isEmpty()) break;
        entries.append({windows, local});
    }
    return PathMap(std::move(entries));
}

std::optional<QString> PathMap::ToLocal(const QString& windowsPath) const {
    const auto match = MatchWindows(entries_, windowsPath);
    if (!match) return std::nullopt;
    return JoinLocal(QDir::cleanPath(match->entry->local), match->rest);
}

std::optional<QString> PathMap::Resolve(const QString& windowsPath) const {
    const auto match = MatchWindows(entries_, windowsPath);
    if (!match) return std::nullopt;
    QString current = QDir::cleanPath(match->entry->local);
    bool reachable = true;  // once a folder is missing, nothing below it can be found
    for (const QString& part : match->rest) {
        QString name = part;
        // Once a folder is not found, the remaining names are used as given, without further
        // lookups.
        if (reachable) std::tie(name, reachable) = FindIn(current, part);
        current = JoinLocal(current, {name});
    }
    return current;
}

QString PathMap::ResolveName(const QString& localFolder, const QString& name) { return FindIn(localFolder, name).first; }

std::optional<QString> PathMap::ToWindows(const QString& localPath) const {
    if (localPath.isEmpty()) return std::nullopt;
    const QString clean = QDir::cleanPath(localPath);
    QString base;
    const PathMapping* entry = MatchLocal(entries_, clean, &base);
    if (!entry) return std::nullopt;
    // For a root of "/" the whole path is split, because no prefix is taken off.
    const QStringList rest = clean.mid(base == QLatin1String("/") ? 0 : base.size()).split(kSlash, Qt::SkipEmptyParts);
    // A Linux name may hold a backslash; written back it would read as two Windows names.
    for (const QString& part : rest)
        if (part.contains(kBackslash)) return std::nullopt;
    QString windows = entry->windows;
    const bool endsWithSeparator = windows.endsWith(kBackslash) || windows.endsWith(kSlash);
    // With entry "C:\Data" for "/srv/data", the path "/srv/data/a/b.mdb" gives "C:\Data\a\b.mdb";
    // a Windows value that already ends in a separator gets no extra one.
    if (!rest.isEmpty()) windows += (endsWithSeparator ? QString() : QString(kBackslash)) + rest.join(kBackslash);
    // cleanPath drops a trailing slash, so it is read from the original path: "/srv/data/a/" gives
    // "C:\Data\a\".
    const bool trailing = localPath.endsWith(kSlash) && clean != QLatin1String("/");
    if (trailing && !windows.endsWith(kBackslash) && !windows.endsWith(kSlash)) windows += kBackslash;
    return windows;
}

std::optional<QString> PathMap::MappedRoot(const QString& localPath) const {
    if (localPath.isEmpty()) return std::nullopt;
    QString base;
    // The root returned is the cleaned local folder of the longest matching entry.
    if (!MatchLocal(entries_, QDir::cleanPath(localPath), &base)) return std::nullopt;
    return base;
}

}  // namespace veranth::platform
