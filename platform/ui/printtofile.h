#pragma once
#include <QString>
#include <memory>

class QPrinter;
class QTemporaryDir;

namespace SafeFile {
class Writer;
}

// Printing to a file (the print dialog's "print to file"). The printer's engine
// would open the chosen name itself, by name: it waits for good on a named pipe
// and writes through a link. Made right after the dialog, this checks the chosen
// name as every file written is checked (a regular file or none; never a link, a
// pipe or a folder) and has the printer draw into a private file instead; commit()
// then puts that at the chosen name, whole or not at all. Printing to a printer is
// left as it is. The printer keeps the chosen name.
class PrintToFile
{
public:
    // Raises AppError ("无法写入文件 <name>：<reason>") for a name that cannot be written.
    explicit PrintToFile(QPrinter *printer);
    ~PrintToFile();
    PrintToFile(const PrintToFile &) = delete;
    PrintToFile &operator=(const PrintToFile &) = delete;

    // After the printing: the chosen file replaced by what was printed. Raises
    // AppError when it cannot be written (the old file is then as it was).
    void commit();

private:
    QPrinter *m_printer;
    QString m_chosen;
    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<SafeFile::Writer> m_out;
};
