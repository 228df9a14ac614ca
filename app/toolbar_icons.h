#pragma once

#include <QIcon>
#include <QString>

namespace veranth::app {

// The picture of a toolbar button, by its key: the desktop theme's icon where the theme has one,
// else the style's own, so a button is never a blank square. The buttons show pictures only: with
// their captions written out, the transaction buttons fell off a window of the default width.
QIcon ToolbarIcon(const QString& key);

}  // namespace veranth::app
