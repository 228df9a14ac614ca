#pragma once

#include <QString>

namespace veranth::views {

// A Memo as a multi-line box shows it and what the box's text means for the stored value. A box
// shows every line end as a plain line feed, while Memos written on Windows workstations end their
// lines with CR LF: the stored value must not change just because it was shown.

// The text a multi-line box is given for a stored Memo: CR LF and lone CR become line feeds.
QString MemoShownText(const QString& stored);

// The value to store for what the box now holds: the stored value itself when the box still shows
// it unchanged; otherwise the box's text, its line ends in CR LF when the stored value used them.
QString MemoEditedValue(const QString& shown, const QString& stored);

}  // namespace veranth::views
