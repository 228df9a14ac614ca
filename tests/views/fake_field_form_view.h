#pragma once

#include "views/field_boxes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

namespace veranth::views::testing {

// The boxes, status text and change state of a field-form or table view as its logic sees them,
// with the zoom's answers. `View` is the view's own interface; its fake adds the rest.
template <class View>
class FakeFieldFormView : public View {
public:
    QString status;
    QStringList boxes;
    bool changing = false;
    std::deque<QString> zooms;  // the zoom's answers; Cancel when none are left
    QList<ZoomRequest> zoomRequests;

    QString FieldText(int i) const override { return boxes.value(i); }
    void SetFieldText(int i, const QString& text) override {
        while (boxes.size() <= i) boxes.append(QString());
        boxes[i] = text;
    }
    QString ShowZoom(const ZoomRequest& request) override {
        zoomRequests.append(request);
        if (zooms.empty()) return QLatin1String(kZoomCancelled);
        QString r = zooms.front();
        zooms.pop_front();
        return r;
    }
    void SetStatusText(const QString& text) override { status = text; }
    void SetChanging(bool c) override { changing = c; }
    void FocusFirstBox() override {}
};

}  // namespace veranth::views::testing
