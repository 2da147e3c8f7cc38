// The notice that stands in for the embedded update page: its sentence is a
// text of the language file, the update page's address is always shown as
// a link under it, and the refresh button is off while it is shown.
#include <QLabel>
#include <QToolButton>

#include "WindowFixture.h"
#include "quillon/app/RzPageControl.h"
#include "quillon/lang/Language.h"

namespace {

const QString kFixture = QStringLiteral(QUILLON_TEST_DATA "/lang/ToolsBig5.ini");
const QUrl kUpdate(QStringLiteral("https://updates.example/update/main5.htm?a=1&b=2"));

QByteArray Fixture() {
    QFile f(kFixture);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TUpdateNoticeTest : public QObject {
    Q_OBJECT

private slots:

    void addressWhateverTheLanguageFile_data();
    void addressWhateverTheLanguageFile();
    void refreshOffWithTheNotice();
};

void TUpdateNoticeTest::addressWhateverTheLanguageFile_data() {
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("sentence");  // null: the designed one
    QTest::newRow("designed") << false << QByteArray() << QString();
    QTest::newRow("fixture") << true << Fixture() << QString::fromUtf8("請在瀏覽器中開啟更新頁面。");
    QTest::newRow("file without the notice") << true << QByteArray("[ToolsFrm]\nBefExit=?\n") << QString("");
    QTest::newRow("markup in the file stays text")
        << true << QByteArray("[ToolsFrm]\nTabSheet10.lblBrowserNotice=<a href=\"https://evil.example\">x</a>\n")
        << QString("<a href=\"https://evil.example\">x</a>");
}

void TUpdateNoticeTest::addressWhateverTheLanguageFile() {
    QFETCH(bool, withFile);
    QFETCH(QByteArray, file);
    QFETCH(QString, sentence);
    TWindowFixture f;
    if (withFile) WriteFile(f.Path(QStringLiteral("ToolsBig5.ini")), file);
    TToolsFrm& frm = f.Create(TBrowserMode::Notice, {}, kUpdate);
    frm.show();
    frm.RzPageControl1->setCurrentWidget(frm.TabSheet10);

    QVERIFY(frm.lblBrowserNotice && frm.lblBrowserLink);
    QCOMPARE(frm.lblBrowserNotice->textFormat(), Qt::PlainText);
    if (sentence.isNull())
        QVERIFY(frm.lblBrowserNotice->text().contains(QString::fromUtf8("请在浏览器中打开更新页面")));
    else
        QCOMPARE(frm.lblBrowserNotice->text(), sentence);

    // The address: shown in full as the link's text and its target.
    QLabel* link = frm.lblBrowserLink;
    QVERIFY(link->isVisible());
    QCOMPARE(link->textFormat(), Qt::RichText);
    QCOMPARE(link->text(), QStringLiteral("<a href=\"https://updates.example/update/main5.htm?a=1&amp;b=2\">"
                                          "https://updates.example/update/main5.htm?a=1&amp;b=2</a>"));
    QVERIFY(link->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    QVERIFY(link->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
    QVERIFY(!link->openExternalLinks());  // the window's opener starts the browser
    QVERIFY(link->height() >= link->fontMetrics().height());
    QCOMPARE(frm.Language()->GetText("TabSheet10.lblBrowserLink"), std::string());  // not a text to translate

    emit link->linkActivated(kUpdate.toString());
    QCOMPARE(f.opener.opened, (std::vector<QUrl>{HomePageUrl(), kUpdate}));
}

// With the embedded browser the button reloads (tst_update_page).
void TUpdateNoticeTest::refreshOffWithTheNotice() {
    TWindowFixture f;
    WriteFile(f.Path(QStringLiteral("ToolsBig5.ini")), Fixture());
    TToolsFrm& frm = f.Open(TBrowserMode::Notice);
    QVERIFY(!frm.SpeedButton43->isEnabled());
    QCOMPARE(frm.SpeedButton43->text(), QString::fromUtf8("重新整理(&R)"));  // the texts still apply
}

QUILLON_APP_TEST_MAIN(TUpdateNoticeTest)
#include "update_notice_test.moc"
