// The update page and the links to the maker's web site: the embedded
// browser, or the notice with the update page's address where no browser
// can run; the first show, which loads the update page and opens the home
// page in the system's browser; the refresh button and the forum link.
#include <QLabel>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#if QUILLON_HAVE_WEBENGINE
#include <QWebEngineView>
#endif

#include "quillon/app/AppSetup.h"
#include "quillon/app/LabelFit.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/lang/Panel.h"

void TToolsFrm::BuildUpdatePage() {
    QWidget* p = TabSheet10;
    auto* layout = new QVBoxLayout(p);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel6 = new TPanel(p);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    Panel6->setFixedHeight(21);
    layout->addWidget(Panel6);
    SpeedButton43 = new QToolButton(Panel6);
    SpeedButton43->setObjectName(QStringLiteral("SpeedButton43"));
    SpeedButton43->setText(QString::fromUtf8("刷新(&R)"));
    SpeedButton43->setAutoRaise(true);
    SpeedButton43->setGeometry(7, 1, 56, 19);

    switch (browserMode_) {
    case TBrowserMode::Embedded: {
#if QUILLON_HAVE_WEBENGINE
        auto* view = new QWebEngineView(p);
        view->setObjectName(QStringLiteral("WebBrowser2"));
        WebBrowser2 = view;
        layout->addWidget(view, 1);
#endif
        break;
    }
    case TBrowserMode::Notice: {
#if QUILLON_HAVE_WEBENGINE
        const QString why = QString::fromUtf8("以 root 身份运行时不能显示内嵌的更新页面（Qt WebEngine 的沙箱不允许）。");
#else
        const QString why = QString::fromUtf8("此版本不含内嵌浏览器。");
#endif
        // The sentence is a text of the language file. The address below it
        // is not: its label is empty while the texts are collected and
        // applied, and gets the address afterwards (ShowNoticeAddress).
        lblBrowserNotice = new QLabel(p);
        lblBrowserNotice->setObjectName(QStringLiteral("lblBrowserNotice"));
        lblBrowserNotice->setTextFormat(Qt::PlainText);
        lblBrowserNotice->setText(why + QString::fromUtf8("请在浏览器中打开更新页面："));
        lblBrowserNotice->setWordWrap(true);
        lblBrowserNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lblBrowserNotice->setContentsMargins(22, 22, 22, 6);
        layout->addWidget(lblBrowserNotice);
        lblBrowserLink = new QLabel(p);
        lblBrowserLink->setObjectName(QStringLiteral("lblBrowserLink"));
        lblBrowserLink->setTextFormat(Qt::RichText);
        lblBrowserLink->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lblBrowserLink->setContentsMargins(22, 0, 22, 22);
        lblBrowserLink->setOpenExternalLinks(false);
        lblBrowserLink->setTextInteractionFlags(Qt::TextBrowserInteraction);
        connect(lblBrowserLink, &QLabel::linkActivated, this,
                [this](const QString& link) { Guarded([&] { env_.opener->Open(QUrl(link)); }); });
        layout->addWidget(lblBrowserLink);
        layout->addStretch(1);
        break;
    }
    case TBrowserMode::Absent:
        layout->addStretch(1);
        break;
    }
}

// The update page's address as a link under the notice, whatever the
// language file holds. Nothing can be reloaded meanwhile, so the refresh
// button is off.
void TToolsFrm::ShowNoticeAddress() {
    if (!lblBrowserLink) return;
    const QString address = env_.updatePage.toString().toHtmlEscaped();
    lblBrowserLink->setText(QStringLiteral("<a href=\"") + address + QStringLiteral("\">") + address +
                            QStringLiteral("</a>"));
    SpeedButton43->setEnabled(false);
}

void TToolsFrm::showEvent(QShowEvent* event) {
    TBaseFrm::showEvent(event);
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    Guarded([this] { FormShow(); });
}

void TToolsFrm::FormShow() {
    try {
#if QUILLON_HAVE_WEBENGINE
        if (auto* view = qobject_cast<QWebEngineView*>(WebBrowser2)) view->setUrl(env_.updatePage);
#endif
        lblCaption->setText(windowTitle());
        FitLabel(lblCaption);
    } catch (...) {
        OpenHomePage();
        throw;
    }
    OpenHomePage();
}

void TToolsFrm::OpenHomePage() {
    try {
        env_.opener->Open(HomePageUrl());
    } catch (...) {
        // A browser that cannot be started is not reported.
    }
}

void TToolsFrm::SpeedButton43Click() {
#if QUILLON_HAVE_WEBENGINE
    if (auto* view = qobject_cast<QWebEngineView*>(WebBrowser2)) view->reload();
#endif
}

void TToolsFrm::eLabel3Click() { OpenHomePage(); }
