#pragma once

#include <QPlainTextEdit>

namespace veranth::views {

// The box a Memo is edited in: multi-line and without a length limit, so a value of any length
// goes in and comes back whole. It is given the stored value and gives back the value to store,
// which is the stored value itself, line ends and all, until the user changes the text.
class MemoBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MemoBox(QWidget* parent = nullptr);

    void SetStoredText(const QString& stored);
    QString StoredText() const;

Q_SIGNALS:
    // The user changed the text (setting it from the program does not count).
    void Edited();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString stored_;
    bool setting_ = false;
};

}  // namespace veranth::views
