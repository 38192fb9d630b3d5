// The digit-entry rules of the amount edit, without a widget: what each key does
// to the amount and the caret, what the cells show, how amounts are stored.
#include "bills/sncAmountEntry.h"

#include <QtTest>

namespace {

// Runs keys on an entry the way the edit does: the caret moves first, then the
// edited text is stored. Keys: digits, "BS", "DEL", "^DEL", "+", "-", ".",
// "HOME", "END", "L", "R", "^L", "^R". A key that leaves the control is "out".
QString press(SncAmountEntry &e, const QString &key)
{
    using Move = SncAmountEntry::Move;
    using Edit = SncAmountEntry::Edit;
    // An empty optional means the entry refused the key, so neither the caret nor the amount
    // changes; a change without a caret leaves the caret where it was, and text and sign are
    // stored as separate parts.
    auto apply = [&e](const std::optional<SncAmountEntry::Change> &c) {
        if (!c)
            return;
        if (c->caret)
            e.setCaret(*c->caret);
        e.store(c->text, c->sign);
    };
    // Both tables are rebuilt on every call; any key found in neither is handled as ".", and
    // everything else must be a single digit.
    const QHash<QString, Move> moves{{"HOME", Move::Home}, {"END", Move::End}, {"L", Move::Left},
                                     {"R", Move::Right},   {"^L", Move::CtrlLeft}, {"^R", Move::CtrlRight}};
    const QHash<QString, Edit> edits{{"BS", Edit::Backspace}, {"DEL", Edit::Delete}, {"^DEL", Edit::CtrlDelete},
                                     {"+", Edit::Plus},       {"-", Edit::Minus}};
    if (moves.contains(key)) {
        // An empty result means the move leaves the control, and the caret keeps its old cell. For
        // example, "L L L" from cell 7 on "12" goes to 6, then to 5 (left of the first digit), and
        // the third press reports "out" with the caret still on 5.
        const std::optional<int> c = e.navigate(moves.value(key));
        if (!c)
            return QStringLiteral("out");
        e.setCaret(*c);
    } else if (edits.contains(key)) {
        apply(e.edit(edits.value(key)));
    } else if (key == QLatin1String(".")) {
        if (const std::optional<int> c = e.pointCaret())
            e.setCaret(*c);
    } else {
        // Q_ASSERT is active only in debug builds, so a mistyped key in a row would fall through
        // to typeDigit in a release build.
        Q_ASSERT(key.size() == 1 && key.at(0).isDigit());
        apply(e.typeDigit(key.at(0)));
    }
    // An empty string means the key kept the caret inside the control, including refused edits.
    return QString();
}

} // namespace

// Rows assume the default layout: ten cells and two decimals, so integer cells run 0 to 7 with the
// units in cell 7.
class TestAmountEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Ten cells, two decimals: U = 7, the decimal cells 8 and 9.
    void keys_data()
    {
        QTest::addColumn<QString>("start");    // the amount set before the keys
        QTest::addColumn<int>("caret");        // the caret before the keys
        QTest::addColumn<QString>("keys");     // space-separated
        QTest::addColumn<QString>("amount");   // valueText afterwards
        QTest::addColumn<int>("caretAfter");
        QTest::addColumn<QString>("moves");    // "out" for each key that left the control

        // Digits typed on the units cell push earlier digits left: 0, then 1, 12, 123, with the
        // caret staying on 7.
        QTest::newRow("1 2 3 on zero") << "0" << 7 << "1 2 3" << "123" << 7 << "";
        // With 1, 2 and 3 in cells 5 to 7 and the caret on 7, backspace removes cell 6 and delete
        // removes cell 7; the digits on the left close up to the right.
        QTest::newRow("backspace takes the tens") << "0" << 7 << "1 2 3 BS" << "13" << 7 << "";
        QTest::newRow("delete takes the units") << "0" << 7 << "1 2 3 DEL" << "12" << 7 << "";
        // Cell 4 is left of the lone zero; the first digit replaces that zero and sends the caret
        // to the units cell, where 0 and 0 then shift it to 500.
        QTest::newRow("zero replaced from the left") << "0" << 4 << "5 0 0" << "500" << 7 << "";
        // On cell 8 a digit fills the first decimal and moves the caret to 9; on cell 9 each
        // further digit overwrites the last decimal.
        QTest::newRow("decimal typed") << "5" << 8 << "7" << "5.7" << 9 << "";
        QTest::newRow("second decimal") << "5" << 8 << "7 2" << "5.72" << 9 << "";
        QTest::newRow("last decimal replaced") << "5" << 8 << "7 2 9" << "5.79" << 9 << "";
        // Trace: "." moves 7 to 8, 3 gives 5.3 with the caret on 9, "." returns to 7, and 4 is
        // typed at the units giving 54.3.
        QTest::newRow("point to the decimals and back") << "5" << 7 << ". 3 . 4" << "54.3" << 7 << "";
        // On the first decimal cell, backspace removes that decimal rather than crossing into the
        // integer part; on cell 9 it removes cell 8 and steps back to 8.
        QTest::newRow("backspace on the first decimal") << "5.72" << 8 << "BS" << "5.2" << 8 << "";
        QTest::newRow("backspace on the second decimal") << "5.72" << 9 << "BS" << "5.2" << 8 << "";
        QTest::newRow("delete a decimal") << "5.72" << 8 << "DEL" << "5.2" << 8 << "";
        // Ctrl+Delete clears the whole amount and resets the caret to the units cell wherever it
        // stood.
        QTest::newRow("ctrl+delete clears") << "1234.56" << 9 << "^DEL" << "0" << 7 << "";
        QTest::newRow("minus negates") << "12.5" << 7 << "-" << "-12.5" << 7 << "";
        QTest::newRow("minus twice") << "12.5" << 7 << "- -" << "12.5" << 7 << "";
        QTest::newRow("plus makes positive") << "-12.5" << 7 << "+" << "12.5" << 7 << "";
        QTest::newRow("plus keeps positive") << "12.5" << 7 << "+" << "12.5" << 7 << "";
        // Zero carries no sign, so negating it still stores "0".
        QTest::newRow("minus on zero stays zero") << "0" << 7 << "-" << "0" << 7 << "";
        QTest::newRow("digit keeps the sign") << "-3" << 7 << "4" << "-34" << 7 << "";
        // "1234" fills cells 4 to 7, so Home lands on cell 3, left of the first digit, where a
        // typed digit goes in front.
        QTest::newRow("home before the first digit") << "1234" << 7 << "HOME" << "1234" << 3 << "";
        QTest::newRow("home then digit in front") << "1234" << 7 << "HOME 9" << "91234" << 3 << "";
        QTest::newRow("end") << "1234" << 2 << "END" << "1234" << 9 << "";
        QTest::newRow("left stops before the first digit") << "12" << 7 << "L L L" << "12" << 5 << "out";
        QTest::newRow("right leaves at the last cell") << "12" << 8 << "R R" << "12" << 9 << "out";
        // "1234567" fills cells 1 to 7; three moves end on cell 0 and the fourth leaves the
        // control.
        QTest::newRow("ctrl+left by thousands") << "1234567" << 7 << "^L ^L ^L ^L" << "1234567" << 0 << "out";
        QTest::newRow("ctrl+left from the decimals") << "1" << 9 << "^L ^L" << "1" << 7 << "";
        QTest::newRow("ctrl+right by thousands") << "1234567" << 0 << "^R ^R ^R ^R" << "1234567" << 8 << "";
        QTest::newRow("ctrl+right leaves at the end") << "1" << 9 << "^R" << "1" << 9 << "out";
        // Eight digits fill cells 0 to 7, so Home puts the caret on -1, outside the row, and Left
        // then leaves.
        QTest::newRow("home outside the row when full") << "12345678" << 7 << "HOME L" << "12345678" << -1 << "out";
        // Removing the leading 1 of 1000 leaves the caret left of the new "0";
        // the next digit replaces the zero and goes to the units cell.
        QTest::newRow("caret left behind") << "1000" << 4 << "BS 7" << "7" << 7 << "";
    }

    void keys()
    {
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        QFETCH(QString, amount);
        QFETCH(int, caretAfter);
        QFETCH(QString, moves);
        SncAmountEntry e;
        e.setValueText(start);
        e.setCaret(caret);
        QStringList out;
        // Keys run in order on one entry, and one "out" is collected per key that left the
        // control, so the joined list must match the row exactly.
        for (const QString &k : keys.split(' ', Qt::SkipEmptyParts))
            if (!press(e, k).isEmpty())
                out << QStringLiteral("out");
        QCOMPARE(e.valueText(), amount);
        QCOMPARE(e.caret(), caretAfter);
        QCOMPARE(out.join(' '), moves);
    }

    // Typing stops at MaxLength integer digits, on integer and decimal cells alike;
    // a read-only entry takes no editing key but "." still moves the caret.
    void refusals()
    {
        SncAmountEntry e;
        QVERIFY(e.setMaxLength(3));
        e.setValueText("123");
        e.setCaret(7);
        QVERIFY(!e.typeDigit('4'));
        e.setCaret(8);
        QVERIFY(!e.typeDigit('4'));
        QCOMPARE(press(e, "BS"), QString()); // on cell 8: removes the first decimal (0)
        e.setCaret(7);
        press(e, "BS");
        QCOMPARE(e.valueText(), QString("13"));
        press(e, "4");
        QCOMPARE(e.valueText(), QString("134"));

        // Setting the value is still allowed while read-only; only keys are refused, and "." moves
        // the caret from 7 to 8.
        e.setReadOnly(true);
        for (const char *k : {"5", "BS", "DEL", "^DEL", "-"}) {
            press(e, k);
            QCOMPARE(e.valueText(), QString("134"));
        }
        e.setValueText("-2");
        press(e, "+");
        QCOMPARE(e.valueText(), QString("-2"));
        e.setCaret(7);
        press(e, ".");
        QCOMPARE(e.caret(), 8);
    }

    // Unfocused zero shows all cells blank, while focused zero shows the symbol, the units zero
    // and both decimal zeros. Amounts that do not fit beside the symbol fill every other cell with
    // "*". A shown minus takes its own cell between the symbol and the digits.
    void cells_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("aligned");
        QTest::addColumn<bool>("sign");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("symbolCell");
        const QString y = QStringLiteral("￥");
        QTest::newRow("zero unfocused") << "0" << y << false << true << false
                                        << QStringList{"", "", "", "", "", "", "", "", "", ""} << -1;
        QTest::newRow("zero focused") << "0" << y << false << true << true
                                      << QStringList{"", "", "", "", "", "", "￥", "0", "0", "0"} << 6;
        QTest::newRow("zero focused, symbol aligned") << "0" << y << true << true << true
                                                      << QStringList{"￥", "", "", "", "", "", "", "0", "0", "0"} << 0;
        QTest::newRow("just fits with symbol") << "1234567" << y << false << true << false
                                               << QStringList{"￥", "1", "2", "3", "4", "5", "6", "7", "0", "0"} << 0;
        QTest::newRow("too long with symbol") << "12345678" << y << false << true << false
                                              << QStringList{"￥", "*", "*", "*", "*", "*", "*", "*", "*", "*"} << 0;
        QTest::newRow("fits without symbol") << "12345678" << "" << false << true << false
                                             << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "0", "0"} << -1;
        QTest::newRow("too long without symbol") << "123456789" << "" << false << true << false
                                                 << QStringList{"*", "*", "*", "*", "*", "*", "*", "*", "*", "*"} << -1;
        QTest::newRow("negative with sign") << "-5" << y << false << true << false
                                            << QStringList{"", "", "", "", "", "￥", "-", "5", "0", "0"} << 5;
        QTest::newRow("negative without sign") << "-5" << y << false << false << false
                                               << QStringList{"", "", "", "", "", "", "￥", "5", "0", "0"} << 6;
        // "12.345" is stored as 12.35 (half away from zero) before it is laid out, so the decimal
        // cells show 3 and 5.
        QTest::newRow("rounded to the cells") << "12.345" << y << false << true << false
                                              << QStringList{"", "", "", "", "", "￥", "1", "2", "3", "5"} << 5;
    }

    // symbolCell is -1 whenever the symbol is empty or not drawn.
    void cells()
    {
        QFETCH(QString, amount);
        QFETCH(QString, symbol);
        QFETCH(bool, aligned);
        QFETCH(bool, sign);
        QFETCH(bool, focused);
        QFETCH(QStringList, texts);
        QFETCH(int, symbolCell);
        SncAmountEntry e;
        e.setValueText(amount);
        const SncAmountEntry::Cells c = e.cells(symbol, aligned, sign, true, focused);
        QCOMPARE(c.texts, texts);
        QCOMPARE(c.symbolCell, symbolCell);
    }

    // Amounts are stored rounded to the decimals, half away from zero, from the
    // exact decimal value of what is set.
    void storing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("half up") << "1.005" << "1.01";
        QTest::newRow("half away from zero") << "-2.675" << "-2.68";
        QTest::newRow("below half") << "0.004" << "0";
        QTest::newRow("carry through nines") << "999.995" << "1000";
        QTest::newRow("leading point") << ".5" << "0.5";
        QTest::newRow("plus sign") << "+7" << "7";
        QTest::newRow("negative zero") << "-0.00" << "0";
        QTest::newRow("not a number") << "12a" << "0";
        QTest::newRow("two points") << "1.2.3" << "0";
        QTest::newRow("empty") << "" << "0";
        QTest::newRow("eighteen digits") << "123456789012345678" << "123456789012345678";
    }

    // valueText drops trailing zeros and a bare point, as "999.995" rounding to "1000" shows.
    void storing()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        SncAmountEntry e;
        e.setValueText(text);
        QCOMPARE(e.valueText(), stored);
    }

    // A double is taken at its exact binary value: 2.675 is a little below 2.675.
    void fromDouble()
    {
        SncAmountEntry e;
        e.setValue(2.675);
        QCOMPARE(e.valueText(), QString("2.67"));
        e.setValue(-1234.5);
        QCOMPARE(e.valueText(), QString("-1234.5"));
        QCOMPARE(e.value(), -1234.5);
        e.setValue(qInf());
        QCOMPARE(e.valueText(), QString("0"));
    }

    // Refused setters return false and keep the defaults of 10 cells, 2 decimals and MaxLength 18.
    // setDigits moves the caret to the new units cell: 15 cells minus 2 decimals gives cell 12,
    // and 14 once the decimals are set to 0.
    void limits()
    {
        SncAmountEntry e;
        QVERIFY(!e.setDigits(19));
        QVERIFY(!e.setDigits(2)); // not more cells than decimals
        QVERIFY(!e.setDecimals(10));
        QVERIFY(!e.setDecimals(-1));
        QVERIFY(!e.setMaxLength(19));
        QCOMPARE(e.digits(), 10);
        QCOMPARE(e.decimals(), 2);
        QCOMPARE(e.maxLength(), 18);

        QVERIFY(e.setDigits(15));
        QCOMPARE(e.caret(), 12);
        e.setValueText("3.456");
        QCOMPARE(e.valueText(), QString("3.46"));
        QVERIFY(e.setDecimals(0));
        QCOMPARE(e.valueText(), QString("3"));
        QCOMPARE(e.numberText(), QString("3"));
        QCOMPARE(e.caret(), 14);
        QVERIFY(!e.pointCaret()); // "." does nothing without decimals
    }

    // "123" fills cells 5 to 7. With true, -1 maps to the units cell 7 and a click left of the
    // digits snaps to cell 5. With false, that click gives cell 4, left of the first digit, and -1
    // gives no caret.
    void clicks()
    {
        SncAmountEntry e;
        e.setValueText("123"); // F = 5
        QCOMPARE(e.clickCaret(-1, true), std::optional<int>(7));
        QCOMPARE(e.clickCaret(2, true), std::optional<int>(5));
        QCOMPARE(e.clickCaret(8, true), std::optional<int>(8));
        QCOMPARE(e.clickCaret(2, false), std::optional<int>(4));
        QCOMPARE(e.clickCaret(9, false), std::optional<int>(9));
        QCOMPARE(e.clickCaret(-1, false), std::optional<int>());
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating an application object, which is enough
// because the entry needs no widget. The moc include is required because the Q_OBJECT class is
// declared in this .cpp.
QTEST_APPLESS_MAIN(TestAmountEntry)
#include "tst_amountentry.moc"
