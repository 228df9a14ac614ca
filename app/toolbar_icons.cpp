/*
 * Maps a toolbar button's key to an icon through a fixed table. The desktop theme's icon name is
 * tried first, and the current style's standard pixmap is the fallback. Lookup is a linear,
 * case-sensitive scan, and an unknown key returns a null QIcon.
 */
#include "app/toolbar_icons.h"

#include <QApplication>
#include <QStyle>

namespace veranth::app {
namespace {

struct ButtonIcon {
    const char* key;
    const char* themeName;  // the freedesktop icon naming's name
    QStyle::StandardPixmap fallback;
};

constexpr ButtonIcon kButtonIcons[] = {
    {"Table", "x-office-spreadsheet", QStyle::SP_FileDialogDetailedView},
    {"Dynaset", "view-refresh", QStyle::SP_BrowserReload},
    {"Snapshot", "camera-photo", QStyle::SP_FileIcon},
    {"PassThrough", "network-server", QStyle::SP_DriveNetIcon},
    {"DataControl", "go-last", QStyle::SP_MediaSkipForward},
    {"NoDataControl", "document-properties", QStyle::SP_FileDialogInfoView},
    {"DBGrid", "view-grid", QStyle::SP_FileDialogListView},
    {"BeginTrans", "media-record", QStyle::SP_MediaPlay},
    {"Rollback", "edit-undo", QStyle::SP_ArrowBack},
    {"Commit", "document-save", QStyle::SP_DialogApplyButton},
};

}  // namespace

QIcon ToolbarIcon(const QString& key) {
    // For example, "Commit" gives the theme's "document-save" or else SP_DialogApplyButton, while
    // "commit" matches nothing; fromTheme returns the fallback when the theme lacks the name.
    for (const ButtonIcon& b : kButtonIcons)
        if (key == QLatin1String(b.key)) return QIcon::fromTheme(QLatin1String(b.themeName), QApplication::style()->standardIcon(b.fallback));
    return {};
}

}  // namespace veranth::app
