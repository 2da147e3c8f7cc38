// The split size as assistive technology sees it: Qt's accessibility layer
// reads and sets a spin box through its `value` property and its bounds
// through `minimum` and `maximum`; the property's change signal tells of
// every new value.
#include <QAccessible>
#include <QMetaProperty>
#include <QLineEdit>
#include <QSignalSpy>
#include <limits>

#include "WindowFixture.h"
#include "quillon/app/SpinEdit.h"

// Qt Test runs each private slot as a test of its own, and one with a `_data` partner once for
// each row that partner adds.
class TAccessibleValueTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheValueOfTheText_data();
    void readsTheValueOfTheText();
    void setsTheValue_data();
    void setsTheValue();
    void boundsAreTheNumberRange();
    void tellsOfEachNewValue();
};

void TAccessibleValueTest::readsTheValueOfTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("designed") << "200000" << qint64(200000);
    // 5000000000 is more than 2147483647, the largest 32-bit integer; cut to 32 bits it would read
    // as 705032704, so this row catches a narrowing on the way.
    QTest::newRow("beyond 32 bits") << "5000000000" << qint64(5000000000);
    QTest::newRow("negative") << "-12" << qint64(-12);
    QTest::newRow("blanks around") << "  42 " << qint64(42);
    // Digits followed by letters count as no number at all: the value is 0, not the leading 12.
    QTest::newRow("not a number") << "12abc" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
}

void TAccessibleValueTest::readsTheValueOfTheText() {
    QFETCH(QString, text);
    QFETCH(qint64, value);
    TWindowFixture f;
    TToolsFrm& frm = f.Open();
    frm.SpinEdit1->SetText(text);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(frm.SpinEdit1);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::SpinBox);
    QAccessibleValueInterface* valueIface = iface->valueInterface();
    QVERIFY(valueIface);
    const QVariant current = valueIface->currentValue();
    // The type is compared before the number because `value<qint64>()` converts: a variant holding
    // an int of 42 would pass the next check as well.
    QCOMPARE(current.metaType(), QMetaType::fromType<qint64>());
    QCOMPARE(current.value<qint64>(), value);
    QCOMPARE(iface->text(QAccessible::Value), text);  // what the field shows, as it stands
}

void TAccessibleValueTest::setsTheValue_data() {
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QString>("text");
    // Screen readers pass numbers as doubles or integers.
    QTest::newRow("double") << QVariant(1234.0) << "1234";
    QTest::newRow("64-bit integer") << QVariant::fromValue<qint64>(7000000000) << "7000000000";
    // `QVariant(0)` and `QVariant(-3)` hold plain ints, so these rows also cover an integer
    // narrower than the 64 bits of the field's own value.
    QTest::newRow("zero") << QVariant(0) << "0";
    QTest::newRow("negative") << QVariant(-3) << "-3";
}

void TAccessibleValueTest::setsTheValue() {
    QFETCH(QVariant, given);
    QFETCH(QString, text);
    TWindowFixture f;
    TToolsFrm& frm = f.Open();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(frm.SpinEdit1);
    QVERIFY(iface && iface->valueInterface());
    iface->valueInterface()->setCurrentValue(given);
    // One write is read back three ways: as the field's text, as its number and through the
    // accessibility interface. The double 1234.0 must leave "1234", with no decimal point.
    QCOMPARE(frm.SpinEdit1->Text(), text);
    QCOMPARE(frm.SpinEdit1->Value(), text.toLongLong());
    QCOMPARE(iface->valueInterface()->currentValue().value<qint64>(), text.toLongLong());
}

void TAccessibleValueTest::boundsAreTheNumberRange() {
    TSpinEdit spin;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&spin);
    QVERIFY(iface && iface->valueInterface());
    QCOMPARE(iface->valueInterface()->minimumValue().value<qint64>(), std::numeric_limits<qint64>::min());
    QCOMPARE(iface->valueInterface()->maximumValue().value<qint64>(), std::numeric_limits<qint64>::max());
    QCOMPARE(iface->valueInterface()->minimumStepSize().value<qint64>(), qint64(1));
    // Values far outside any bound are still taken as they are.
    spin.SetText(QStringLiteral("-9000000000"));
    QCOMPARE(iface->valueInterface()->currentValue().value<qint64>(), qint64(-9000000000));
}

void TAccessibleValueTest::tellsOfEachNewValue() {
    TSpinEdit spin;
    spin.SetText(QStringLiteral("200000"));
    // The spy is attached after the first text is set, so 200000 is the starting point and not one
    // of the counted signals.
    QSignalSpy changed(&spin, &TSpinEdit::valueChanged);
    // The property is looked up by name, as generic clients do. A missing name gives index -1 and
    // an invalid property, which has no notify signal and so fails the next check.
    const QMetaProperty value = spin.metaObject()->property(spin.metaObject()->indexOfProperty("value"));
    QVERIFY(value.hasNotifySignal());
    QCOMPARE(value.notifySignal().name(), QByteArray("valueChanged"));

    spin.stepBy(1);                                // an arrow: 200001
    spin.SetText(QStringLiteral(" 200001"));       // the same value: no news
    QTest::keyClick(&spin, Qt::Key_Down);          // 200000
    spin.setProperty("value", QVariant::fromValue<qint64>(5000000000));
    spin.SetText(QStringLiteral("x"));             // not a number: 0

    // Five changes follow the spy but four values are expected, as the blank before 200001 alters
    // the text and not the number. The size is compared first; a mismatch ends the test before
    // `at(i)` could run past the list.
    const std::vector<qint64> expected{200001, 200000, 5000000000, 0};
    QCOMPARE(changed.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(changed.at(qsizetype(i)).at(0).value<qint64>(), expected[i]);
}

QUILLON_APP_TEST_MAIN(TAccessibleValueTest)
#include "accessible_value_test.moc"
