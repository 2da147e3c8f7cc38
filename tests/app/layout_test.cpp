// The pages as drawn, with the designed texts and with the fixture's: no
// control covers another, labels lie under the controls beside them, every
// label shows its whole text, and the About page's link shows its
// underline in every font.
#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QImage>
#include <QPainter>
#include <QLabel>

#include "WindowFixture.h"
#include "quillon/app/ClickLabel.h"
#include "quillon/app/LabelFit.h"
#include "quillon/app/RzPageControl.h"
#include "quillon/lang/Panel.h"

namespace {

const QString kFixture = QStringLiteral(QUILLON_TEST_DATA "/lang/ToolsBig5.ini");

// The controls of the design placed in `container`: its child widgets, less
// Qt's own parts and windows.
QList<QWidget*> ControlsIn(QWidget* container) {
    QList<QWidget*> out;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && !w->objectName().startsWith(QLatin1String("qt_"))) out << w;
    }
    return out;
}

// Every container of a page whose children the design places: the page
// and the panels on it.
QList<QWidget*> ContainersOf(QWidget* page) {
    QList<QWidget*> out{page};
    for (TPanel* panel : page->findChildren<TPanel*>()) out << panel;
    return out;
}

// Labels placed by the fitting: not wrapped, not in a layout.
QList<QLabel*> FittedLabels(QWidget* root) {
    QList<QLabel*> out;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (!label->wordWrap() && label->parentWidget() && !label->parentWidget()->layout()) out << label;
    return out;
}

// The window shown at its design size, the busy indicator up, every page
// laid out.
void OpenWithLanguage(TWindowFixture& f, bool withFixture) {
    if (withFixture) QVERIFY(QFile::copy(kFixture, f.Path(QStringLiteral("ToolsBig5.ini"))));
    TToolsFrm& frm = f.Open(TBrowserMode::Notice);
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.ShowBusy();
    for (int i = 0; i < frm.RzPageControl1->count(); ++i) frm.RzPageControl1->setCurrentIndex(i);
    frm.RzPageControl1->setCurrentIndex(0);
}

// Pixels of a picture that differ clearly from `background`.
int InkPixels(const QImage& image, const QColor& background) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                          std::abs(c.blue() - background.blue());
            n += d > 96 ? 1 : 0;
        }
    return n;
}

// The ink of a label's text drawn in its font and colour with room all round.
int ReferenceInk(const QLabel& label, const QColor& background) {
    const QFontMetrics fm(label.font());
    QImage canvas(fm.horizontalAdvance(label.text()) + 40, fm.height() * 2 + 40, QImage::Format_ARGB32);
    canvas.fill(background);
    QPainter p(&canvas);
    p.setFont(label.font());
    p.setPen(label.palette().color(QPalette::WindowText));
    p.drawText(QRect(20, 20, canvas.width() - 40, canvas.height() - 40), Qt::AlignLeft | Qt::AlignTop, label.text());
    p.end();
    return InkPixels(canvas, background);
}

// The most red pixels (the link's colour) that one row of the picture
// holds: an underline makes a row red across the whole text.
int RedPixelsInBestRow(const QImage& image) {
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            run += c.red() > 150 && c.green() < 130 && c.blue() < 130 ? 1 : 0;
        }
        best = std::max(best, run);
    }
    return best;
}

}  // namespace

class TLayoutTest : public QObject {
    Q_OBJECT

private slots:

    void noControlCoversAnother_data();
    void noControlCoversAnother();
    void labelsLieUnderTheirNeighbours_data() { noControlCoversAnother_data(); }
    void labelsLieUnderTheirNeighbours();
    void labelsShowTheirWholeText_data() { noControlCoversAnother_data(); }
    void labelsShowTheirWholeText();
    void tooLongTextKeepsCornerAndNeighbours();
    void exampleTextsAtReadableSizes();
    void linkShowsItsUnderline_data();
    void linkShowsItsUnderline();
};


void TLayoutTest::noControlCoversAnother_data() {
    QTest::addColumn<bool>("withFixture");
    QTest::newRow("designed texts") << false;
    QTest::newRow("fixture") << true;
}

void TLayoutTest::noControlCoversAnother() {
    QFETCH(bool, withFixture);
    TWindowFixture f;
    OpenWithLanguage(f, withFixture);
    TToolsFrm& frm = *f.frm;
    int pairs = 0;
    for (QWidget* page : {frm.TabSheet1, frm.TabSheet8, frm.TabSheet10, frm.TabSheet11}) {
        for (QWidget* container : ContainersOf(page)) {
            QList<QWidget*> visible;
            for (QWidget* w : ControlsIn(container))
                if (!w->isHidden()) visible << w;
            for (qsizetype i = 0; i < visible.size(); ++i) {
                for (qsizetype j = i + 1; j < visible.size(); ++j) {
                    const QRect a = visible[i]->geometry(), b = visible[j]->geometry();
                    ++pairs;
                    QVERIFY2(!a.intersects(b), qPrintable(QStringLiteral("%1 (%2,%3 %4x%5) and %6 (%7,%8 %9x%10)")
                                                              .arg(visible[i]->objectName())
                                                              .arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height())
                                                              .arg(visible[j]->objectName())
                                                              .arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height())));
                }
            }
        }
    }
    QVERIFY(pairs > 500);  // the tidying page alone has some 37 controls
}

void TLayoutTest::labelsLieUnderTheirNeighbours() {
    QFETCH(bool, withFixture);
    TWindowFixture f;
    OpenWithLanguage(f, withFixture);
    for (QLabel* label : FittedLabels(f.frm.get())) {
        // Qt stacks a parent's children in the order of its child list.
        const QObjectList siblings = label->parentWidget()->children();
        const qsizetype at = siblings.indexOf(label);
        for (qsizetype i = 0; i < at; ++i) {
            auto* below = qobject_cast<QWidget*>(siblings[i]);
            QVERIFY2(!below || qobject_cast<QLabel*>(below),
                     qPrintable(label->objectName() + " lies over " + below->objectName()));
        }
        QVERIFY2(!label->testAttribute(Qt::WA_TransparentForMouseEvents), qPrintable(label->objectName()));
    }
}

void TLayoutTest::labelsShowTheirWholeText() {
    QFETCH(bool, withFixture);
    TWindowFixture f;
    OpenWithLanguage(f, withFixture);
    const QList<QLabel*> labels = FittedLabels(f.frm.get());
    QCOMPARE(labels.size(), 24 + 10);  // the designed pages' and the further treatments page's
    for (QLabel* label : labels) {
        const QString name = label->objectName();
        QVERIFY2(label->font().pixelSize() >= kMinLabelPixels, qPrintable(name));
        QVERIFY2(label->toolTip().isEmpty(), qPrintable(name));
        if (label->text().isEmpty()) continue;
        // The label's picture holds all the ink of its text drawn freely.
        const QColor background = label->palette().color(label->backgroundRole());
        const int shown = InkPixels(label->grab().toImage(), background);
        const int whole = ReferenceInk(*label, background);
        QVERIFY2(shown >= whole * 97 / 100, qPrintable(QStringLiteral("%1: %2 of %3").arg(name).arg(shown).arg(whole)));
    }
}

void TLayoutTest::tooLongTextKeepsCornerAndNeighbours() {
    TWindowFixture f;
    WriteFile(f.Path(QStringLiteral("ToolsBig5.ini")),
              "[ToolsFrm]\nTabSheet1.Label13=" + QByteArray("每一份檔案") + "\nTabSheet1.Label3=" +
                  QByteArray("非常非常非常非常非常長的輸出位址說明") + "\n");
    TToolsFrm& frm = f.Open();
    // Label13 sits between Button8 and SpinEdit1: it takes the free room
    // after Button8 too (its top stays). Label3 lies between the memo and
    // the output field, under Label24, with nothing to its left.
    for (QLabel* label : {frm.Label13, frm.Label3}) {
        const QString name = label->objectName();
        QCOMPARE(label->pos(), name == "Label13" ? QPoint(frm.Button8->geometry().right() + 1, 266) : QPoint(22, 145));
        for (QWidget* other : ControlsIn(frm.TabSheet1))
            if (other != label && !other->isHidden())
                QVERIFY2(!label->geometry().intersects(other->geometry()), qPrintable(name + " " + other->objectName()));
        QVERIFY2(label->font().pixelSize() >= kMinLabelPixels, qPrintable(name));
        // What cannot be shown even in the smallest font is in the tooltip.
        const QFontMetrics fm(label->font());
        const bool cut = fm.tightBoundingRect(label->text()).right() >= label->width();
        QCOMPARE(label->toolTip(), cut ? label->text() : QString());
    }
    QVERIFY(!frm.Label13->toolTip().isEmpty());  // five characters in 22 pixels
}

// With the example language file every label is drawn at its designed
// size or a pixel less, and every button shows its whole caption; the
// controls other than labels keep their places.
void TLayoutTest::exampleTextsAtReadableSizes() {
    TWindowFixture designedFixture;
    OpenWithLanguage(designedFixture, false);
    TWindowFixture f;
    OpenWithLanguage(f, true);
    TToolsFrm& frm = *f.frm;
    for (QLabel* label : FittedLabels(&frm)) {
        auto* designed = designedFixture.frm->findChild<QLabel*>(label->objectName());
        QVERIFY(designed);
        const int designedPixels = designed->property("quillonDesignFont").value<QFont>().pixelSize();
        QVERIFY2(label->font().pixelSize() >= designedPixels - 1,
                 qPrintable(QStringLiteral("%1: %2 px, designed %3 px")
                                .arg(label->objectName())
                                .arg(label->font().pixelSize())
                                .arg(designedPixels)));
        QVERIFY2(label->toolTip().isEmpty(), qPrintable(label->objectName()));
    }
    for (QAbstractButton* button : frm.findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty()) continue;  // the tab bar's arrows
        auto* designed = designedFixture.frm->findChild<QAbstractButton*>(button->objectName());
        QVERIFY(designed);
        QCOMPARE(button->pos(), designed->pos());
        QString caption = button->text();
        caption.remove(QLatin1Char('&'));
        const int need = qobject_cast<QCheckBox*>(button) ? button->sizeHint().width()
                                                           : QFontMetrics(button->font()).horizontalAdvance(caption) + 4;
        QVERIFY2(need <= button->width(), qPrintable(QStringLiteral("%1: %2 of %3")
                                                         .arg(button->objectName())
                                                         .arg(need)
                                                         .arg(button->width())));
    }
}

void TLayoutTest::linkShowsItsUnderline_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::newRow("designed") << QString::fromUtf8("宋体") << 11;
    QTest::newRow("language file") << QStringLiteral("MS Sans Serif") << 11;
    QTest::newRow("DejaVu Sans") << QStringLiteral("DejaVu Sans") << 11;
    QTest::newRow("Noto Sans CJK SC, larger") << QStringLiteral("Noto Sans CJK SC") << 14;
    QTest::newRow("DejaVu Serif, large") << QStringLiteral("DejaVu Serif") << 17;
}

void TLayoutTest::linkShowsItsUnderline() {
    QFETCH(QString, family);
    QFETCH(int, pixels);
    TWindowFixture f;
    TToolsFrm& frm = f.Open();
    frm.RzPageControl1->setCurrentWidget(frm.TabSheet8);
    QFont font(family);
    font.setPixelSize(pixels);
    font.setUnderline(true);
    frm.eLabel3->setFont(font);
    FitLabel(frm.eLabel3);
    QCOMPARE(frm.eLabel3->pos(), QPoint(377, 24));
    QVERIFY(!frm.eLabel3->geometry().intersects(frm.Label44->geometry()));

    const QImage picture = frm.eLabel3->grab().toImage();
    const int advance = QFontMetrics(font).horizontalAdvance(frm.eLabel3->text());
    QVERIFY2(RedPixelsInBestRow(picture) >= advance * 9 / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(RedPixelsInBestRow(picture)).arg(advance)));
}

QUILLON_APP_TEST_MAIN(TLayoutTest)
#include "layout_test.moc"
