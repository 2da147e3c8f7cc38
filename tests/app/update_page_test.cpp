// The update page and the links: the embedded browser gets the update page
// when the window is first shown, the refresh reloads whatever it shows,
// the maker's home page opens once a start and at each click of the link.
// Pages come from local files; nothing is loaded from the network.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <chrono>
#include <thread>
#include <unistd.h>

#include "WindowFixture.h"
#include "quillon/app/ClickLabel.h"
#include "quillon/app/RzPageControl.h"

#if QUILLON_HAVE_WEBENGINE
#include <QWebEngineView>
#endif

namespace {

QByteArray Page(const char* title) {
    return QByteArray("<html><head><title>") + title + "</title></head><body>" + title + "</body></html>";
}

}  // namespace

class TUpdatePageTest : public QObject {
    Q_OBJECT

private slots:
    void showLoadsUpdatePageAndOpensHomeOnce();
    void refreshReloadsCurrentPage();
    void noticeInsteadOfBrowser();
    void rootWithSandboxOnGetsNotice();
    void aboutPageCaptionAndLink();
    void escapeStopsARunFromTheUpdatePage();
};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_ASAN 1
#endif

#if QUILLON_HAVE_WEBENGINE
#if defined(QUILLON_ASAN)
// Chromium inside Qt WebEngine trips AddressSanitizer on its own code
// (new-delete-type-mismatch while a page is torn down), which aborts the
// process. The normal build runs these cases.
#define SKIP_WEBENGINE_UNDER_ASAN() \
    QSKIP("Qt WebEngine aborts under AddressSanitizer (new-delete-type-mismatch inside Chromium); run in the normal build")
#else
#define SKIP_WEBENGINE_UNDER_ASAN()
#endif
#endif

void TUpdatePageTest::showLoadsUpdatePageAndOpensHomeOnce() {
#if !QUILLON_HAVE_WEBENGINE
    QSKIP("built without Qt WebEngine");
#else
    SKIP_WEBENGINE_UNDER_ASAN();
    TWindowFixture f;
    WriteFile(f.Path("main5.htm"), Page("A1"));
    const QUrl update = QUrl::fromLocalFile(f.Path("main5.htm"));
    TToolsFrm& frm = f.Create(TBrowserMode::Embedded, {}, update);
    auto* view = qobject_cast<QWebEngineView*>(frm.WebBrowser2);
    QVERIFY(view);
    QCOMPARE(view->objectName(), QStringLiteral("WebBrowser2"));
    QVERIFY(view->url().isEmpty());  // no address of its own before the show
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);

    frm.show();
    QVERIFY(loaded.wait(30000));
    QCOMPARE(loaded.takeFirst().at(0).toBool(), true);
    QCOMPARE(view->url(), update);
    QTRY_COMPARE(view->title(), QStringLiteral("A1"));
    QCOMPARE(frm.RzPageControl1->currentWidget(), frm.TabSheet1);  // the tidying page stays in front
    QCOMPARE(f.opener.opened, std::vector<QUrl>{HomePageUrl()});

    frm.hide();
    frm.show();
    QCOMPARE(f.opener.opened.size(), std::size_t(1));  // once a start
#endif
}

void TUpdatePageTest::refreshReloadsCurrentPage() {
#if !QUILLON_HAVE_WEBENGINE
    QSKIP("built without Qt WebEngine");
#else
    SKIP_WEBENGINE_UNDER_ASAN();
    TWindowFixture f;
    WriteFile(f.Path("main5.htm"), Page("A1"));
    WriteFile(f.Path("other.htm"), Page("B1"));
    TToolsFrm& frm = f.Create(TBrowserMode::Embedded, {}, QUrl::fromLocalFile(f.Path("main5.htm")));
    auto* view = qobject_cast<QWebEngineView*>(frm.WebBrowser2);
    QVERIFY(view);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    frm.show();
    QVERIFY(loaded.wait(30000));

    // The user follows a link inside the page.
    const QUrl other = QUrl::fromLocalFile(f.Path("other.htm"));
    view->setUrl(other);
    QVERIFY(loaded.wait(30000));
    QTRY_COMPARE(view->title(), QStringLiteral("B1"));

    WriteFile(f.Path("other.htm"), Page("B2"));
    loaded.clear();
    frm.RzPageControl1->setCurrentWidget(frm.TabSheet10);
    QTest::mouseClick(frm.SpeedButton43, Qt::LeftButton);
    QVERIFY(loaded.wait(30000));
    QCOMPARE(view->url(), other);
    QTRY_COMPARE(view->title(), QStringLiteral("B2"));
    QCOMPARE(f.opener.opened.size(), std::size_t(1));
#endif
}

void TUpdatePageTest::noticeInsteadOfBrowser() {
    TWindowFixture f;
    const QUrl update(QStringLiteral("https://updates.example/update/main5.htm"));
    TToolsFrm& frm = f.Create(TBrowserMode::Notice, {}, update);
    QVERIFY(!frm.WebBrowser2);
    QVERIFY(!frm.findChild<QWidget*>(QStringLiteral("WebBrowser2")));
    QVERIFY(frm.lblBrowserNotice);
    QVERIFY(frm.lblBrowserLink->text().contains(update.toString()));
    frm.show();
    frm.RzPageControl1->setCurrentWidget(frm.TabSheet10);
    QTest::mouseClick(frm.SpeedButton43, Qt::LeftButton);  // nothing to reload, nothing breaks
    emit frm.lblBrowserLink->linkActivated(update.toString());
    QCOMPARE(f.opener.opened, (std::vector<QUrl>{HomePageUrl(), update}));
    QVERIFY(f.presenter.boxes.empty());
}

void TUpdatePageTest::rootWithSandboxOnGetsNotice() {
    if (::geteuid() != 0) QSKIP("needs root: Qt WebEngine refuses to start only for root");
    testsupport::ScopedEnv disable("QTWEBENGINE_DISABLE_SANDBOX", std::nullopt);
    testsupport::ScopedEnv flags("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    TWindowFixture f;
    // The browser mode is the window's own choice, the update page the real one.
    TToolsFrm& frm = f.Create(f.Env(std::nullopt, {}, UpdatePageUrl()));
    frm.show();
    QCOMPARE(frm.BrowserMode(), TBrowserMode::Notice);
    QVERIFY(!frm.WebBrowser2);
    QVERIFY(frm.lblBrowserNotice);
    QVERIFY(frm.lblBrowserLink->text().contains(UpdatePageUrl().toString()));
}

void TUpdatePageTest::aboutPageCaptionAndLink() {
    TWindowFixture f;
    TToolsFrm& frm = f.Create();
    QCOMPARE(frm.lblCaption->text(), QStringLiteral("lblCaption"));
    frm.show();
    QCOMPARE(frm.lblCaption->text(), QString::fromUtf8("Quillon工具（完全免费） V1.03.026"));
    frm.RzPageControl1->setCurrentWidget(frm.TabSheet8);
    QTest::mouseClick(frm.eLabel3, Qt::LeftButton);
    QTest::mouseClick(frm.eLabel3, Qt::LeftButton);
    QCOMPARE(f.opener.opened, std::vector<QUrl>(3, HomePageUrl()));
    QTest::mouseClick(frm.eLabel3, Qt::RightButton);
    QCOMPARE(f.opener.opened.size(), std::size_t(3));
}

QUILLON_APP_TEST_MAIN(TUpdatePageTest)
#include "update_page_test.moc"

// The embedded page takes every key it is given: Escape stops a run all
// the same, as a shortcut of the whole window while the run goes on.
void TUpdatePageTest::escapeStopsARunFromTheUpdatePage() {
#if !QUILLON_HAVE_WEBENGINE
    QSKIP("built without Qt WebEngine");
#else
    SKIP_WEBENGINE_UNDER_ASAN();
    TWindowFixture f;
    WriteFile(f.Path("main5.htm"), Page("A1"));
    TToolsEnv env = f.Env(TBrowserMode::Embedded, &RunUntilCancelled, QUrl::fromLocalFile(f.Path("main5.htm")));
    TToolsFrm& frm = f.Create(env);
    auto* view = qobject_cast<QWebEngineView*>(frm.WebBrowser2);
    QVERIFY(view);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    frm.show();
    frm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    QVERIFY(loaded.wait(30000));
    f.WriteSources();
    f.FillPaths(frm);
    frm.Button9->click();
    QVERIFY(frm.Running());
    frm.RzPageControl1->setCurrentWidget(frm.TabSheet10);
    view->setFocus();
    QTRY_VERIFY(QApplication::focusWidget() && (QApplication::focusWidget() == view ||
                                                view->isAncestorOf(QApplication::focusWidget())));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!frm.Running());
    QCOMPARE(f.presenter.Shown(), (std::vector<std::string>{"info:整理已取消，没有写出文件。"}));
#endif
}
