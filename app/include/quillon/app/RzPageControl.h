#pragma once
// A page control whose tabs are 18 pixels high, drawn without a frame
// around the pages.
#include <QTabWidget>

class TRzPageControl : public QTabWidget {
    Q_OBJECT
public:
    static constexpr int kTabHeight = 18;
    explicit TRzPageControl(QWidget* parent = nullptr);
};
