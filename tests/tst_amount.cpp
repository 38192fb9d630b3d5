// Digit-cell amount controls and the bill heading label.
#include "system/apperror.h"
#include "dataset/clientdataset.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "bills/BillAmount.h"
#include "bills/sncDBCurrency.h"
#include "support/testfixture.h"
#include "core/uPubVar.h"
#include "bills/wqLabel.h"

#include <memory>

#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A window with a line edit before and after the amount edit, so that the
// focus can enter and leave it.
struct EditWindow
{
    // Owns every widget of the fixture. The edit and the two line edits are its children and are
    // deleted with it.
    QWidget window;
    QLineEdit *before = nullptr;
    TsncCustomCurrencyEdit *edit = nullptr;
    QLineEdit *after = nullptr;

    // A given edit is taken over by reparenting. The fixed width of 221 is what the cell width of
    // 20 and margin of 8 in mouseClicks rest on.
    explicit EditWindow(TsncCustomCurrencyEdit *e = nullptr)
    {
        auto *lay = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        edit = e ? e : new TsncCustomCurrencyEdit;
        edit->setParent(&window);
        edit->setFixedSize(221, 25);
        after = new QLineEdit(&window);
        lay->addWidget(before);
        lay->addWidget(edit);
        lay->addWidget(after);
        window.show();
        // The window must be active for focus changes and key clicks to reach the edit.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    void enter()
    {
        // Tab focus enters as the keyboard does. The tests below expect the caret then on the
        // units cell, which is 7 with ten cells and two decimals.
        edit->setFocus(Qt::TabFocusReason);
        QVERIFY(edit->hasFocus());
    }
};

// Sends one key of the little key language of the tables below.
void sendKey(QWidget *w, const QString &tok)
{
    // Each token maps to a key and its modifiers; for example, "CDEL" is Delete with Control.
    // Single digits and "KP" followed by a digit are handled before the table, so they need no
    // entries.
    static const QHash<QString, QPair<int, Qt::KeyboardModifiers>> keys = {
        {"BS", {Qt::Key_Backspace, Qt::NoModifier}},
        {"DEL", {Qt::Key_Delete, Qt::NoModifier}},
        {"CDEL", {Qt::Key_Delete, Qt::ControlModifier}},
        {"SDEL", {Qt::Key_Delete, Qt::ShiftModifier}},
        {"PLUS", {Qt::Key_Plus, Qt::KeypadModifier}},
        {"SPLUS", {Qt::Key_Plus, Qt::ShiftModifier}},
        {"MINUS", {Qt::Key_Minus, Qt::NoModifier}},
        {"KPMINUS", {Qt::Key_Minus, Qt::KeypadModifier}},
        {"CMINUS", {Qt::Key_Minus, Qt::ControlModifier}},
        {"DOT", {Qt::Key_Period, Qt::NoModifier}},
        {"KPDOT", {Qt::Key_Period, Qt::KeypadModifier}},
        {"COMMA", {Qt::Key_Comma, Qt::NoModifier}},
        {"HOME", {Qt::Key_Home, Qt::NoModifier}},
        {"END", {Qt::Key_End, Qt::NoModifier}},
        {"L", {Qt::Key_Left, Qt::NoModifier}},
        {"R", {Qt::Key_Right, Qt::NoModifier}},
        {"CL", {Qt::Key_Left, Qt::ControlModifier}},
        {"CR", {Qt::Key_Right, Qt::ControlModifier}},
        {"CSL", {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier}},
        {"UP", {Qt::Key_Up, Qt::NoModifier}},
        {"DOWN", {Qt::Key_Down, Qt::NoModifier}},
        {"ESC", {Qt::Key_Escape, Qt::NoModifier}},
    };
    if (tok.size() == 1 && tok.at(0).isDigit()) {
        QTest::keyClick(w, tok.at(0).toLatin1());
        return;
    }
    if (tok.startsWith("KP") && tok.size() == 3 && tok.at(2).isDigit()) {
        // "KP7" becomes Key_0 + 7 with the keypad modifier, that is, the keypad 7.
        QTest::keyClick(w, Qt::Key(Qt::Key_0 + tok.at(2).digitValue()), Qt::KeypadModifier);
        return;
    }
    // An unknown token records a failure and sends nothing.
    QVERIFY2(keys.contains(tok), qPrintable("unknown key " + tok));
    const auto k = keys.value(tok);
    QTest::keyClick(w, Qt::Key(k.first), k.second);
}

void sendKeys(QWidget *w, const QString &seq)
{
    // Tokens are separated by spaces, and empty parts are skipped, so "1  2" sends two keys.
    for (const QString &tok : seq.split(' ', Qt::SkipEmptyParts))
        sendKey(w, tok);
}

// Splitting on '|' keeps empty parts, so "|a|" gives three cells: empty, "a", empty. Each expected
// string below therefore has exactly one entry per cell, empty ones included.
QStringList cells(const QString &spec)
{
    // "|||￥|1|2|3|4|5|" style: one entry a cell
    return spec.split('|');
}

// Bounding box of the pixels of one colour.
QRect boxOf(const QImage &img, QRgb colour)
{
    // Uniting a null QRect with a one-pixel rectangle gives that rectangle, so the box grows only
    // from matching pixels, and no match leaves it empty.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Pixels of a rectangle that differ from a background colour.
int inkIn(const QImage &img, const QRect &r, const QColor &bg)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixelColor(x, y) != bg;
    return n;
}

QFont crispFont(int pt = 16)
{
    QFont f;
    f.setPointSize(pt);
    // Without antialiasing, glyph edges stay in the pure text colour, so exact colour tests such
    // as boxOf find every glyph pixel.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// A program folder with two stored bills, read into a dataset as a bill window
// reads its row, and a data-aware edit bound to the amount.
struct BoundBill
{
    // Seeds the bill table. OpenQuery reads from it, and ApplyDataSetKeyed writes back to it.
    TestProgramFolder folder;
    std::unique_ptr<ClientDataSet> ds;
    // Created without a parent; EditWindow reparents it to its window, which then owns it.
    TsncDBCurrencyEdit *edit = new TsncDBCurrencyEdit;
    std::unique_ptr<EditWindow> w;

    BoundBill()
    {
        // B1 has an amount and B2 a NULL one, so a test can step from a value to a null row.
        folder.exec("INSERT INTO PiaoJu (BillID, PJTypeID, State, XiaoxieJiner) VALUES ('B1', '001', '0', 12.5)");
        folder.exec("INSERT INTO PiaoJu (BillID, PJTypeID, State, XiaoxieJiner) VALUES ('B2', '001', '0', NULL)");
        // Ordered by BillID, so the first row is B1 and next() reaches B2.
        ds.reset(OpenQuery("Select * From PiaoJu Order By BillID"));
        // The field and source are set before the window is built, so the edit is shown already
        // bound.
        edit->setDataField("XiaoxieJiner");
        edit->setDataSource(ds.get());
        w = std::make_unique<EditWindow>(edit);
    }
    ~BoundBill()
    {
        // The window, and the edit it owns, go before ds and folder.
        w.reset();
    }
    // Reads the field on the dataset's current row rather than the edit, so it shows only what has
    // been written.
    double stored() const { return ds->fieldByName("XiaoxieJiner")->asFloat(); }
};

} // namespace

// Each slot is one test. A slot ending in _data feeds its rows to the slot of the same name
// without that suffix.
class TestAmount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    void propertyRanges();
    void zeroShownOnlyWhileFocused();
    void editingKeys_data();
    void editingKeys();
    void navigation_data();
    void navigation();
    void cellLayout_data();
    void cellLayout();
    void moveOut();
    void editCycleEvents();
    void readOnlyRefusesEditing();
    void mouseClicks();
    void typingAfterASecondClick_data();
    void typingAfterASecondClick();
    void typedAmountText_data();
    void typedAmountText();
    void programmaticSetMovesStrandedCaret();
    void amountsStayExact();
    void noDecimals();
    void headerNames();
    void gridLineColours();
    void headerGrab();
    void editGrab();
    void boundEditShowsTheField();
    void boundEditWritesOnLeaving();
    void boundEditWritesWhenTheRowPosts();
    void boundEditEscRestores();
    void boundEditFailedWriteKeepsTheAmount();
    void boundEditReadOnly();
    void boundEditOutlivesItsDataset();
    void labelSetters();
    void labelGradient_data();
    void labelGradient();
    void labelLine();
    void labelShadow_data();
    void labelShadow();
    void labelEmptyCaption();
};

// Checks the defaults of the edit and the header, the header's frame-width rule, and that
// properties can be set by name.
void TestAmount::defaults()
{
    TsncCustomCurrencyEdit e;
    QCOMPARE(e.size(), QSize(121, 25));
    QCOMPARE(e.DigitalNumber(), 10);
    QCOMPARE(e.DecimalNumber(), 2);
    QCOMPARE(e.CurrencySymbol(), QStringLiteral("￥"));
    QCOMPARE(e.FocusedColor(), QColor(255, 255, 0));
    QCOMPARE(e.DecimalSeparatorColor(), QColor(255, 0, 0));
    QCOMPARE(e.NegativeColor(), QColor(255, 0, 0));
    QCOMPARE(e.GridLineColor(), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(e.MaxLength(), 18);
    QVERIFY(e.ZeroEmpty());
    QVERIFY(e.ShowNegativeSign());
    QVERIFY(e.focusPolicy() & Qt::TabFocus);
    QCOMPARE(e.Value(), 0.0);

    TsncCurrencyLabel h;
    QCOMPARE(h.size(), QSize(121, 25));
    QCOMPARE(h.frameWidth(), 2);
    // The header starts with 13 digit names and two decimal names.
    QCOMPARE(h.DigitalSymbols().size(), 13);
    QCOMPARE(h.DecimalSymbols(), QStringList({"角", "分"}));
    // The frame width follows border and 3D: 2 with a 3D single border, 1 with a flat one, and 0
    // with no border whatever 3D says.
    h.setCtl3D(false);
    QCOMPARE(h.frameWidth(), 1);
    h.setBorderStyle(TsncCurrencyLabel::bsNone);
    QCOMPARE(h.frameWidth(), 0);
    h.setCtl3D(true); // no frame: the width stays
    QCOMPARE(h.frameWidth(), 0);
    h.setBorderStyle(TsncCurrencyLabel::bsSingle);
    QCOMPARE(h.frameWidth(), 2);

    // Properties are reachable by name, as a form layout sets them.
    QVERIFY(e.setProperty("DigitalNumber", 15));
    QCOMPARE(e.DigitalNumber(), 15);
    QVERIFY(h.setProperty("TextLayout", QVariant::fromValue(TsncCurrencyLabel::tlTop)));
    QCOMPARE(h.TextLayout(), TsncCurrencyLabel::tlTop);
}

// Out-of-range values are ignored rather than clamped: each refused setter leaves the previous
// value.
void TestAmount::propertyRanges()
{
    TsncCustomCurrencyEdit e;
    // 19 is over the limit of 18, so the default 10 remains.
    e.setDigitalNumber(19);
    QCOMPARE(e.DigitalNumber(), 10);
    e.setDigitalNumber(18);
    QCOMPARE(e.DigitalNumber(), 18);
    e.setDecimalNumber(18); // equal to the digit count: refused
    QCOMPARE(e.DecimalNumber(), 2);
    e.setDecimalNumber(-1);
    QCOMPARE(e.DecimalNumber(), 2);
    e.setDigitalNumber(2); // no integer cell would be left
    QCOMPARE(e.DigitalNumber(), 18);
    e.setDigitalNumber(3);
    QCOMPARE(e.DigitalNumber(), 3);
    // MaxLength accepts 0 to 18; both 19 and -1 keep the 18 set by default.
    e.setMaxLength(19);
    QCOMPARE(e.MaxLength(), 18);
    e.setMaxLength(-1);
    QCOMPARE(e.MaxLength(), 18);
    e.setMaxLength(0);
    QCOMPARE(e.MaxLength(), 0);

    TsncCurrencyLabel h;
    // Unlike the edit, the header lets the decimal count equal the digit count. It then refuses a
    // digit count below it: 9 is less than 10.
    h.setDecimalNumber(10); // the header accepts k = D
    QCOMPARE(h.DecimalNumber(), 10);
    h.setDigitalNumber(9);
    QCOMPARE(h.DigitalNumber(), 10);
    h.setDecimalNumber(11);
    QCOMPARE(h.DecimalNumber(), 10);
    // Decimals are dropped to 0 first; otherwise a digit count of 0 would fall below them and be
    // refused.
    h.setDecimalNumber(0);
    h.setDigitalNumber(0);
    QCOMPARE(h.DigitalNumber(), 0);
    h.grab(); // no cells at all: paints the frame only
}

// With ZeroEmpty on, an unfocused zero shows ten blank cells. Focus shows the symbol just before
// the units cell and zeros in units and decimals.
void TestAmount::zeroShownOnlyWhileFocused()
{
    EditWindow w;
    // QList<QString>(10) is ten empty strings, one per cell.
    QCOMPARE(w.edit->cellTexts(), QStringList(QList<QString>(10)));
    w.enter();
    QCOMPARE(w.edit->cellTexts(), cells("||||||￥|0|0|0"));
    QCOMPARE(w.edit->caretCell(), 7);
    QVERIFY(w.edit->caretShown());
    // Aligning moves the symbol to the first cell and leaves the cells between it and the number
    // empty.
    w.edit->setCurrencySymbolAligned(true);
    QCOMPARE(w.edit->cellTexts(), cells("￥|||||||0|0|0"));
    // With ZeroEmpty off, leaving keeps the zero shown, but the caret is hidden.
    w.edit->setZeroEmpty(false);
    w.after->setFocus();
    QCOMPARE(w.edit->cellTexts(), cells("￥|||||||0|0|0"));
    QVERIFY(!w.edit->caretShown());
}

// Each row gives a start amount, a MaxLength, the keys, the expected amount text and the expected
// caret cell.
void TestAmount::editingKeys_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("caret");

    // The caret starts on the units cell (7) of ten cells with two decimals.
    QTest::newRow("digits 123") << "0" << 18 << "1 2 3" << "123" << 7;
    QTest::newRow("keypad digits") << "0" << 18 << "KP4 KP2" << "42" << 7;
    // Backspace takes the digit left of the caret: the caret is on units, so 123 loses its 2 and
    // becomes 13.
    QTest::newRow("backspace takes the tens digit") << "0" << 18 << "1 2 3 BS" << "13" << 7;
    QTest::newRow("delete takes the units digit") << "0" << 18 << "1 2 3 DEL" << "12" << 7;
    // DOT jumps to the first decimal cell (8), the digit fills it, and the caret moves on to the
    // second decimal (9).
    QTest::newRow("typing on the decimals") << "5" << 18 << "DOT 7" << "5.7" << 9;
    QTest::newRow("second decimal") << "5" << 18 << "DOT 7 2" << "5.72" << 9;
    // On the last decimal cell a further digit overwrites it: 5.72 followed by 9 gives 5.79.
    QTest::newRow("last decimal is replaced") << "5" << 18 << "DOT 7 2 9" << "5.79" << 9;
    QTest::newRow("keypad point") << "5" << 18 << "KPDOT 3" << "5.3" << 9;
    // A point typed on a decimal cell goes back to the units cell, and the next digit is appended
    // to the integer part: 5 becomes 56.
    QTest::newRow("point from a decimal goes back") << "5" << 18 << "DOT DOT 6" << "56" << 7;
    // HOME puts the caret one cell left of the number (cell 5 for 23). A digit typed there becomes
    // the new first digit, and the caret stays on it.
    QTest::newRow("digit in front of the first") << "23" << 18 << "HOME 1" << "123" << 5;
    QTest::newRow("digit in the middle") << "13" << 18 << "L 2" << "123" << 6;
    // Two Lefts reach cell 5, the 1 of 123. There is no digit to its left, so backspace takes the
    // one under the caret, and the caret stays on the new first digit, 6.
    QTest::newRow("backspace on the first digit") << "123" << 18 << "L L BS" << "23" << 6;
    QTest::newRow("backspace left of the number") << "123" << 18 << "HOME BS" << "123" << 5;
    // END reaches cell 9. Backspace takes the first decimal to its left and steps back to 8, so
    // 5.72 becomes 5.2.
    QTest::newRow("backspace on decimal cell 2") << "5.72" << 18 << "END BS" << "5.2" << 8;
    // On the first decimal cell there is no decimal to the left, so the digit under the caret
    // goes: 5.72 becomes 5.2 and the caret stays at 8.
    QTest::newRow("backspace on decimal cell 1") << "5.72" << 18 << "DOT BS" << "5.2" << 8;
    QTest::newRow("delete on decimal cell 1") << "5.72" << 18 << "DOT DEL" << "5.2" << 8;
    QTest::newRow("delete left of the number") << "123" << 18 << "HOME DEL" << "123" << 5;
    QTest::newRow("delete with shift does nothing") << "123" << 18 << "SDEL" << "123" << 7;
    // Ctrl+Delete clears the whole amount to 0 from any cell and returns the caret to units.
    QTest::newRow("ctrl delete") << "123.45" << 18 << "END CDEL" << "0" << 7;
    QTest::newRow("ctrl delete on negative is plain zero") << "-12.34" << 18 << "CDEL" << "0" << 7;
    QTest::newRow("minus") << "5" << 18 << "MINUS" << "-5" << 7;
    // Each keypad minus flips the sign, so two cancel out.
    QTest::newRow("keypad minus twice") << "5" << 18 << "KPMINUS KPMINUS" << "5" << 7;
    QTest::newRow("ctrl minus is no sign key") << "5" << 18 << "CMINUS" << "5" << 7;
    // Zero takes no sign, so minus leaves 0.
    QTest::newRow("minus on zero stays zero") << "0" << 18 << "MINUS" << "0" << 7;
    QTest::newRow("plus on negative") << "-5" << 18 << "PLUS" << "5" << 7;
    QTest::newRow("shift = is plus") << "-5" << 18 << "SPLUS" << "5" << 7;
    QTest::newRow("plus on positive") << "5" << 18 << "PLUS" << "5" << 7;
    QTest::newRow("typing keeps the sign") << "-5" << 18 << "1" << "-51" << 7;
    QTest::newRow("comma does nothing") << "5" << 18 << "COMMA" << "5" << 7;
    // MaxLength 3 counts integer and decimal digits together, so 123 refuses both a fourth digit
    // and a decimal. The DOT still moves the caret to 8.
    QTest::newRow("max length refuses integer digits") << "123" << 3 << "4" << "123" << 7;
    QTest::newRow("max length refuses decimals") << "123" << 3 << "DOT 4" << "123" << 8;
    // Backspace leaves 13 with room for one more digit, so 4 is taken and gives 134.
    QTest::newRow("max length after a removal") << "123" << 3 << "BS 4" << "134" << 7;
    // 0.5 counts only its decimal. A 7 in the units cell would be a second digit, so with
    // MaxLength 1 it is refused.
    QTest::newRow("below one counts one digit") << "0.5" << 1 << "7" << "0.5" << 7;
    // 1000 with the caret on its first digit: Delete leaves 0 and the caret
    // two cells left of the number; a digit then goes in front of the number.
    QTest::newRow("stranded caret types in front") << "1000" << 18 << "HOME R DEL" << "0" << 5;
    // The zero left behind is replaced by the digit, which stands in the units cell.
    QTest::newRow("stranded caret then digit") << "1000" << 18 << "HOME R DEL 7" << "7" << 7;
}

void TestAmount::editingKeys()
{
    QFETCH(QString, start);
    QFETCH(int, maxLength);
    QFETCH(QString, keys);
    QFETCH(QString, value);
    QFETCH(int, caret);

    EditWindow w;
    w.edit->setValueText(start);
    w.edit->setMaxLength(maxLength);
    w.enter();
    sendKeys(w.edit, keys);
    QCOMPARE(w.edit->valueText(), value);
    // Value() must equal the double of the expected text, which ties the shown digits to the
    // stored number.
    QCOMPARE(w.edit->Value(), value.toDouble());
    QCOMPARE(w.edit->caretCell(), caret);
}

void TestAmount::navigation_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QList<int>>("carets");

    // D = 10, k = 2, U = 7. One caret position after every key.
    QTest::newRow("left and right") << "123" << "L L L L R" << QList<int>{6, 5, 4, 4, 5};
    QTest::newRow("home end") << "123" << "HOME END" << QList<int>{4, 9};
    // 1234567 fills cells 1 to 7. Ctrl+Left jumps to the last cell left of the next thousands
    // line: 7 to 4 to 1, then to cell 0, where it stays.
    QTest::newRow("ctrl left to the end") << "1234567" << "CL CL CL CL" << QList<int>{4, 1, 0, 0};
    // END gives 9, and Ctrl+Left then steps back one cell at a time: 8, then units at 7.
    QTest::newRow("ctrl left from the decimals") << "1" << "END CL CL" << QList<int>{9, 8, 7};
    // From 6, Ctrl+Left still lands at 4, the cell just left of the thousands line, and from 2 it
    // lands at 1.
    QTest::newRow("ctrl left mid group") << "1234567" << "L CL L L CL" << QList<int>{6, 4, 3, 2, 1};
    // Ctrl+Shift+Left moves like a plain Left, by one cell.
    QTest::newRow("ctrl shift left is plain left") << "1234567" << "CSL" << QList<int>{6};
    // 12345678 fills cells 0 to 7, so HOME puts the caret one cell before the row (-1). Ctrl+Right
    // then goes to group ends 1, 4 and 7, then to 8 and 9, and stays at 9.
    QTest::newRow("ctrl right") << "12345678" << "HOME CR CR CR CR CR CR CR"
                                << QList<int>{-1, 1, 4, 7, 8, 9, 9, 9};
    // With the row full, Left from -1 cannot go further, and Right enters the row at cell 0.
    QTest::newRow("full row: home leaves the row") << "12345678" << "HOME L R" << QList<int>{-1, -1, 0};
    QTest::newRow("right at the end stays") << "1" << "END R" << QList<int>{9, 9};
    QTest::newRow("up and down stay") << "1" << "UP DOWN" << QList<int>{7, 7};
    // DOT goes to the first decimal (8); a second DOT goes back to units (7).
    QTest::newRow("point") << "1" << "DOT DOT" << QList<int>{8, 7};
}

void TestAmount::navigation()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QList<int>, carets);

    EditWindow w;
    w.edit->setValueText(start);
    w.enter();
    const QStringList toks = keys.split(' ');
    QCOMPARE(toks.size(), carets.size());
    for (int i = 0; i < toks.size(); ++i) {
        sendKey(w.edit, toks[i]);
        QVERIFY2(w.edit->caretCell() == carets[i],
                 qPrintable(QString("after %1 (#%2): %3").arg(toks[i]).arg(i).arg(w.edit->caretCell())));
        QVERIFY(w.edit->hasFocus()); // move-out is off: the keys are consumed
    }
    // Moving the caret never changes the amount.
    QCOMPARE(w.edit->valueText(), start);
}

void TestAmount::cellLayout_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<bool>("aligned");
    QTest::addColumn<bool>("showSign");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("stored"); // the amount the edit then holds

    // With ten cells and two decimals, the floating symbol leaves room for at most 7 integer
    // digits. One more shows * in every cell after the symbol, while the amount is kept.
    QTest::newRow("just fits with symbol") << "1234567" << "￥" << false << true << "￥|1|2|3|4|5|6|7|0|0" << "1234567";
    QTest::newRow("overflow with symbol") << "12345678" << "￥" << false << true << "￥|*|*|*|*|*|*|*|*|*" << "12345678";
    // Without a symbol, all eight integer cells take digits.
    QTest::newRow("fits without symbol") << "12345678" << "" << false << true << "1|2|3|4|5|6|7|8|0|0" << "12345678";
    QTest::newRow("overflow without symbol") << "123456789" << "" << false << true << "*|*|*|*|*|*|*|*|*|*" << "123456789";
    // The floating symbol sits just before the first digit, and the cells to its left stay empty.
    QTest::newRow("floating symbol") << "12.5" << "￥" << false << true << "|||||￥|1|2|5|0" << "12.5";
    // An aligned symbol takes the first cell, even when it is longer than one character.
    QTest::newRow("aligned symbol") << "12.5" << "HK$" << true << true << "HK$||||||1|2|5|0" << "12.5";
    // The minus sign takes a cell of its own, between the symbol and the digits.
    QTest::newRow("negative with sign") << "-5" << "￥" << false << true << "|||||￥|-|5|0|0" << "-5";
    // Without the sign shown, the amount stays negative; only the minus is left out of the cells.
    QTest::newRow("negative without sign") << "-5" << "￥" << false << false << "||||||￥|5|0|0" << "-5";
    // The symbol, the sign and 7 digits need 9 cells, but only 8 are left of the decimals, so the
    // amount overflows.
    QTest::newRow("sign makes it overflow") << "-1234567" << "￥" << false << true << "￥|*|*|*|*|*|*|*|*|*" << "-1234567";
    // Rounding works on the decimal text, half up: 1.005 shows as 1.01 and is stored as 1.01.
    QTest::newRow("rounded to the cells") << "1.005" << "￥" << false << true << "||||||￥|1|0|1" << "1.01";
    QTest::newRow("rounded down") << "2.674" << "￥" << false << true << "||||||￥|2|6|7" << "2.67";
}

void TestAmount::cellLayout()
{
    QFETCH(QString, value);
    QFETCH(QString, symbol);
    QFETCH(bool, aligned);
    QFETCH(bool, showSign);
    QFETCH(QString, expected);
    QFETCH(QString, stored);

    TsncCustomCurrencyEdit e;
    e.setCurrencySymbol(symbol);
    e.setCurrencySymbolAligned(aligned);
    e.setShowNegativeSign(showSign);
    e.setValueText(value);
    // Comparing cell lists rather than joined text makes a mismatch show which cell differs.
    QCOMPARE(e.cellTexts(), cells(expected));
    // The amount is what the cells show: rounded to the decimal cells.
    QCOMPARE(e.valueText(), stored);
}

// With move-out allowed, a key that would leave the cells passes focus to the neighbouring widget
// and reports the key through OnMoveOut.
void TestAmount::moveOut()
{
    EditWindow w;
    w.edit->setMoveOutAllowed(true);
    int seenKey = 0;
    QObject::connect(w.edit, &TsncCustomCurrencyEdit::OnMoveOut,
                     [&](QObject *, int &key, Qt::KeyboardModifiers) { seenKey = key; });
    w.edit->setValueText("1234567");
    w.enter();
    // 1234567 fills cells 1 to 7. Three Ctrl+Lefts reach 4, 1 and 0 without leaving the edit, so
    // no move-out fires yet.
    sendKeys(w.edit, "CL CL CL");
    QVERIFY(w.edit->hasFocus());
    QCOMPARE(seenKey, 0);
    // A fourth Ctrl+Left from cell 0 has nowhere to go, so focus moves to the widget before.
    sendKey(w.edit, "CL");
    QVERIFY(w.before->hasFocus());
    QCOMPARE(seenKey, int(Qt::Key_Left));

    w.enter();
    // END reaches cell 9, and Right from the last cell moves focus forward.
    sendKeys(w.edit, "END R");
    QVERIFY(w.after->hasFocus());
    QCOMPARE(seenKey, int(Qt::Key_Right));

    w.enter();
    // From the units cell, Up leaves for the widget before and Down for the one after.
    sendKey(w.edit, "UP");
    QVERIFY(w.before->hasFocus());
    w.enter();
    sendKey(w.edit, "DOWN");
    QVERIFY(w.after->hasFocus());
    QCOMPARE(seenKey, int(Qt::Key_Down));
}

// OnBeforeChange fires once, at the first change of an edit cycle, while the old amount still
// shows. OnChange fires after each change.
void TestAmount::editCycleEvents()
{
    EditWindow w;
    QStringList log;
    QObject::connect(w.edit, &TsncCustomCurrencyEdit::OnBeforeChange,
                     [&](QObject *) { log << "before " + w.edit->valueText(); });
    QObject::connect(w.edit, &TsncCustomCurrencyEdit::OnChange,
                     [&](QObject *) { log << "change " + w.edit->valueText(); });
    w.edit->setValueText("5");
    w.enter();
    sendKeys(w.edit, "1 2");
    // The before event sees the old 5, and each digit adds one change event.
    QCOMPARE(log, QStringList({"before 5", "change 51", "change 512"}));
    log.clear();
    w.edit->setValue(0); // a programmatic set ends the cycle and fires nothing
    QVERIFY(log.isEmpty());
    sendKey(w.edit, "MINUS"); // zero stays zero, but the events fire
    QCOMPARE(log, QStringList({"before 0", "change 0"}));
    log.clear();
    sendKeys(w.edit, "BS DOT"); // nothing removed: still a change; "." is no change
    QCOMPARE(log, QStringList({"change 0"}));
}

void TestAmount::readOnlyRefusesEditing()
{
    // A data-aware edit without a field can never modify.
    EditWindow w(new TsncDBCurrencyEdit);
    QSignalSpy changes(w.edit, &TsncCustomCurrencyEdit::OnChange);
    w.enter();
    // The read-only edit still shows the focused zero layout, but it refuses every editing key and
    // fires no change.
    QVERIFY(w.edit->isReadOnlyNow());
    QCOMPARE(w.edit->cellTexts(), cells("||||||￥|0|0|0"));
    sendKeys(w.edit, "1 2 BS DEL CDEL MINUS");
    QCOMPARE(w.edit->valueText(), QStringLiteral("0"));
    QCOMPARE(changes.count(), 0);
    // Caret keys still work: L L moves from 7 to 5, and DOT jumps to 8.
    sendKeys(w.edit, "L L DOT");
    QCOMPARE(w.edit->caretCell(), 8);
    w.after->setFocus();
    // Leaving blanks the zero again, as it does for any edit with ZeroEmpty.
    QCOMPARE(w.edit->cellTexts(), QStringList(QList<QString>(10)));
}

void TestAmount::mouseClicks()
{
    EditWindow w;
    w.edit->setValueText("123");
    // The cell layout is read for the edit's fixed width of 221 pixels.
    const SncCellGeometry g = w.edit->geometryNow();
    const int frame = 2; // sunken edge
    // cellX gives the x of the middle of cell i in widget coordinates, past the 2-pixel sunken
    // frame.
    auto cellX = [&](int i) { return frame + g.cellLeft(i) + g.cellWidth / 2; };
    QCOMPARE(g.cellWidth, 20); // (221 - 4 - 9) div 10, 8 pixels of margin
    QCOMPARE(g.margin, 8);

    // Not focused: the click focuses; left of the number it lands on the first digit.
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, QPoint(cellX(1), 12));
    QVERIFY(w.edit->hasFocus());
    // The first click on cell 1 only gives focus and snaps to the first digit, cell 5, because 123
    // fills cells 5 to 7.
    QCOMPARE(w.edit->caretCell(), 5);
    // Focused: the empty cell before the number can be reached.
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, QPoint(cellX(1), 12));
    // Once the edit has focus, a click can reach cell 4, the one empty cell left of the number,
    // but no further: a click on cell 1 still gives 4.
    QCOMPARE(w.edit->caretCell(), 4);
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, QPoint(cellX(9), 12));
    QCOMPARE(w.edit->caretCell(), 9);
    // A grid line hits no cell.
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, QPoint(frame + g.cellLeft(3) - 1, 12));
    QCOMPARE(w.edit->caretCell(), 9);
    w.after->setFocus();
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, QPoint(frame + g.cellLeft(3) - 1, 12));
    // An unfocused click that hits no cell gives focus with the caret on units (7), as entering
    // from the keyboard does.
    QCOMPARE(w.edit->caretCell(), 7);
    w.after->setFocus();
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, QPoint(cellX(8), 12));
    // An unfocused click on a decimal cell puts the caret right there, on 8.
    QCOMPARE(w.edit->caretCell(), 8);
}

void TestAmount::typingAfterASecondClick_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("firstClick");  // cell of the click that focuses
    QTest::addColumn<int>("secondClick"); // cell of the click in the focused edit
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("caret");
    // D = 10, k = 2: the units cell is 7. The second click may put the caret in
    // the empty cell left of the shown "0"; the zero is replaced all the same.
    QTest::newRow("left of the zero") << "0" << 7 << 6 << "5 0 0" << "500" << 7;
    QTest::newRow("far left of the zero") << "0" << 7 << 1 << "5 0 0" << "500" << 7;
    QTest::newRow("on the zero") << "0" << 7 << 7 << "5 0 0" << "500" << 7;
    // Seven digits replace the zero even after clicks far to the left: the result is a million,
    // with the caret on units.
    QTest::newRow("clicked twice far left") << "0" << 2 << 2 << "1 0 0 0 0 0 0" << "1000000" << 7;
    QTest::newRow("zero with decimals") << "0.5" << 7 << 5 << "3" << "3.5" << 7;
    // On a decimal cell, the digit fills that decimal and the caret moves on to 9.
    QTest::newRow("a decimal cell keeps its rule") << "0" << 7 << 8 << "5" << "0.5" << 9;
    // A number that is not zero: the digit goes in front of it, as before.
    QTest::newRow("in front of a number") << "5" << 7 << 6 << "1" << "15" << 6;
}

// Typing 500 gives 500.00 however the edit was entered.
void TestAmount::typingAfterASecondClick()
{
    QFETCH(QString, start);
    QFETCH(int, firstClick);
    QFETCH(int, secondClick);
    QFETCH(QString, keys);
    QFETCH(QString, value);
    QFETCH(int, caret);
    EditWindow w;
    w.edit->setValueText(start);
    const SncCellGeometry g = w.edit->geometryNow();
    auto cellX = [&](int i) { return 2 + g.cellLeft(i) + g.cellWidth / 2; };
    // The first click gives focus. The second click, on the focused edit, places the caret within
    // the limits that mouseClicks shows.
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, QPoint(cellX(firstClick), 12));
    QVERIFY(w.edit->hasFocus());
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, QPoint(cellX(secondClick), 12));
    sendKeys(w.edit, keys);
    QCOMPARE(w.edit->valueText(), value);
    QCOMPARE(w.edit->caretCell(), caret);
}

// The plain amount boxes read a typed amount by one rule: a finite decimal
// number, rounded to two decimals half away from zero on its text.
void TestAmount::typedAmountText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<double>("value");
    QTest::newRow("three decimals up") << "1.005" << true << 1.01;
    QTest::newRow("three decimals down") << "1.004" << true << 1.0;
    // Rounding is half away from zero: -0.125 gives -0.13, not -0.12.
    QTest::newRow("half away, negative") << "-0.125" << true << -0.13;
    // Thousands separators are dropped, and the third decimal rounds: .891 becomes .89.
    QTest::newRow("thousands") << "1,234,567.891" << true << 1234567.89;
    QTest::newRow("symbol") << "￥1,234.50" << true << 1234.5;
    QTest::newRow("minus before the symbol") << "-￥3.00" << true << -3.0;
    QTest::newRow("minus after the symbol") << "￥-3" << true << -3.0;
    QTest::newRow("plus") << "+2" << true << 2.0;
    QTest::newRow("point first") << ".5" << true << 0.5;
    QTest::newRow("blanks") << "  42  " << true << 42.0;
    // An empty text is taken as 0.
    QTest::newRow("empty") << "" << true << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    // An exponent is not a plain decimal number, so it is refused.
    QTest::newRow("exponent") << "1e5" << false << 0.0;
    QTest::newRow("letters") << "12abc" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    // A separator must stand between digits and may not be doubled.
    QTest::newRow("separator first") << ",123" << false << 0.0;
    QTest::newRow("double separator") << "1,,234" << false << 0.0;
    QTest::newRow("point alone") << "." << false << 0.0;
    // This parser refuses sixteen integer digits, although the edit takes them when they are typed
    // cell by cell (see amountsStayExact).
    QTest::newRow("sixteen integer digits") << "1234567890123456" << false << 0.0;
}

void TestAmount::typedAmountText()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(double, value);
    // fromText gives no value for a text it refuses; the second argument is the currency symbol it
    // accepts in the text.
    const std::optional<double> v = BillAmount::fromText(text, QStringLiteral("￥"));
    QCOMPARE(v.has_value(), taken);
    // The value is compared only when the text was taken, since an empty optional holds no value
    // to read.
    if (taken)
        QCOMPARE(*v, value);
}

void TestAmount::programmaticSetMovesStrandedCaret()
{
    EditWindow w;
    w.edit->setValueText("123");
    w.enter();
    sendKey(w.edit, "HOME");
    QCOMPARE(w.edit->caretCell(), 4);
    w.edit->setValue(45); // caret 4 is F-1-1 of "45": more than one cell left
    // The caret, two cells left of the new first digit, goes back to the units cell.
    QCOMPARE(w.edit->caretCell(), 7);
    sendKey(w.edit, "HOME");
    w.edit->setValue(1234); // F = 4: caret 5 is on the number and stays
    QCOMPARE(w.edit->caretCell(), 5);
    w.edit->setValue(-0.0); // a negative zero is stored as zero
    QCOMPARE(w.edit->valueText(), QStringLiteral("0"));
    // signbit tells -0.0 from 0.0, which compare equal.
    QVERIFY(!std::signbit(w.edit->Value()));
}

void TestAmount::amountsStayExact()
{
    EditWindow w;
    // 18 cells with 2 decimals leave 16 integer cells, and without a symbol each of them takes a
    // digit.
    w.edit->setDigitalNumber(18);
    w.edit->setCurrencySymbol(QString());
    w.enter();
    // Sixteen integer digits and two decimals: more than a double holds.
    sendKeys(w.edit, "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 DOT 7 8");
    // The text keeps all 18 digits, where a double would round the last ones.
    QCOMPARE(w.edit->valueText(), QStringLiteral("1234567890123456.78"));
    // The cells hold digits only, with no point, so joining them runs the integer and decimal
    // digits together.
    QCOMPARE(w.edit->cellTexts().join(""), QStringLiteral("1234567890123456" "78"));

    // Every two-decimal amount typed reads back as the double of its text.
    w.edit->setDigitalNumber(10);
    w.edit->setCurrencySymbol(QStringLiteral("￥"));
    for (const char *text : {"0.1", "0.07", "19.99", "1234567.89", "0.3"}) {
        // setValue(0) followed by Ctrl+Delete starts each amount from zero, with the caret on
        // units.
        w.edit->setValue(0);
        sendKey(w.edit, "CDEL");
        const QString t = text;
        // The text splits at the point into integer and fraction digits, typed one key each with
        // DOT between them.
        const QString ip = t.section('.', 0, 0), fp = t.section('.', 1);
        for (QChar ch : ip)
            sendKey(w.edit, QString(ch));
        sendKey(w.edit, "DOT");
        for (QChar ch : fp)
            sendKey(w.edit, QString(ch));
        QCOMPARE(w.edit->valueText(), t);
        // The double built digit by digit must equal the double parsed from the same text, so no
        // rounding drift creeps in.
        QCOMPARE(w.edit->Value(), t.toDouble());
    }
    // A double given by a dataset shows as its shortest decimal text.
    w.edit->setValue(0.1 + 0.2);
    // mid(6) takes cells 6 to 9 (symbol, units and two decimals), so 0.1 + 0.2 shows as 0.30.
    QCOMPARE(w.edit->cellTexts().mid(6), QStringList({"￥", "0", "3", "0"}));
    w.edit->setValue(1e300); // far too large: overflow, no crash
    QCOMPARE(w.edit->cellTexts().at(1), QStringLiteral("*"));
}

void TestAmount::noDecimals()
{
    EditWindow w;
    w.edit->setDecimalNumber(0);
    w.edit->setValueText("12");
    w.enter();
    // With no decimals, the units cell is the last one, 9. DOT has nowhere to go, so 3 is
    // appended: 12 becomes 123.
    QCOMPARE(w.edit->caretCell(), 9);
    sendKeys(w.edit, "DOT 3");
    QCOMPARE(w.edit->valueText(), QStringLiteral("123"));
    QCOMPARE(w.edit->cellTexts(), cells("||||||￥|1|2|3"));
    const SncCellGeometry g = w.edit->geometryNow();
    // With no decimal cells, no grid line is a decimal line.
    for (int i = 1; i < 10; ++i)
        QVERIFY(g.lineKind(i) != SncCellGeometry::DecimalLine);
}

void TestAmount::headerNames()
{
    // With 15 digit cells, the two decimal names take the last two cells, and the integer names
    // run leftwards from the units cell, 12.
    TsncCurrencyLabel h;
    h.setDigitalNumber(15);
    QStringList c = h.cellTexts();
    QCOMPARE(c.size(), 15);
    QCOMPARE(c.at(12), QStringLiteral("元"));
    QCOMPARE(c.at(11), QStringLiteral("十"));
    QCOMPARE(c.at(4), QStringLiteral("亿"));
    QCOMPARE(c.at(0), QStringLiteral("万"));
    QCOMPARE(c.mid(13), QStringList({"角", "分"}));
    // 17 cells leave 15 integer cells for 13 integer names, so the two leftmost cells get no name
    // and every name shifts right by two.
    h.setDigitalNumber(17);
    c = h.cellTexts();
    QVERIFY(c.at(0).isEmpty() && c.at(1).isEmpty());
    QCOMPARE(c.at(2), QStringLiteral("万"));
    // The lists are copies.
    QStringList names = {"a"};
    h.setDecimalSymbols(names);
    names[0] = "b";
    QCOMPARE(h.DecimalSymbols(), QStringList({"a"}));
    // With only one decimal name left, the second decimal cell, 16, is empty.
    QCOMPARE(h.cellTexts().at(16), QString());
}

void TestAmount::gridLineColours()
{
    using K = SncCellGeometry;
    // 10 cells and 2 decimals in 209 pixels: ten cells of 20 plus nine one-pixel lines leave no
    // spare pixel.
    const K g10 = K::compute(10, 2, 1, -1, 209, 0);
    QList<K::LineKind> kinds;
    for (int i = 1; i < 10; ++i)
        kinds << g10.lineKind(i);
    // lines 1..9: 8 separates units from tenths; 5 and 2 are the thousands.
    QCOMPARE(kinds, (QList<K::LineKind>{K::GridLine, K::KilobitLine, K::GridLine, K::GridLine, K::KilobitLine,
                                         K::GridLine, K::GridLine, K::DecimalLine, K::GridLine}));
    const K g5 = K::compute(15, 5, 1, -1, 300, 0);
    QCOMPARE(g5.lineKind(10), K::DecimalLine);
    QCOMPARE(g5.lineKind(13), K::KilobitLine); // after the third decimal
    QCOMPARE(g5.lineKind(7), K::KilobitLine);
    // Automatic width: spare pixels form the left margin.
    QCOMPARE(g10.cellWidth, 20);
    QCOMPARE(g10.margin, 0);
    // 215 pixels leave 6 spare after 209, and those become the left margin; cell 1 then starts at
    // 6 + 21 = 27.
    const K odd = K::compute(10, 2, 1, -1, 215, 0);
    QCOMPARE(odd.cellWidth, 20);
    QCOMPARE(odd.margin, 6);
    QCOMPARE(odd.cellLeft(1), 27);
    // hitCell maps an x to a cell. The margin (x 5) and a grid line (x 26) hit no cell, and x 6
    // hits cell 0.
    QCOMPARE(odd.hitCell(5), -1);
    QCOMPARE(odd.hitCell(6), 0);
    QCOMPARE(odd.hitCell(26), -1);
}

void TestAmount::headerGrab()
{
    TsncCurrencyLabel h;
    h.setBorderStyle(TsncCurrencyLabel::bsNone);
    h.setColor(Qt::white);
    h.setCellWidth(20);
    // The requested width does not hold: the header sizes itself to its cells, as checked below.
    h.resize(50, 30);
    const QImage img = h.grab().toImage();
    QCOMPARE(h.width(), 20 * 10 + 9); // sized itself to its cells
    // line i sits at x = i*21 - 1
    QCOMPARE(img.pixelColor(8 * 21 - 1, 15), QColor(255, 0, 0));
    QCOMPARE(img.pixelColor(5 * 21 - 1, 15), QColor(0, 0, 0));
    QCOMPARE(img.pixelColor(3 * 21 - 1, 15), QColor(0xC0, 0xC0, 0xC0));
    // every named cell has ink, the margin of a cell has none
    for (int i = 0; i < 10; ++i)
        QVERIFY2(inkIn(img, QRect(i * 21, 0, 20, 30), Qt::white) > 0, qPrintable(QString::number(i)));
    // With both name lists empty, no cell has a name, so the first cell has no ink at all.
    h.setDigitalSymbols({});
    h.setDecimalSymbols({});
    QCOMPARE(inkIn(h.grab().toImage(), QRect(0, 0, 20, 30), Qt::white), 0);
}

void TestAmount::editGrab()
{
    // Header and edit side by side as a bill window lays them out.
    QWidget form;
    form.setStyleSheet("background: white");
    auto *lay = new QVBoxLayout(&form);
    lay->setSpacing(0);
    auto *head = new TsncCurrencyLabel;
    // Header and edit share 11 cells of 22 pixels, so their widths must match for the cells to
    // line up.
    head->setDigitalNumber(11);
    head->setCellWidth(22);
    head->setFixedHeight(24);
    auto *edit = new TsncCustomCurrencyEdit;
    edit->setDigitalNumber(11);
    edit->setCellWidth(22);
    edit->setFixedHeight(30);
    // The crisp font keeps digit pixels free of blending, so the ink counts stay exact.
    edit->setFont(crispFont(14));
    edit->setValueText("12345.67");
    lay->addWidget(head);
    lay->addWidget(edit);
    auto *neg = new TsncCustomCurrencyEdit;
    neg->setDigitalNumber(11);
    neg->setCellWidth(22);
    neg->setFixedHeight(30);
    neg->setShowNegativeColor(true);
    neg->setValueText("-8.05");
    lay->addWidget(neg);
    auto *typing = new TsncCustomCurrencyEdit;
    typing->setDigitalNumber(11);
    typing->setCellWidth(22);
    typing->setFixedHeight(30);
    typing->setCurrencySymbol("HK$");
    typing->setCurrencySymbolAligned(true);
    lay->addWidget(typing);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Typing goes into another edit, so the edit under test keeps its unfocused look.
    typing->setFocus();
    QTest::keyClicks(typing, "908");
    QVERIFY(!edit->hasFocus());
    if (!qEnvironmentVariableIsEmpty("QXPD_GRAB_DIR")) { // for a look by eye
        const QImage shot = form.grab().toImage();
        shot.scaled(shot.size() * 3).save(qEnvironmentVariable("QXPD_GRAB_DIR") + "/amount.png");
    }
    QCOMPARE(head->width(), edit->width()); // the cells line up
    const QImage img = edit->grab().toImage();
    // The decimal line between 元 and 角 is red, over the inside height.
    const int lineX = 2 + 9 * 23 - 1;
    QCOMPARE(img.pixelColor(lineX, 15), QColor(255, 0, 0));
    // The digit cells carry ink; the cells left of the symbol do not.
    auto inked = [&](int i) { return inkIn(img, QRect(2 + i * 23, 2, 22, 26), edit->Color()) > 0; };
    // 12345.67 puts the symbol in cell 3, the integer digits in 4 to 8 and the decimals in 9 and
    // 10, so cells 0 to 2 stay empty.
    QVERIFY(!inked(0));
    QVERIFY(!inked(2));
    QVERIFY(inked(3));
    QVERIFY(inked(4));
    QVERIFY(inked(8));
    QVERIFY(inked(10));
    QCOMPARE(neg->grab().toImage().pixelColor(10, 15), QColor(255, 0, 0));
}

void TestAmount::boundEditShowsTheField()
{
    BoundBill b;
    QCOMPARE(b.edit->Value(), 12.5);
    // mid(5) starts at the symbol's cell, just before the digits of 12 in cells 6 and 7.
    QCOMPARE(b.edit->cellTexts().mid(5), QStringList({"￥", "1", "2", "5", "0"}));
    QVERIFY(!b.edit->isReadOnlyNow()); // the field can be modified
    b.ds->next(); // a null amount reads as zero
    QCOMPARE(b.edit->valueText(), QStringLiteral("0"));
    // Unfocused, the zero shows as blank cells.
    QCOMPARE(b.edit->cellTexts(), QStringList(QList<QString>(10)));
    b.ds->first();
    QCOMPARE(b.edit->Value(), 12.5);
    b.ds->edit(); // a change of the field elsewhere shows at once
    b.ds->fieldByName("XiaoxieJiner")->setAsFloat(7.25);
    QCOMPARE(b.edit->valueText(), QStringLiteral("7.25"));
}

void TestAmount::boundEditWritesOnLeaving()
{
    BoundBill b;
    QSignalSpy before(b.edit, &TsncCustomCurrencyEdit::OnBeforeChange);
    b.w->enter();
    QVERIFY(!b.edit->isReadOnlyNow());
    QCOMPARE(b.ds->state(), DataSetState::Browse);
    // The caret enters on the units cell of 12.5, so 3 is appended to make 123.5, and DOT 7 5 then
    // gives 123.75.
    sendKeys(b.edit, "3 DOT 7 5");
    QCOMPARE(b.edit->valueText(), QStringLiteral("123.75"));
    QCOMPARE(b.ds->state(), DataSetState::Edit); // the first change put the row into edit
    // The whole cycle asks OnBeforeChange only once.
    QCOMPARE(before.count(), 1);
    QCOMPARE(b.stored(), 12.5); // not written before leaving
    b.w->after->setFocus();
    QCOMPARE(b.stored(), 123.75);
    QCOMPARE(b.edit->valueText(), QStringLiteral("123.75"));
    // post ends the row's edit, and ApplyDataSetKeyed writes it to the table by BillID, as the
    // queries below check.
    b.ds->post();
    ApplyDataSetKeyed(b.ds.get(), "PiaoJu", "BillID");
    QCOMPARE(b.folder.value("Select XiaoxieJiner From PiaoJu Where BillID = 'B1'").toDouble(), 123.75);
    // Only B1 changed; B2 keeps its NULL.
    QVERIFY(b.folder.value("Select XiaoxieJiner From PiaoJu Where BillID = 'B2'").isNull());
}

void TestAmount::boundEditWritesWhenTheRowPosts()
{
    BoundBill b;
    b.w->enter();
    // Ctrl+Delete clears 12.5, and 4 0 then gives 40.
    sendKeys(b.edit, "CDEL 4 0");
    QCOMPARE(b.stored(), 12.5);
    b.ds->post(); // e.g. a save button that takes no focus
    QCOMPARE(b.ds->state(), DataSetState::Browse);
    // Posting the row writes the typed amount even though focus never left the edit.
    QCOMPARE(b.stored(), 40.0);
    // The posted row still takes an amount: the next change edits it again.
    QVERIFY(!b.edit->isReadOnlyNow());
    // A sign key after the post puts the row back into edit, and the new amount is written only on
    // leaving.
    sendKey(b.edit, "MINUS");
    QCOMPARE(b.ds->state(), DataSetState::Edit);
    QCOMPARE(b.stored(), 40.0);
    b.w->after->setFocus();
    QCOMPARE(b.stored(), -40.0);
}

void TestAmount::boundEditEscRestores()
{
    BoundBill b;
    b.w->enter();
    sendKey(b.edit, "ESC"); // not editing: nothing happens here
    QCOMPARE(b.ds->state(), DataSetState::Browse);
    // 9 9 is appended to the integer part: 12.5 becomes 1299.5.
    sendKeys(b.edit, "9 9");
    QCOMPARE(b.edit->valueText(), QStringLiteral("1299.5"));
    // Esc during an edit restores the field's amount.
    sendKey(b.edit, "ESC");
    QCOMPARE(b.edit->valueText(), QStringLiteral("12.5"));
    // A second Esc has no edit left to undo.
    sendKey(b.edit, "ESC");
    QCOMPARE(b.edit->valueText(), QStringLiteral("12.5"));
    b.w->after->setFocus();
    QCOMPARE(b.stored(), 12.5); // nothing was written
    // The edit cycle began again: the next change asks again.
    QSignalSpy before(b.edit, &TsncCustomCurrencyEdit::OnBeforeChange);
    b.w->enter();
    sendKey(b.edit, "1");
    QCOMPARE(before.count(), 1);
}

void TestAmount::boundEditFailedWriteKeepsTheAmount()
{
    BoundBill b;
    // boxes collects the message boxes raised while it lives, as the checks below read them.
    MsgBoxRecorder boxes;
    b.w->enter();
    sendKeys(b.edit, "CDEL 5");
    // Making the field read-only after typing makes the write on leaving fail.
    b.ds->fieldByName("XiaoxieJiner")->setReadOnly(true);
    b.w->after->setFocus();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Critical);
    QVERIFY(boxes.texts().first().contains("XiaoxieJiner"));
    QVERIFY(b.edit->hasFocus()); // back in the edit
    QCOMPARE(b.edit->valueText(), QStringLiteral("5"));
    QCOMPARE(b.stored(), 12.5);
    // Once the field takes it again, leaving writes the typed amount.
    b.ds->fieldByName("XiaoxieJiner")->setReadOnly(false);
    b.w->after->setFocus();
    QCOMPARE(b.stored(), 5.0);
    // The second write succeeds and raises no further box.
    QCOMPARE(boxes.boxes.size(), 1);
}

void TestAmount::boundEditReadOnly()
{
    BoundBill b;
    // The edit's own read-only flag blocks editing and keeps the row out of edit.
    b.edit->setReadOnly(true);
    QVERIFY(b.edit->ReadOnly());
    b.w->enter();
    QVERIFY(b.edit->isReadOnlyNow());
    sendKeys(b.edit, "1 MINUS");
    QCOMPARE(b.edit->Value(), 12.5);
    QCOMPARE(b.ds->state(), DataSetState::Browse);
    b.w->after->setFocus();

    b.edit->setReadOnly(false);
    b.ds->setReadOnly(true); // a dataset that refuses edits
    b.w->enter();
    sendKey(b.edit, "1");
    QCOMPARE(b.edit->Value(), 12.5);
}

void TestAmount::boundEditOutlivesItsDataset()
{
    BoundBill b;
    // Destroying the dataset clears the edit's source. The edit then shows 0 and refuses digits.
    b.ds.reset();
    QCOMPARE(b.edit->DataSource(), nullptr);
    QCOMPARE(b.edit->valueText(), QStringLiteral("0"));
    b.w->enter();
    sendKey(b.edit, "1");
    QCOMPARE(b.edit->valueText(), QStringLiteral("0"));
    b.w->after->setFocus();
}

void TestAmount::labelSetters()
{
    TwqLabel l;
    QCOMPARE(l.ShadowPos(), TwqLabel::spLeftTop);
    QCOMPARE(l.GradientColor(), QColor(255, 0, 255));
    QCOMPARE(l.ShadowColor(), QColor(255, 255, 255));
    // A line width below 1 is raised to 1 rather than refused.
    l.setLineWidth(0);
    QCOMPARE(l.LineWidth(), 1);
    l.setLineWidth(-5);
    QCOMPARE(l.LineWidth(), 1);
    l.setLineWidth(3);
    QCOMPARE(l.LineWidth(), 3);
    // repaintRequests counts the repaints asked for so far; setting values equal to the current
    // ones must add none.
    const int repaints = l.repaintRequests();
    QVERIFY(repaints >= 1);
    l.setLineWidth(3);
    l.setShadow(false);
    l.setShadowPos(TwqLabel::spLeftTop);
    QCOMPARE(l.repaintRequests(), repaints); // the same values again: no repaint
    // A negative shadow size becomes 1.
    l.setShadowSize(-2);
    QCOMPARE(l.ShadowSize(), 1);
    QVERIFY(l.setProperty("LineStyle", QVariant::fromValue(Qt::DotLine)));
    QCOMPARE(l.LineStyle(), Qt::DotLine);
}

void TestAmount::labelGradient_data()
{
    QTest::addColumn<bool>("rtol");
    QTest::addColumn<int>("width");
    QTest::newRow("left to right") << false << 100;
    QTest::newRow("right to left") << true << 100;
    // A single pixel has only one step, which is the last one.
    QTest::newRow("one pixel") << false << 1;
}

void TestAmount::labelGradient()
{
    QFETCH(bool, rtol);
    QFETCH(int, width);
    TwqLabel l;
    l.setGradient(true);
    l.setGradientColor(QColor(0, 64, 128));
    l.setGradientRtoL(rtol);
    l.setFixedSize(width, 10);
    const QImage img = l.grab().toImage();
    // Independent of the painting code: c + round(s/W*(255-c)), halves to even.
    auto expect = [&](int s) {
        // s runs from 1 to width, so the last pixel reaches white. For example, with width 100, s
        // 50 and c 64: 64 + round(0.5 × 191) = 64 + 96 = 160.
        auto c = [&](int v) { return v + int(std::nearbyint(double(s) / width * (255 - v))); };
        return QColor(c(0), c(64), c(128));
    };
    for (int i = 0; i < width; ++i) {
        // Right to left mirrors the order of the steps, so the first step is at the right edge.
        const int x = rtol ? width - 1 - i : i;
        QCOMPARE(img.pixelColor(x, 5), expect(i + 1));
    }
    // The far end is full white at every width, the one-pixel label included.
    QCOMPARE(img.pixelColor(rtol ? 0 : width - 1, 0), QColor(255, 255, 255));
    if (width > 1) {
        const QColor start = img.pixelColor(rtol ? width - 1 : 0, 0);
        // The first step goes only 1/width of the way. With width 100: red 0 + round(2.55) = 3,
        // and blue 128 + round(1.27) = 129.
        QVERIFY(start.blue() < 132 && start.red() < 4); // nearly the gradient colour
    }
    // the half-way step of a 2-wide gradient rounds 127.5 and 191.5 to even
    QCOMPARE(TwqLabel::gradientStep(QColor(0, 128, 0), 1, 2), QColor(128, 192, 128));
}

void TestAmount::labelLine()
{
    TwqLabel l;
    l.setAutoFillBackground(true);
    QPalette pal = l.palette();
    pal.setColor(QPalette::Window, Qt::white);
    l.setPalette(pal);
    l.setLine(true);
    l.setLineColor(QColor(0, 0, 255));
    l.setFixedSize(40, 12);
    QImage img = l.grab().toImage();
    if (!qEnvironmentVariableIsEmpty("QXPD_GRAB_DIR"))
        img.save(qEnvironmentVariable("QXPD_GRAB_DIR") + "/line.png");
    // The line runs along the bottom row (y 11 of 12) from x 1 to 38, and pixel 0 stays white.
    QCOMPARE(img.pixelColor(0, 11), QColor(Qt::white));
    for (int x = 1; x <= 38; ++x)
        QCOMPARE(img.pixelColor(x, 11), QColor(0, 0, 255));
    QCOMPARE(img.pixelColor(39, 11), QColor(Qt::white)); // end point not drawn
    // The line is one pixel high, so the row above it stays white.
    QCOMPARE(img.pixelColor(20, 10), QColor(Qt::white));

    l.setLineStyle(Qt::DotLine);
    img = l.grab().toImage();
    int blue = 0;
    for (int x = 1; x <= 38; ++x)
        blue += img.pixelColor(x, 11) == QColor(0, 0, 255);
    // Dots leave gaps, so fewer than all 38 pixels are blue, but more than 5.
    QVERIFY(blue > 5 && blue < 38); // dotted: gaps between the dots
}

void TestAmount::labelShadow_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("size");
    QTest::addColumn<QPoint>("offset");
    // The position sets the sign of the offset in x and y, and the size sets its length.
    QTest::newRow("left top 1") << int(TwqLabel::spLeftTop) << 1 << QPoint(-1, -1);
    QTest::newRow("left bottom 2") << int(TwqLabel::spLeftBottom) << 2 << QPoint(-2, 2);
    QTest::newRow("right bottom 3") << int(TwqLabel::spRightBottom) << 3 << QPoint(3, 3);
    QTest::newRow("right top 1") << int(TwqLabel::spRightTop) << 1 << QPoint(1, -1);
}

void TestAmount::labelShadow()
{
    QFETCH(int, pos);
    QFETCH(int, size);
    QFETCH(QPoint, offset);

    // Both labels get the same caption, font, background and text colour, so they differ only in
    // the shadow.
    auto make = [](TwqLabel &l) {
        l.setText(QStringLiteral("支  票"));
        l.setFont(crispFont(20));
        l.setAlignment(Qt::AlignCenter);
        l.setAutoFillBackground(true);
        QPalette pal = l.palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        l.setPalette(pal);
        l.setFixedSize(160, 50);
    };
    TwqLabel plain;
    make(plain);
    TwqLabel shadowed;
    make(shadowed);
    shadowed.setShadow(true);
    shadowed.setShadowColor(QColor(0, 255, 255));
    shadowed.setShadowSize(size);
    shadowed.setShadowPos(TwqLabel::TShadowPosition(pos));

    const QImage a = plain.grab().toImage();
    const QImage b = shadowed.grab().toImage();
    // The crisp font keeps the caption pure black and the shadow pure cyan, so the colour boxes
    // find them exactly.
    const QRect ink = boxOf(a, qRgb(0, 0, 0));
    const QRect shadow = boxOf(b, qRgb(0, 255, 255));
    QVERIFY(!ink.isEmpty());
    QVERIFY(!shadow.isEmpty());
    // The caption stands where the plain label puts it, the shadow moved by the offset.
    QCOMPARE(boxOf(b, qRgb(0, 0, 0)), ink);
    QVERIFY(shadow.translated(-offset).intersects(ink));
    // The shadow shows only where the caption does not cover it, so it may be smaller than the
    // moved caption box, but it never lies outside it.
    QVERIFY(ink.translated(offset).contains(shadow));
    // The side the shadow moves towards is never covered by the caption, so that edge matches the
    // caption's edge moved by the offset.
    if (offset.x() < 0)
        QCOMPARE(shadow.left(), ink.left() + offset.x());
    else
        QCOMPARE(shadow.right(), ink.right() + offset.x());
    if (offset.y() < 0)
        QCOMPARE(shadow.top(), ink.top() + offset.y());
    else
        QCOMPARE(shadow.bottom(), ink.bottom() + offset.y());
    // every shadow pixel is a caption pixel moved by the offset
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if ((b.pixel(x, y) & 0xFFFFFF) == 0x00FFFF)
                QCOMPARE(a.pixel(x - offset.x(), y - offset.y()) & 0xFFFFFF, 0u);
}

void TestAmount::labelEmptyCaption()
{
    TwqLabel l;
    l.setFixedSize(60, 20);
    l.setGradient(true);
    l.setShadow(true);
    l.setShadowColor(QColor(0, 255, 255));
    l.setLine(true);
    const QImage img = l.grab().toImage();
    // With no caption there is nothing to shadow, but the line and the gradient still draw.
    QVERIFY(boxOf(img, qRgb(0, 255, 255)).isEmpty());
    QCOMPARE(img.pixelColor(10, 19), QColor(0, 0, 0)); // the line still draws
    QCOMPARE(img.pixelColor(59, 5), QColor(255, 255, 255)); // and the gradient
}

// QTEST_MAIN creates the application object the widgets need and runs each private slot in the
// order it is declared.
QTEST_MAIN(TestAmount)
#include "tst_amount.moc"
