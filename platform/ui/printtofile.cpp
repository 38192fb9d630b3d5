/*
 * Redirects a printer's print-to-file output into a temporary folder of its own, keeping the
 * chosen file name, and commit() then copies that file to the chosen name through a
 * SafeFile::Writer. Build the object before printing, call commit() after the printer has written,
 * and the destructor restores the chosen name.
 */
#include "ui/printtofile.h"

#include "system/apperror.h"
#include "system/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

PrintToFile::PrintToFile(QPrinter *printer) : m_printer(printer), m_chosen(printer->outputFileName())
{
    // Without an output file nothing is redirected, and commit() does nothing because m_out stays
    // empty.
    if (m_chosen.isEmpty())
        return;
    // The chosen name is looked at (never opened) before anything is drawn.
    m_out = std::make_unique<SafeFile::Writer>(m_chosen, QString(), SafeFile::PrivateMode);
    m_scratch = std::make_unique<QTemporaryDir>();
    if (!m_scratch->isValid())
        throw AppError(QStringLiteral("无法建立临时文件夹"));
    // The same name (so the same output format) in a folder of our own.
    m_printer->setOutputFileName(m_scratch->filePath(QFileInfo(m_chosen).fileName()));
}

PrintToFile::~PrintToFile()
{
    if (!m_chosen.isEmpty())
        m_printer->setOutputFileName(m_chosen);
}

void PrintToFile::commit()
{
    if (!m_out)
        return;
    QFile in(m_printer->outputFileName());
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取打印文件 %1：%2").arg(QDir::toNativeSeparators(in.fileName()), in.errorString()));
    QByteArray chunk;
    // An empty read ends the loop both at the end of the file and on failure, hence the error
    // check below.
    while (!(chunk = in.read(1 << 20)).isEmpty())
        m_out->write(chunk);
    if (in.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("无法读取打印文件 %1：%2").arg(QDir::toNativeSeparators(in.fileName()), in.errorString()));
    m_out->commit();
    m_out.reset();
}
