// The window's own widgets and the program-wide pieces: spin box, busy
// animation, source list, message boxes, file dialogs, error guard, fonts.
#include <QAbstractButton>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <stdexcept>

#include "WindowFixture.h"
#include "quillon/app/Animate.h"
#include "quillon/app/FileChooser.h"
#include "quillon/app/QtMessagePresenter.h"
#include "quillon/app/SourceMemo.h"
#include "quillon/app/SpinEdit.h"

namespace {

// Exercises the widgets and the program-wide helpers mostly one at a time, without the main window
// except where a box needs it as parent. Most tests are driven by data rows that pair an input
// with the expected text, flag or number. Modal boxes and dialogs block their caller, so a handler
// is registered with OnNextModal() first; it inspects the box and closes it. The error tests
// install a scripted presenter in TPub and take it out again before checking. This widget serves
// them by throwing when it gets a QEvent::User, while other events take the normal way.
class TThrowingWidget : public QWidget {
protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("thrown from an event");
        return QWidget::event(e);
    }
};

}  // namespace

// A slot whose name has a partner ending in _data runs once for each row of that partner; the
// column names there must match the names and types in QFETCH.
class TWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void spinValue_data();
    void spinValue();
    void spinStep_data();
    void spinStep();
    void spinTyping_data();
    void spinTyping();
    void spinPasteAndWheel();

    void animationPlaysDistinctFrames();

    void memoLines_data();
    void memoLines();
    void memoDropAddsFiles();

    void presenterBoxes_data();
    void presenterBoxes();
    void boxesOverTheMainWindow();

    void chooserDialogs_data();
    void chooserDialogs();
    void chooserTakesTypedName();

    void browserAllowed_data();
    void browserAllowed();
    void siteAddresses();

    void guardedReportsErrors_data();
    void guardedReportsErrors();
    void applicationReportsEscapedErrors();

    void fontsAndTitle();
};

void TWidgetsTest::spinValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("designed") << "200000" << qint64(200000);
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("negative") << "-5" << qint64(-5);
    QTest::newRow("plus sign") << "+7" << qint64(7);
    // This is above 2147483647, the largest 32-bit int, so the value has to be carried in 64 bits
    // all the way.
    QTest::newRow("far above 200000") << "9000000000" << qint64(9000000000);
    QTest::newRow("blanks around") << " 42 " << qint64(42);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("letters") << "abc" << qint64(0);
    QTest::newRow("decimal") << "1.5" << qint64(0);
    QTest::newRow("sign alone") << "-" << qint64(0);
    // Twenty nines are beyond the 64-bit range. The value falls back to 0, as for text that is no
    // number, and is not clamped to the largest one.
    QTest::newRow("too large") << "99999999999999999999" << qint64(0);
}

void TWidgetsTest::spinValue() {
    QFETCH(QString, text);
    QFETCH(qint64, value);
    TSpinEdit spin;
    spin.SetText(text);
    QCOMPARE(spin.Value(), value);
    // Reading the value must leave the text alone, so " 42 " gives 42 and still keeps its blanks.
    QCOMPARE(spin.Text(), text);  // never corrected
}

void TWidgetsTest::spinStep_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("result");
    QTest::newRow("up key") << "200000" << "up" << "200001";
    QTest::newRow("down key below zero") << "0" << "down" << "-1";
    QTest::newRow("down key on negative") << "-100" << "down" << "-101";
    QTest::newRow("up arrow") << "41" << "arrowUp" << "42";
    QTest::newRow("down arrow") << "1" << "arrowDown" << "0";
    // The step starts from Value(), which is 0 for "abc", and the result 1 replaces the text.
    QTest::newRow("text not a number counts as 0") << "abc" << "up" << "1";
    QTest::newRow("page keys do nothing") << "10" << "pageUp" << "10";
    // Qt's own spin boxes take ten steps while Ctrl is held; here 10 has to become 11 and not 20.
    QTest::newRow("one step with Ctrl held") << "10" << "ctrlUp" << "11";
    // This is the largest signed 64-bit number. One more would overflow, so the step has to leave
    // the text as it is; the next row is the same at the lower end.
    QTest::newRow("top of the range stays") << "9223372036854775807" << "up" << "9223372036854775807";
    QTest::newRow("bottom of the range stays") << "-9223372036854775808" << "down" << "-9223372036854775808";
}

void TWidgetsTest::spinStep() {
    QFETCH(QString, start);
    QFETCH(QString, action);
    QFETCH(QString, result);
    TSpinEdit spin;
    spin.show();
    spin.SetText(start);
    // The action names the way the step is made. An unknown name does nothing, so a misspelt one
    // passes unnoticed in a row that expects no change.
    if (action == "up") QTest::keyClick(&spin, Qt::Key_Up);
    if (action == "down") QTest::keyClick(&spin, Qt::Key_Down);
    if (action == "pageUp") QTest::keyClick(&spin, Qt::Key_PageUp);
    if (action == "ctrlUp") QTest::keyClick(&spin, Qt::Key_Up, Qt::ControlModifier);
    // The arrows are stepped through the slots and not by mouse, so the test does not depend on
    // where a style draws them.
    if (action == "arrowUp") spin.stepUp();
    if (action == "arrowDown") spin.stepDown();
    QCOMPARE(spin.Text(), result);
}

void TWidgetsTest::spinTyping_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("digits") << "123" << "123";
    // The filter looks at single characters and not at the whole text, so a sequence that is no
    // number can still be typed.
    QTest::newRow("signs") << "-+5" << "-+5";
    QTest::newRow("letters refused") << "1a2b" << "12";
    QTest::newRow("space refused") << "4 5" << "45";
    // The separator is taken from the system's locale, so the row holds where it is a point as
    // well as where it is a comma.
    QTest::newRow("decimal separator taken") << QString("7") + QLocale::system().decimalPoint() + "5"
                                             << QString("7") + QLocale::system().decimalPoint() + "5";
}

void TWidgetsTest::spinTyping() {
    QFETCH(QString, typed);
    QFETCH(QString, result);
    TSpinEdit spin;
    spin.show();
    // Typing starts from an empty text, so the comparison sees the typed characters alone.
    spin.SetText(QString());
    QTest::keyClicks(&spin, typed);
    QCOMPARE(spin.Text(), result);
}

void TWidgetsTest::spinPasteAndWheel() {
    TSpinEdit spin;
    spin.show();
    spin.SetText(QString());
    // Pasting goes round the filter for typed keys. The letters arrive in the text, and Value()
    // has to cope with them by giving 0.
    QApplication::clipboard()->setText(QStringLiteral("x9y"));
    QTest::keyClick(&spin, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(spin.Text(), QStringLiteral("x9y"));  // pasted text is not filtered
    QCOMPARE(spin.Value(), 0);

    spin.SetText(QStringLiteral("10"));
    const QPointF at(spin.width() / 2.0, spin.height() / 2.0);
    // An angle delta of 120 is one notch of a common mouse wheel. An ordinary spin box would go
    // from 10 to 11.
    QWheelEvent wheel(at, spin.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&spin, &wheel);
    QCOMPARE(spin.Text(), QStringLiteral("10"));
}

void TWidgetsTest::animationPlaysDistinctFrames() {
    TAnimate anim;
    QVERIFY(!anim.Active());
    anim.Play();
    QVERIFY(anim.Active());
    anim.Stop();
    QVERIFY(!anim.Active());

    // Each frame is painted on a fresh transparent image of the same size, so two images differ
    // only through the frame number. The painter is ended before the image is returned, as it must
    // not outlive its paint device.
    auto frame = [](int i) {
        QImage img(80, 50, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        TAnimate::PaintFrame(p, QRectF(0, 0, 80, 50), i);
        p.end();
        return img;
    };
    const QImage first = frame(0), middle = frame(TAnimate::kFrames / 2);
    QImage empty(80, 50, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    QVERIFY(first != empty);
    QVERIFY(first != middle);
    // The frame number wraps round: kFrames has to paint the same pixels as 0, or the animation
    // would jump at the end of each round.
    QCOMPARE(frame(TAnimate::kFrames), first);  // one round is kFrames frames
}

void TWidgetsTest::memoLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("one") << "a" << QStringList{"a"};
    // The break ends line b and does not open a third, empty line. An empty line before the final
    // break does count, as the next rows show.
    QTest::newRow("final break makes no line") << "a\nb\n" << QStringList{"a", "b"};
    QTest::newRow("empty lines inside stay") << "a\n\n b \n" << QStringList{"a", "", " b "};
    QTest::newRow("a lone break is one empty line") << "\n" << QStringList{""};
}

void TWidgetsTest::memoLines() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    TSourceMemo memo;
    memo.setPlainText(text);
    QCOMPARE(memo.Lines(), lines);
    // The lines must survive the way back too. The hard case is the list with one empty string,
    // which must not come back as an empty list.
    memo.SetLines(lines);
    QCOMPARE(memo.Lines(), lines);
}

void TWidgetsTest::memoDropAddsFiles() {
    TSourceMemo memo;
    memo.resize(300, 100);
    memo.show();
    // The old text has no final break, yet the first dropped file has to start on a line of its
    // own.
    memo.setPlainText(QStringLiteral("/old/list.txt"));
    QMimeData mime;
    // The web address sits between two local files: it has to be left out without stopping the
    // files after it.
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/data/a b.txt")), QUrl(QStringLiteral("https://x.example/c")),
                  QUrl::fromLocalFile(QStringLiteral("/data/c.txt"))});
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The events go to the viewport, since that is the widget under the mouse in a scroll area.
    QApplication::sendEvent(memo.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo.viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(memo.Lines(), (QStringList{"/old/list.txt", "/data/a b.txt", "/data/c.txt"}));
}

// The kind selects the call: 0 is ShowInfo, 1 is Confirm and 2 is ShowError. Only Confirm gives an
// answer; for the others the expected result is simply the starting value of answer, which is
// true.
void TWidgetsTest::presenterBoxes_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("result");
    const int info = QMessageBox::Information, question = QMessageBox::Question, stop = QMessageBox::Critical;
    const int ok = QMessageBox::Ok, yes = QMessageBox::Yes, no = QMessageBox::No;
    QTest::newRow("ShowInfo") << 0 << ok << info << ok << true;
    QTest::newRow("Confirm Yes") << 1 << yes << question << (yes | no) << true;
    QTest::newRow("Confirm No") << 1 << no << question << (yes | no) << false;
    QTest::newRow("ShowError") << 2 << ok << stop << ok << true;
}

void TWidgetsTest::presenterBoxes() {
    QFETCH(int, kind);
    QFETCH(int, press);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(bool, result);
    TQtMessagePresenter presenter;
    bool seen = false;
    // Registered before the presenter is called, because that call returns only once the box is
    // closed. The click at the end is what closes it.
    OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        seen = true;
        QCOMPARE(box->windowTitle(), QStringLiteral("Quillon"));
        QCOMPARE(int(box->icon()), icon);
        QCOMPARE(int(box->standardButtons()), buttons);
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), QString::fromUtf8("源地址地址为空！\n输出地址为空！\n<b>x</b>"));
        box->button(QMessageBox::StandardButton(press))->click();
    });
    // A lone CR and a CR LF both have to arrive as one line feed, and the tags have to stay
    // visible as plain text.
    const std::string text = "源地址地址为空！\r输出地址为空！\r\n<b>x</b>";
    bool answer = true;
    if (kind == 0) presenter.ShowInfo(text);
    if (kind == 1) answer = presenter.Confirm(text);
    if (kind == 2) presenter.ShowError(text);
    // Without this check a box that never came up would pass, since the checks in the handler
    // would not have run.
    QVERIFY(seen);
    QCOMPARE(answer, result);
}

// A box belongs to the main window, not to whatever window is active: it
// is centred over the main window. A path of 320 characters wraps and is
// shown whole, within the screen.
void TWidgetsTest::boxesOverTheMainWindow() {
    TWindowFixture f;
    TToolsFrm& frm = f.Open();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.move(40, 30);
    QWidget other;  // another window in front
    other.setGeometry(600, 400, 200, 100);
    other.show();
    other.activateWindow();
    // The other window really has to be active here, otherwise a presenter that takes the active
    // window as parent would pass as well.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    TQtMessagePresenter presenter;
    presenter.SetMainWindow(&frm);
    QCOMPARE(presenter.BoxParent(), static_cast<QWidget*>(&frm));

    // Each part carries the length reached so far: /home has 5 characters, so /folder_number_5
    // follows and makes 21, then /folder_number_21 makes 38. The loop ends at 310 or more, and the
    // 14 characters of the file name bring the path to at least 324.
    QString path = QStringLiteral("/home");
    while (path.size() < 310) path += QStringLiteral("/folder_number_%1").arg(path.size());
    path += QStringLiteral("/addresses.txt");
    QVERIFY(path.size() >= 320);
    // The handler copies what it measures into these variables, because the box is closed when the
    // checks below run.
    QWidget* parent = nullptr;
    QRect boxPlace, screen;
    int labelWidth = 0, labelNeeds = 0;
    QString shown;
    bool exposed = false;
    OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        parent = box->parentWidget();
        // The size and place are read after the box is exposed, as before that the window system
        // may not have settled them.
        exposed = QTest::qWaitForWindowExposed(box);
        boxPlace = box->frameGeometry();
        screen = box->screen()->availableGeometry();
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        labelWidth = label->width();
        labelNeeds = label->minimumSizeHint().width();  // its longest line that cannot break
        // The zero-width spaces let the path wrap without blanks. They are taken out so that the
        // text can be compared with the path as it was passed.
        shown = label->text().remove(QChar(0x200B));  // the breaks are invisible
        box->button(QMessageBox::Ok)->click();
    });
    presenter.ShowError(U8(QString::fromUtf8("保存时出错！\n") + path + QString::fromUtf8("\n磁盘空间不足")));
    QVERIFY(exposed);
    QCOMPARE(parent, static_cast<QWidget*>(&frm));
    // The centres are compared by frame, title bar included, and may be 2 pixels apart on each
    // axis to allow for rounding.
    QVERIFY2(qAbs(boxPlace.center().x() - frm.frameGeometry().center().x()) <= 2 &&
                 qAbs(boxPlace.center().y() - frm.frameGeometry().center().y()) <= 2,
             qPrintable(QStringLiteral("box at %1,%2, window's centre %3,%4")
                            .arg(boxPlace.center().x())
                            .arg(boxPlace.center().y())
                            .arg(frm.frameGeometry().center().x())
                            .arg(frm.frameGeometry().center().y())));
    // If the longest unbreakable piece were wider than the label, part of the path would be cut
    // off.
    QVERIFY2(labelNeeds <= labelWidth, qPrintable(QStringLiteral("%1 of %2").arg(labelNeeds).arg(labelWidth)));
    QVERIFY(screen.contains(boxPlace));
    QCOMPARE(shown, QString::fromUtf8("保存时出错！\n") + path + QString::fromUtf8("\n磁盘空间不足"));

    // Without a main window shown, the active window is the parent.
    frm.hide();
    QCOMPARE(presenter.BoxParent(), QApplication::activeWindow());
}

void TWidgetsTest::chooserDialogs_data() {
    // The kind, like the modes, travels as an int and is cast back in the test. An empty title
    // stands for the one Qt gives a dialog of the same modes.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("acceptMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("overwritePrompt");
    QTest::addColumn<bool>("qtsOwn");  // Qt's dialog even where the desktop has one
    QTest::newRow("OpenDialog1") << int(TFileChooser::Kind::OpenSources) << QString::fromUtf8("打开")
                                 << int(QFileDialog::AcceptOpen) << int(QFileDialog::ExistingFiles) << true << true;
    QTest::newRow("SaveDialog2") << int(TFileChooser::Kind::SaveOutput) << QString() << int(QFileDialog::AcceptSave)
                                 << int(QFileDialog::AnyFile) << false << false;
    QTest::newRow("OpenDialog2") << int(TFileChooser::Kind::OpenExclusion) << QString()
                                 << int(QFileDialog::AcceptOpen) << int(QFileDialog::ExistingFiles) << true << true;
}

void TWidgetsTest::chooserDialogs() {
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(int, acceptMode);
    QFETCH(int, fileMode);
    QFETCH(bool, overwritePrompt);
    QFETCH(bool, qtsOwn);
    QFileDialog dialog;
    TQtFileChooser::Configure(dialog, TFileChooser::Kind(kind));
    if (title.isEmpty()) {
        // Qt's title depends on the modes and the language, so it is taken from a second dialog
        // with the same modes and not written out here.
        QFileDialog plain;  // Qt's own title for the mode
        plain.setAcceptMode(QFileDialog::AcceptMode(acceptMode));
        plain.setFileMode(QFileDialog::FileMode(fileMode));
        QCOMPARE(dialog.windowTitle(), plain.windowTitle());
    } else
        QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(int(dialog.acceptMode()), acceptMode);
    QCOMPARE(int(dialog.fileMode()), fileMode);
    // The option is the negative of the column: when it is set, no question about overwriting is
    // asked.
    QCOMPARE(!dialog.testOption(QFileDialog::DontConfirmOverwrite), overwritePrompt);
    QCOMPARE(dialog.testOption(QFileDialog::DontUseNativeDialog), qtsOwn);
    QVERIFY(dialog.defaultSuffix().isEmpty());
}

void TWidgetsTest::chooserTakesTypedName() {
    QTemporaryDir dir;
    const QString typed = dir.filePath(QStringLiteral("not-there.csv"));
    TQtFileChooser chooser;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        dialog->selectFile(typed);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        // This runs the dialog's own handling of the typed name, as its button would.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const auto chosen = chooser.Choose(nullptr, TFileChooser::Kind::SaveOutput);
    QVERIFY(chosen.has_value());
    QCOMPARE(*chosen, QStringList{typed});

    // Cancelling gives no value at all, which keeps it apart from a choice.
    OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    QVERIFY(!chooser.Choose(nullptr, TFileChooser::Kind::OpenSources).has_value());
}

void TWidgetsTest::browserAllowed_data() {
    QTest::addColumn<bool>("root");
    QTest::addColumn<bool>("disableSet");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("user") << false << false << QByteArray() << true;
    QTest::newRow("root, sandbox on") << true << false << QByteArray("--disable-gpu") << false;
    QTest::newRow("root, sandbox switched off") << true << true << QByteArray() << true;
    QTest::newRow("root, --no-sandbox flag") << true << false << QByteArray("--disable-gpu --no-sandbox") << true;
    // The flag has to match as a whole word. A plain search for --no-sandbox would find it inside
    // --no-sandboxes and allow the browser.
    QTest::newRow("root, similar flag only") << true << false << QByteArray("--no-sandboxes") << false;
}

void TWidgetsTest::browserAllowed() {
    QFETCH(bool, root);
    QFETCH(bool, disableSet);
    QFETCH(QByteArray, flags);
    QFETCH(bool, allowed);
    // The user and the environment are passed in as arguments, so the root cases can be checked by
    // an ordinary user.
    QCOMPARE(EmbeddedBrowserAllowed(root, disableSet, flags), allowed);
}

void TWidgetsTest::siteAddresses() {
    const QUrl home = HomePageUrl();
    QCOMPARE(home.scheme(), QStringLiteral("https"));
    QVERIFY(!home.host().isEmpty());
    QCOMPARE(UpdatePageUrl().toString(), SiteAddress() + "/update/main5.htm");
    QCOMPARE(home.toString(), SiteAddress());
}

void TWidgetsTest::guardedReportsErrors_data() {
    QTest::addColumn<int>("what");
    // The number picks the exception thrown in the test. A message that ends in a letter gets a
    // full stop, so "directory" becomes "directory.", while "done." is not given a second one.
    QTest::addColumn<QString>("text");
    QTest::newRow("out of memory") << 0 << "Out of memory.";
    QTest::newRow("error message") << 1 << "Cannot open file \"/x\". No such file or directory.";
    QTest::newRow("message ending in a full stop") << 2 << "done.";
    // The last character is a quotation mark, code 34, which is below the full stop's 46; such a
    // message is shown unchanged.
    QTest::newRow("message ending below the full stop") << 4 << "quoted \"x\"";
    QTest::newRow("not a std::exception") << 3 << "Unknown error.";
}

void TWidgetsTest::guardedReportsErrors() {
    QFETCH(int, what);
    QFETCH(QString, text);
    TScriptedPresenter presenter;
    TPub::SetPresenter(&presenter);
    bool after = false;
    Guarded([&] {
        if (what == 0) throw std::bad_alloc();
        if (what == 1) throw std::runtime_error("Cannot open file \"/x\". No such file or directory");
        if (what == 2) throw std::runtime_error("done.");
        if (what == 4) throw std::runtime_error("quoted \"x\"");
        // Reached by the row with number 3: an int has no message, so the general text has to be
        // shown.
        throw 42;
    });
    after = true;
    // The presenter is a local object, so it is taken out before the checks: a failing one returns
    // at once and would leave TPub with a dangling pointer.
    TPub::SetPresenter(nullptr);
    QVERIFY(after);
    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QCOMPARE(presenter.boxes[0].kind, TBox::Error);
    QCOMPARE(QString::fromStdString(presenter.boxes[0].text), text);
}

void TWidgetsTest::applicationReportsEscapedErrors() {
    // The exception passes through the application object on its way out of the event, so this has
    // to be the program's own class and not a plain QApplication.
    QVERIFY(qobject_cast<TQuillonApplication*>(qApp));
    TScriptedPresenter presenter;
    TPub::SetPresenter(&presenter);
    TThrowingWidget w;
    QEvent user(QEvent::User);
    // Sent directly and not posted, so the error has been reported when the call returns. If the
    // exception got through, it would end up in this test.
    QApplication::sendEvent(&w, &user);
    TPub::SetPresenter(nullptr);
    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QCOMPARE(presenter.boxes[0].kind, TBox::Error);
    QCOMPARE(presenter.boxes[0].text, std::string("thrown from an event."));
}

void TWidgetsTest::fontsAndTitle() {
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Quillon"));
    QVERIFY(!QApplication::windowIcon().isNull());
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Serif CJK SC")))
        QSKIP("fonts-noto-cjk is not installed (scripts/install-deps.sh installs it)");
    QFont song(QString::fromUtf8("宋体"));
    // QFont keeps the name it was asked for, while QFontInfo tells which installed font is really
    // used. The substitution must show in the second only.
    QCOMPARE(song.family(), QString::fromUtf8("宋体"));  // the name stays
    QCOMPARE(QFontInfo(song).family(), QStringLiteral("Noto Serif CJK SC"));
    QCOMPARE(QFontInfo(QFont(QStringLiteral("SimSun"))).family(), QStringLiteral("Noto Serif CJK SC"));
    const QString sans = QFontInfo(QFont(QStringLiteral("MS Sans Serif"))).family();
    // Which sans serif font is found depends on the machine, so the test asks only that it is one
    // of the registered substitutes, whatever the case of its name, and that it is installed.
    QVERIFY2(QFont::substitutes(QStringLiteral("MS Sans Serif")).contains(sans, Qt::CaseInsensitive), qPrintable(sans));
    QVERIFY(QFontDatabase::families().contains(sans));
}

QUILLON_APP_TEST_MAIN(TWidgetsTest)
#include "widgets_test.moc"
