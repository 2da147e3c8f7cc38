#pragma once
// TPanel: a plain container frame without bevel, taking its parent's colour.
// The control walk gives panels the default font and leaves their texts alone.
#include <QFrame>

class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);
    ~TPanel() override;
};
