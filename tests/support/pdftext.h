#pragma once
// What a printed PDF says, read back by poppler's pdftotext: the tests compare
// it with the texts they expect on the page.
#include <QList>
#include <QRectF>
#include <QString>

// How pdfText hands back the white space of the page.
enum class PdfSpacing {
    // Blanks and tabs removed, line and page breaks kept: a text matches
    // only inside one printed line, whatever gaps the layout left between
    // its characters ("第1页共3页" matches "第 1 页 共 3 页").
    Lines,
    // All white space removed, line breaks too: a text wrapped in its box
    // reads as one, and a text must not stand anywhere on the page, even
    // split over two lines.
    Joined,
    // As pdftotext -layout lays it out, blanks and all: for texts whose
    // blanks are themselves checked ("第 1 页，共 1 页", "No.ZP-0001").
    AsLaidOut,
};

// The text of every page of a PDF (pdftotext -layout), spaced as asked. A PDF
// pdftotext cannot read ends the test program: an empty text would let every
// "does not print" check pass.
QString pdfText(const QString &pdf, PdfSpacing spacing = PdfSpacing::Lines);

// A word pdftotext found, with its box in millimetres from the page's top-left.
struct PdfWord
{
    QString text;
    QRectF mm;
};

// Every word of a PDF with its box (pdftotext -bbox); ends the test program
// as pdfText does.
QList<PdfWord> pdfWords(const QString &pdf);
