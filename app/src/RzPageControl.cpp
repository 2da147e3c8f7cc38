/*
 * A tab widget whose tabs have the fixed height kTabHeight, while their widths stay as Qt reckons
 * them.
 */
#include "quillon/app/RzPageControl.h"

#include <QTabBar>

namespace {

class TLowTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override {
        QSize s = QTabBar::tabSizeHint(index);
        s.setHeight(TRzPageControl::kTabHeight);
        return s;
    }
    QSize minimumTabSizeHint(int index) const override {
        QSize s = QTabBar::minimumTabSizeHint(index);
        s.setHeight(TRzPageControl::kTabHeight);
        return s;
    }
};

}  // namespace

TRzPageControl::TRzPageControl(QWidget* parent) : QTabWidget(parent) {
    // QTabWidget wants its bar replaced before any page is added, so this belongs in the
    // constructor.
    setTabBar(new TLowTabBar(this));
    setDocumentMode(true);
}
