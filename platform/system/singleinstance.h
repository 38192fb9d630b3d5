#pragma once
#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per program and caption. The first copy listens on a local
// socket named after the program and the caption; a later copy hands over to it
// (the first brings its window back) and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket name for a caption of a program (per user); the program is the
    // application's name unless given.
    static QString serverName(const QString &caption, const QString &program = QString());
    // Asks a running copy of this account to show itself; true when one answered.
    // A program of another account listening under the name is not one.
    static bool handOver(const QString &caption, int timeoutMs = 1000);
    // Starts listening for later copies; false when the name could not be taken.
    bool listen(const QString &caption);

Q_SIGNALS:
    // A later copy asked this one to show its window.
    void showRequested();

private:
    QLocalServer *m_server = nullptr;
};
