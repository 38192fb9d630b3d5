#pragma once
// A help window over a compiled Qt help file (.qch): the contents on the page
// "目录", a search over the pages on the page "搜索", and the pages themselves
// on the right with back, forward and home buttons.
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>

class QHelpEngine;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTemporaryDir;
class QTextBrowser;
class QToolButton;

class HelpViewer : public QWidget
{
    Q_OBJECT
public:
    // A window over a help file; nullptr, with the reason in error, when the
    // file cannot be read as a help file. The window is not shown yet.
    static std::unique_ptr<HelpViewer> create(const QString &helpFile, QString *error = nullptr,
                                              QWidget *parent = nullptr);
    ~HelpViewer() override;

    QString helpFile() const { return m_helpFile; }

    // Shows the first entry of the contents (once the contents are read).
    void showDefaultTopic();
    // Shows a page of the help file; false when the file has no such page.
    bool showPage(const QUrl &url);
    QUrl currentPage() const;
    // The title of the page shown (its <title>).
    QString currentTitle() const;

    // Titles of the entries of the contents, in order, each indented by two
    // blanks per level below the first.
    QStringList contentTitles() const;
    bool contentsReady() const { return m_contentsReady; }

    // Searches the pages for every blank-separated word of the text, without
    // regard to letter case; fills the result list, best match first.
    struct SearchHit
    {
        QUrl url;
        QString title;
        int count = 0; // occurrences of the words in the page
    };
    QList<SearchHit> search(const QString &text);

Q_SIGNALS:
    void contentsLoaded();

private:
    explicit HelpViewer(QWidget *parent);
    bool open(const QString &helpFile, QString *error);
    void buildLayout();
    void contentsCreated();
    void runSearch();
    void openHit(int row);
    QString pageText(const QUrl &url, QString *title) const;

    std::unique_ptr<QTemporaryDir> m_collectionDir;
    std::unique_ptr<QHelpEngine> m_engine;
    QString m_helpFile;
    QString m_namespace;
    bool m_contentsReady = false;
    bool m_defaultPending = false;
    QList<SearchHit> m_hits;

    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_searchText = nullptr;
    QToolButton *m_searchButton = nullptr;
    QListWidget *m_results = nullptr;
    QTextBrowser *m_browser = nullptr;
};
