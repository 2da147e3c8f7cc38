#pragma once
// The source list: one path a line. Files dropped onto it from a file
// manager are added as lines at its end; other drops behave as usual.
#include <QPlainTextEdit>
#include <QStringList>

class TSourceMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TSourceMemo(QWidget* parent = nullptr);

    // The lines as the list holds them: a final line break makes no empty
    // last line, and an empty text has no lines.
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    void AddLines(const QStringList& lines);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
