// Draws the shipped bill templates: for every head-office bank of the database,
// the fourteen templates under <out>/<bank>/ with the picture of each blank form
// beside its template.
//
//   qxformgen <database> <output folder>
//
// The layouts are in formlayout.cpp; run the build's "regen_templates" target to
// rewrite the templates in the source tree after changing them.
#include "formlayout.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

// Resolution of the blank-form pictures. At 150 dpi a millimetre is 150 / 25.4 ≈ 5.906 px, so a
// 240 × 80 mm cheque becomes a 1417 × 472 px image.
constexpr double kPictureDpi = 150;

// Reads the names of the banks whose ParentID is '0', in SID order and trimmed. It opens the
// database read-only under its own connection name, and a failed open or query ends the program.
QStringList headOfficeBanks(const QString &dbPath)
{
    QStringList banks;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("formgen"));
        db.setDatabaseName(dbPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            qFatal("cannot open %s: %s", qPrintable(dbPath), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT BankName FROM Banks WHERE ParentID = '0' ORDER BY SID")))
            qFatal("cannot read the banks: %s", qPrintable(q.lastError().text()));
        while (q.next())
            banks << q.value(0).toString().trimmed();
    }
    // The inner block has already destroyed the connection handle and the query. Qt expects no
    // QSqlDatabase or QSqlQuery to still use a connection when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("formgen"));
    return banks;
}

// Dots per metre are set before painting because paint takes its scale from the device's logical
// DPI, which a QImage derives from them. 150 / 0.0254 ≈ 5906 gives back 150 dpi, so the marks fill
// exactly the image sized above.
QImage drawPicture(const FormLayout &f)
{
    const double pxPerMm = kPictureDpi / 25.4;
    QImage img(qRound(f.page.width() * pxPerMm), qRound(f.page.height() * pxPerMm), QImage::Format_RGB32);
    const int dpm = qRound(kPictureDpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    f.paint(p);
    p.end();
    // A palette image: the form has few colours, and the pictures ship with the program.
    return img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

// Rounds a length to a tenth of a millimetre: 21.37 → qRound(213.7) = 214 → 21.4.
double mm(double v)
{
    return qRound(v * 10) / 10.0;
}

// The template in the program's template format (see platform/report/reporttemplate.h).
QJsonObject makeTemplate(const FormLayout &f)
{
    // The picture item comes first and spans the whole page from (0, 0), ahead of every field. The
    // page size is written unrounded, while field rectangles go through mm().
    QJsonArray items;
    items.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Picture1")},
                             {QStringLiteral("kind"), QStringLiteral("picture")},
                             {QStringLiteral("x"), 0},
                             {QStringLiteral("y"), 0},
                             {QStringLiteral("w"), f.page.width()},
                             {QStringLiteral("h"), f.page.height()},
                             {QStringLiteral("file"), f.pictureFile()}});
    for (const FormField &ff : f.fields) {
        QJsonObject it{{QStringLiteral("name"), ff.name},
                       {QStringLiteral("x"), mm(ff.rect.x())},
                       {QStringLiteral("y"), mm(ff.rect.y())},
                       {QStringLiteral("w"), mm(ff.rect.width())},
                       {QStringLiteral("h"), mm(ff.rect.height())}};
        QJsonObject font{{QStringLiteral("family"), QStringLiteral("宋体")}, {QStringLiteral("size"), ff.size}};
        if (ff.bold)
            font.insert(QStringLiteral("bold"), true);
        if (ff.kind == FormField::Digits) {
            it.insert(QStringLiteral("kind"), QStringLiteral("digits"));
            it.insert(QStringLiteral("field"), ff.column);
            it.insert(QStringLiteral("cells"), ff.cells);
            // The pitch is kept to a thousandth of a millimetre: 67 mm over 11 cells is 6.0909…
            // and is written as 6.091.
            it.insert(QStringLiteral("pitch"), qRound(ff.pitch * 1000) / 1000.0);
            it.insert(QStringLiteral("currency"), ff.currency);
            font.insert(QStringLiteral("family"), QStringLiteral("黑体"));
            it.insert(QStringLiteral("align"), QStringLiteral("center"));
        } else {
            it.insert(QStringLiteral("kind"), QStringLiteral("text"));
            it.insert(QStringLiteral("text"), ff.text);
            if (!ff.format.isEmpty())
                it.insert(QStringLiteral("format"), ff.format);
            if (ff.wrap)
                it.insert(QStringLiteral("wrap"), true);
            // center is checked before right, so a field with both flags is centred; with neither,
            // no align key is written.
            if (ff.center)
                it.insert(QStringLiteral("align"), QStringLiteral("center"));
            else if (ff.right)
                it.insert(QStringLiteral("align"), QStringLiteral("right"));
        }
        if (ff.spacing > 0)
            it.insert(QStringLiteral("spacing"), ff.spacing);
        it.insert(QStringLiteral("font"), font);
        items.append(it);
    }
    return QJsonObject{{QStringLiteral("format"), QStringLiteral("qxpd-report")},
                       {QStringLiteral("version"), 1},
                       {QStringLiteral("page"), QJsonObject{{QStringLiteral("width"), f.page.width()},
                                                            {QStringLiteral("height"), f.page.height()}}},
                       {QStringLiteral("items"), items}};
}

// QSaveFile replaces the target only on commit, so a failed write leaves any earlier file at that
// path as it was. A failed open, a short write or a failed commit ends the program.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The argument list holds the program name plus the two paths. A wrong count exits with 2; an
    // empty bank list exits with 1.
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: qxformgen <database> <output folder>\n";
        return 2;
    }
    const QStringList banks = headOfficeBanks(args.at(1));
    if (banks.isEmpty()) {
        QTextStream(stderr) << "no head-office banks in " << args.at(1) << "\n";
        return 1;
    }
    QDir out(args.at(2));
    for (const QString &bank : banks) {
        // Each bank name becomes a folder under the output folder. Names that are empty, hold a
        // path separator or hold ".." are reported and skipped instead of being joined into a
        // path.
        if (bank.isEmpty() || bank.contains(QLatin1Char('/')) || bank.contains(QLatin1Char('\\'))
            || bank.contains(QLatin1String(".."))) {
            QTextStream(stderr) << "skipped bank name unfit for a folder: " << bank << "\n";
            continue;
        }
        if (!out.mkpath(bank))
            qFatal("cannot make %s", qPrintable(out.filePath(bank)));
        const QDir dir(out.filePath(bank));
        for (const FormLayout &f : bankForms(bank)) {
            // The PNG is encoded fully in memory before any file is written, so an encoding
            // failure stops before this form's files are touched. The template's picture item
            // names the same pictureFile(), so the picture and its .rmf template sit side by side
            // in the bank's folder.
            const QImage img = drawPicture(f);
            QByteArray png;
            {
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                if (!img.save(&buffer, "PNG", 9))
                    qFatal("cannot encode %s", qPrintable(f.pictureFile()));
            }
            writeFile(dir.filePath(f.pictureFile()), png);
            writeFile(dir.filePath(f.templateName + QStringLiteral(".rmf")),
                      QJsonDocument(makeTemplate(f)).toJson(QJsonDocument::Indented));
        }
        QTextStream(stdout) << bank << ": " << bankForms(bank).size() << " templates\n";
    }
    return 0;
}
