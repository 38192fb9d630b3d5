// The item model over a client dataset and the field links that bind editors.
#include "system/apperror.h"
#include "dataset/clientdataset.h"
#include "dataset/datasetmodel.h"
#include "dataset/fieldlink.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <memory>

class TestDataSetViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modelFollowsTheDataSet();
    void modelShowsGetTextAndEditsThroughTheDataSet();
    void modelColumnsAndHeaders();
    void modelHeaderSettingsFollowTheField();
    void modelAsksNothingOfFieldsGoneWhileSuspended();
    void viewCurrentRowFollowsTheCursor();
    void lineEditLink();
    void lineEditEditsOnlyWhenAllowed();
    void lineEditStopsAtTheColumnWidth();
    void dateEditLink();
    void comboAndCheckBoxLinks();
    void refusedChangeShowsTheFieldAgain();
    void genericLinkForCustomEditors();
};

namespace {
std::unique_ptr<ClientDataSet> sample()
{
    auto ds = std::make_unique<ClientDataSet>();
    ds->addFieldDef(QStringLiteral("ID"), FieldType::String, 6);
    ds->addFieldDef(QStringLiteral("Name"), FieldType::String, 20);
    ds->addFieldDef(QStringLiteral("State"), FieldType::String, 1);
    ds->addFieldDef(QStringLiteral("D"), FieldType::Date);
    ds->addFieldDef(QStringLiteral("Amount"), FieldType::Float);
    ds->createDataSet();
    const QList<QVariantList> rows{{"001", "a", "0", QDate(2008, 3, 5), 1.5}, {"002", "b", "1", dsNull(), dsNull()}};
    for (const auto &r : rows) {
        ds->append();
        for (int i = 0; i < r.size(); ++i)
            ds->field(i)->setValue(r.at(i));
        ds->post();
    }
    ds->mergeChangeLog();
    ds->first();
    return ds;
}
} // namespace

void TestDataSetViews::modelFollowsTheDataSet()
{
    auto ds = sample();
    DataSetModel model(ds.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 5);
    ds->append();
    QCOMPARE(model.rowCount(), 3);
    ds->fieldByName("ID")->setAsString(QStringLiteral("003"));
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("003"));
    ds->cancel();
    QCOMPARE(model.rowCount(), 2);
    ds->last();
    ds->remove();
    QCOMPARE(model.rowCount(), 1);
    ds->setOnFilterRecord([](ClientDataSet &) { return false; });
    ds->setFiltered(true);
    QCOMPARE(model.rowCount(), 0);
    ds->setFiltered(false);
    QCOMPARE(model.rowCount(), 1);
    ds->disableControls();
    ds->append();
    ds->fieldByName("ID")->setAsString(QStringLiteral("004"));
    ds->post();
    QCOMPARE(model.rowCount(), 1); // suspended
    ds->enableControls();
    QCOMPARE(model.rowCount(), 2);
    ds->close();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
}

void TestDataSetViews::modelShowsGetTextAndEditsThroughTheDataSet()
{
    auto ds = sample();
    ds->fieldByName("State")->setOnGetText([](Field &f, QString &text, bool) {
        text = f.asString() == u"1" ? QStringLiteral("已开") : QStringLiteral("未开");
    });
    DataSetModel model(ds.get());
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("已开"));
    QCOMPARE(model.index(1, 2).data(Qt::EditRole).toString(), QStringLiteral("1"));
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("2008-03-05"));
    QVERIFY(!model.index(1, 4).data(Qt::EditRole).isValid()); // Null
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("bb")));
    QCOMPARE(ds->recNo(), 1);
    QCOMPARE(ds->state(), DataSetState::Edit);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("bb"));
    ds->post();
    QCOMPARE(ds->changeCount(), 1);
    // A refused value raises and changes nothing.
    QVERIFY_THROWS_EXCEPTION(AppError, model.setData(model.index(0, 4), QStringLiteral("abc")));
    QCOMPARE(ds->fieldByName("Amount")->asFloat(), 1.5);
    ds->cancel();
    ds->fieldByName("ID")->setReadOnly(true);
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x")));
    model.setReadOnly(true);
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
}

void TestDataSetViews::modelColumnsAndHeaders()
{
    auto ds = sample();
    ds->fieldByName("Name")->setDisplayLabel(QStringLiteral("名称 "));
    ds->fieldByName("D")->setVisible(false);
    DataSetModel model(ds.get());
    QCOMPARE(model.columns(), (QStringList{"ID", "Name", "State", "Amount"}));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称 "));
    model.setColumns({QStringLiteral("amount"), QStringLiteral("id"), QStringLiteral("nope")});
    QCOMPARE(model.columns(), (QStringList{"Amount", "ID"}));
    QCOMPARE(model.columnForField(QStringLiteral("ID")), 1);
    QCOMPARE(model.columnForField(QStringLiteral("Name")), -1);
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    // The field set of a reload is picked up.
    auto other = sample();
    ds->setData(other->data());
    QCOMPARE(model.columns(), (QStringList{"Amount", "ID"}));
    QCOMPARE(model.rowCount(), 2);
}

void TestDataSetViews::modelHeaderSettingsFollowTheField()
{
    auto ds = sample();
    ds->fieldByName("D")->setVisible(false);
    DataSetModel model(ds.get());
    QCOMPARE(model.columnCount(), 4);
    model.setHiddenFieldsIncluded(true); // a view that hides columns itself
    QCOMPARE(model.columns(), (QStringList{"ID", "Name", "State", "D", "Amount"}));
    QCOMPARE(model.columnForField(QStringLiteral("d")), 3);
    model.setHeaderCaption(1, QStringLiteral("名称"));
    model.setHeaderAlignment(1, Qt::AlignCenter);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::Alignment(Qt::AlignCenter));
    QCOMPARE(model.headerCaption(0), QStringLiteral("ID"));
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).isValid());
    // A reload with the same fields keeps the caption, even over a display label.
    auto other = sample();
    other->fieldByName("Name")->setDisplayLabel(QStringLiteral("户名"));
    ds->setData(other->data());
    QCOMPARE(model.headerCaption(1), QStringLiteral("名称"));
    QCOMPARE(model.headerCaption(0), QStringLiteral("ID"));
    // Settings stay with their field when the columns move.
    model.setColumns({QStringLiteral("Amount"), QStringLiteral("Name")});
    QCOMPARE(model.headerCaption(0), QStringLiteral("Amount"));
    QCOMPARE(model.headerCaption(1), QStringLiteral("名称"));
    QCOMPARE(model.headerAlignment(1), Qt::Alignment(Qt::AlignCenter));
    QCOMPARE(model.headerCaption(2), QString()); // no such column
    model.clearHeaderSettings();
    QCOMPARE(model.headerCaption(1), QStringLiteral("户名"));
    QCOMPARE(model.headerAlignment(1), Qt::Alignment());
    // Another dataset starts from its display labels.
    model.setHeaderCaption(1, QStringLiteral("x"));
    model.setDataSet(other.get());
    QCOMPARE(model.headerCaption(1), QStringLiteral("户名"));
}

void TestDataSetViews::modelAsksNothingOfFieldsGoneWhileSuspended()
{
    // A view may paint between a load with fewer fields and the resume that
    // announces it: the columns whose fields are gone read as empty.
    auto ds = sample();
    DataSetModel model(ds.get());
    QCOMPARE(model.columnCount(), 5);
    ClientDataSet one;
    one.addFieldDef(QStringLiteral("X"), FieldType::Integer);
    one.createDataSet();
    one.append();
    one.field(0)->setValue(7);
    one.post();
    ds->disableControls();
    ds->setData(one.data());
    QCOMPARE(model.columnCount(), 5); // not announced yet
    QVERIFY(!model.headerData(4, Qt::Horizontal).isValid());
    QVERIFY(!model.index(0, 4).data().isValid());
    QVERIFY(!model.index(0, 4).data(Qt::TextAlignmentRole).isValid());
    QVERIFY(!(model.flags(model.index(0, 4)) & Qt::ItemIsEditable));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("7"));
    ds->enableControls();
    QCOMPARE(model.columns(), QStringList{QStringLiteral("X")});
    QCOMPARE(model.rowCount(), 1);
}

void TestDataSetViews::viewCurrentRowFollowsTheCursor()
{
    auto ds = sample();
    for (const char *id : {"003", "004"}) {
        ds->append();
        ds->fieldByName("ID")->setAsString(QString::fromLatin1(id));
        ds->post();
    }
    ds->first();
    DataSetModel model(ds.get());
    QTableView view;
    view.setModel(&model);
    model.setCursorView(&view);
    QCOMPARE(view.currentIndex().row(), 0);
    ds->setRecNo(2);
    QCOMPARE(view.currentIndex().row(), 2);
    view.setCurrentIndex(model.index(3, 1));
    QCOMPARE(ds->recNo(), 3);
    // Deleting the current row: the row that takes its place becomes current in
    // both, while the view moves its own current index as the row goes.
    ds->setRecNo(1);
    ds->remove();
    QCOMPARE(ds->fieldByName("ID")->asString(), QStringLiteral("003"));
    QCOMPARE(view.currentIndex().row(), 1);
    ds->last();
    ds->remove();
    QCOMPARE(ds->fieldByName("ID")->asString(), QStringLiteral("003"));
    QCOMPARE(view.currentIndex().row(), 1);
    ds->first();
    ds->insert(); // a new row before the current one
    QCOMPARE(view.currentIndex().row(), 0);
    QCOMPARE(model.rowCount(), 3);
    ds->cancel();
    QCOMPARE(ds->fieldByName("ID")->asString(), QStringLiteral("001"));
    QCOMPARE(view.currentIndex().row(), 0);
    // After a reset the view is back on the cursor's row, in a column on screen.
    ds->setRecNo(1);
    view.setColumnHidden(0, true);
    ds->setOnFilterRecord([](ClientDataSet &) { return true; });
    ds->setFiltered(true);
    QCOMPARE(view.currentIndex().row(), 1);
    QCOMPARE(view.currentIndex().column(), 1);
    // Without a view the model leaves the cursor alone.
    model.setCursorView(nullptr);
    view.setCurrentIndex(model.index(0, 1));
    QCOMPARE(ds->recNo(), 1);
}

void TestDataSetViews::lineEditLink()
{
    auto ds = sample();
    QLineEdit edit;
    FieldLink *link = FieldLinks::bindLineEdit(&edit, ds.get(), QStringLiteral("name"));
    QCOMPARE(FieldLinks::linkOf(&edit), link);
    QCOMPARE(edit.text(), QStringLiteral("a"));
    ds->next();
    QCOMPARE(edit.text(), QStringLiteral("b"));
    // Typing puts the dataset into edit state and keeps what was typed.
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("cd"));
    QCOMPARE(ds->state(), DataSetState::Edit);
    QCOMPARE(edit.text(), QStringLiteral("bcd"));
    QCOMPARE(ds->fieldByName("Name")->asString(), QStringLiteral("b")); // not written yet
    ds->post(); // post writes the editor's value first
    QCOMPARE(ds->fieldByName("Name")->asString(), QStringLiteral("bcd"));
    QCOMPARE(ds->changeCount(), 1);
    // Cancel brings the stored value back into the editor.
    QTest::keyClicks(&edit, QStringLiteral("x"));
    ds->cancel();
    QCOMPARE(edit.text(), QStringLiteral("bcd"));
    // A value set through the dataset shows at once.
    ds->edit();
    ds->fieldByName("Name")->setAsString(QStringLiteral("set"));
    QCOMPARE(edit.text(), QStringLiteral("set"));
    ds->cancel();
    // Leaving the editor (editingFinished) writes the value.
    QTest::keyClicks(&edit, QStringLiteral("!"));
    emit edit.editingFinished();
    QCOMPARE(ds->fieldByName("Name")->asString(), QStringLiteral("bcd!"));
    QVERIFY(!link->isModified());
}

void TestDataSetViews::lineEditEditsOnlyWhenAllowed()
{
    auto ds = sample();
    QLineEdit edit;
    FieldLinks::bindLineEdit(&edit, ds.get(), QStringLiteral("ID"));
    ds->fieldByName("ID")->setReadOnly(true);
    ds->setReadOnly(true);
    ds->setReadOnly(false); // re-evaluated at the next state change
    QLineEdit amount;
    FieldLink *al = FieldLinks::bindLineEdit(&amount, ds.get(), QStringLiteral("Amount"));
    QCOMPARE(amount.text(), QStringLiteral("1.5"));
    amount.setFocus();
    QTest::keyClicks(&amount, QStringLiteral("x"));
    QVERIFY(al->isModified());
    // A value the field refuses raises when written; the editor keeps it.
    QVERIFY_THROWS_EXCEPTION(AppError, ds->post());
    QCOMPARE(amount.text(), QStringLiteral("1.5x"));
    QCOMPARE(ds->state(), DataSetState::Edit);
    al->reset();
    QCOMPARE(amount.text(), QStringLiteral("1.5"));
    ds->checkBrowseMode(); // nothing was set: the edit is cancelled
    QCOMPARE(ds->state(), DataSetState::Browse);
    QCOMPARE(ds->changeCount(), 0);
    QVERIFY(!FieldLinks::linkOf(&edit)->canModify());
    QVERIFY(edit.isReadOnly());
}

void TestDataSetViews::lineEditStopsAtTheColumnWidth()
{
    auto ds = sample();
    QLineEdit name;
    FieldLinks::bindLineEdit(&name, ds.get(), QStringLiteral("Name"));
    ds->edit();
    ds->fieldByName("Name")->setAsString(QStringLiteral("abcdefghijklmnopqrst"));
    ds->post();
    QCOMPARE(name.text(), QStringLiteral("abcdefghijklmnopqrst"));
    // A text too wide for its box shows from its first character until typed in;
    // typing goes on at the end as before, a click places the cursor.
    QCOMPARE(name.cursorPosition(), 0);
    ds->edit();
    ds->fieldByName("Name")->setAsString(QStringLiteral("abc"));
    QCOMPARE(name.cursorPosition(), 0);
    name.setFocus();
    QTest::keyClicks(&name, QStringLiteral("d"));
    QCOMPARE(name.text(), QStringLiteral("abcd"));
    ds->cancel();
    QCOMPARE(name.text(), QStringLiteral("abcdefghijklmnopqrst"));
    QCOMPARE(name.cursorPosition(), 0);
    ds->edit();
    ds->fieldByName("Name")->setAsString(QStringLiteral("abc"));
    QTest::mouseClick(&name, Qt::LeftButton, {}, QPoint(1, name.height() / 2));
    QTest::keyClicks(&name, QStringLiteral("-"));
    QCOMPARE(name.text(), QStringLiteral("-abc"));
    ds->cancel();
    // Typing stops at the column's width (20), so the save cannot fail on it.
    name.setFocus();
    name.setCursorPosition(name.text().size());
    QTest::keyClicks(&name, QStringLiteral("uvw"));
    QCOMPARE(name.text(), QStringLiteral("abcdefghijklmnopqrst"));
    name.clear();
    QTest::keyClicks(&name, QString(25, QLatin1Char('x')));
    ds->post();
    QCOMPARE(ds->fieldByName("Name")->asString(), QString(20, QLatin1Char('x')));
    // A display text wider than its column is shown whole.
    QLineEdit state;
    ds->fieldByName("State")->setOnGetText([](Field &, QString &text, bool) { text = QStringLiteral("已出票"); });
    FieldLinks::bindLineEdit(&state, ds.get(), QStringLiteral("State"));
    QCOMPARE(state.text(), QStringLiteral("已出票"));
    // Columns without a width (numbers, dates) are not limited.
    QLineEdit amount;
    FieldLinks::bindLineEdit(&amount, ds.get(), QStringLiteral("Amount"));
    QCOMPARE(amount.maxLength(), 32767);
}

void TestDataSetViews::dateEditLink()
{
    auto ds = sample();
    QDateEdit edit;
    edit.setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    FieldLinks::bindDateEdit(&edit, ds.get(), QStringLiteral("D"));
    QCOMPARE(edit.date(), QDate(2008, 3, 5));
    ds->next();
    QCOMPARE(edit.date(), edit.minimumDate()); // Null shows blank
    QCOMPARE(edit.text().trimmed(), QString());
    QCOMPARE(ds->state(), DataSetState::Browse);
    edit.setDate(QDate(2011, 2, 3)); // as the user would
    QCOMPARE(ds->state(), DataSetState::Edit);
    ds->post();
    QCOMPARE(ds->fieldByName("D")->asDate(), QDate(2011, 2, 3));
}

void TestDataSetViews::comboAndCheckBoxLinks()
{
    auto ds = sample();
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({QStringLiteral("现金"), QStringLiteral("转帐")});
    FieldLinks::bindComboBox(&combo, ds.get(), QStringLiteral("Name"));
    QCOMPARE(combo.currentText(), QStringLiteral("a"));
    emit combo.textActivated(QStringLiteral("转帐"));
    combo.setCurrentIndex(1);
    emit combo.textActivated(combo.currentText());
    QCOMPARE(ds->fieldByName("Name")->asString(), QStringLiteral("转帐"));
    ds->post();

    QCheckBox box;
    FieldLinks::bindCheckBox(&box, ds.get(), QStringLiteral("State"));
    QVERIFY(!box.isChecked());
    ds->next();
    QVERIFY(box.isChecked());
    box.click();
    QCOMPARE(ds->fieldByName("State")->asString(), QStringLiteral("0"));
    QCOMPARE(ds->state(), DataSetState::Edit);
    ds->post();
    QCOMPARE(ds->changeCount(), 2);
}

void TestDataSetViews::refusedChangeShowsTheFieldAgain()
{
    // A change made in an editor while the field takes none: the dataset stays
    // as it was and every editor shows the stored value again.
    auto ds = sample();
    for (const char *f : {"Name", "D", "State"})
        ds->fieldByName(QString::fromLatin1(f))->setReadOnly(true);
    QLineEdit line;
    FieldLinks::bindLineEdit(&line, ds.get(), QStringLiteral("Name"));
    line.setText(QStringLiteral("typed"));
    emit line.textEdited(line.text());
    QCOMPARE(line.text(), QStringLiteral("a"));
    QDateEdit date;
    FieldLinks::bindDateEdit(&date, ds.get(), QStringLiteral("D"));
    date.setDate(QDate(2020, 1, 1));
    QCOMPARE(date.date(), QDate(2008, 3, 5));
    QComboBox combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    FieldLinks::bindComboBox(&combo, ds.get(), QStringLiteral("Name"));
    combo.setCurrentIndex(1);
    emit combo.textActivated(combo.currentText());
    QCOMPARE(combo.currentText(), QStringLiteral("a"));
    QCheckBox box;
    FieldLinks::bindCheckBox(&box, ds.get(), QStringLiteral("State"));
    box.setChecked(true);
    emit box.clicked(true);
    QVERIFY(!box.isChecked());
    QCOMPARE(ds->state(), DataSetState::Browse);
    QCOMPARE(ds->changeCount(), 0);
    QCOMPARE(ds->fieldByName("Name")->asString(), QStringLiteral("a"));
}

void TestDataSetViews::genericLinkForCustomEditors()
{
    // The way a custom control (the amount edit) keeps its own link.
    auto ds = sample();
    double shown = -1;
    int editingChanges = 0;
    FieldLink link;
    link.onDataChange = [&] { shown = link.field() ? link.field()->asFloat() : 0; };
    link.onEditingChange = [&] { ++editingChanges; };
    double typed = 0;
    link.onUpdateData = [&] { link.field()->setAsFloat(typed); };
    link.setFieldName(QStringLiteral("amount"));
    link.setDataSet(ds.get());
    QCOMPARE(shown, 1.5);
    ds->next();
    QCOMPARE(shown, 0.0); // Null reads as 0
    const int before = editingChanges;
    QVERIFY(link.edit());
    QCOMPARE(editingChanges, before + 1);
    typed = 12.34;
    link.setModified();
    link.updateRecord();
    QCOMPARE(ds->fieldByName("Amount")->asFloat(), 12.34);
    QCOMPARE(shown, 12.34);
    ds->cancel();
    QCOMPARE(shown, 0.0);
    link.setReadOnly(true);
    QVERIFY(!link.edit());
    link.setReadOnly(false);
    ds.reset(); // the dataset goes away: the link is unbound
    QVERIFY(!link.field());
    QCOMPARE(shown, 0.0);
}

QTEST_MAIN(TestDataSetViews)
#include "tst_datasetviews.moc"
