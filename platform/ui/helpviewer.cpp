/*
 * Shows a Qt compressed help file in a window, with a contents tree and a search tab on the left
 * and a text browser on the right. open checks the file, registers it in a help collection kept in
 * a temporary folder and builds the widgets. It then waits for the engine's contents model; when
 * that model is done, a default topic asked for earlier is shown. HelpBrowser serves pages and
 * their resources from the engine. search counts words in the text of every page, keeps the hits
 * in m_hits in the list's order, and openHit maps a list row back to its page.
 */
#include "ui/helpviewer.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpContentItem>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include "system/regularfile.h"

#include <QHelpEngine>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString HelpScheme = QStringLiteral("qthelp");

// Pages, style sheets and pictures come out of the help file.
class HelpBrowser : public QTextBrowser
{
public:
    HelpBrowser(QHelpEngine *engine, QWidget *parent) : QTextBrowser(parent), m_engine(engine) {}

    QVariant loadResource(int type, const QUrl &name) override
    {
        // Only qthelp URLs are read from the engine; any other scheme gets the default loading.
        if (name.scheme() != HelpScheme)
            return QTextBrowser::loadResource(type, name);
        const QByteArray data = m_engine->fileData(name);
        // HTML and style sheets come back as UTF-8 text, anything else (pictures) as raw bytes.
        if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
            return QString::fromUtf8(data);
        return data;
    }

private:
    QHelpEngine *m_engine;
};

// The entries of the contents below parent, depth first.
void collectContents(QHelpContentModel *model, const QModelIndex &parent, int depth, QStringList &titles,
                     QList<QUrl> &urls)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (QHelpContentItem *item = model->contentItemAt(index)) {
            // Indents two spaces per level, so depth 2 gives four spaces. titles and urls stay
            // aligned index by index.
            titles << QString(depth * 2, QLatin1Char(' ')) + item->title();
            urls << item->url();
        }
        // Children are walked even below a row that has no content item.
        collectContents(model, index, depth + 1, titles, urls);
    }
}

} // namespace

std::unique_ptr<HelpViewer> HelpViewer::create(const QString &helpFile, QString *error, QWidget *parent)
{
    std::unique_ptr<HelpViewer> viewer(new HelpViewer(parent));
    QString reason;
    // A local reason is passed because open writes *error without checking for null.
    if (!viewer->open(helpFile, &reason)) {
        if (error)
            *error = reason;
        return nullptr;
    }
    return viewer;
}

HelpViewer::HelpViewer(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("帮助"));
    // An open help window does not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(980, 680);
}

HelpViewer::~HelpViewer() = default;

bool HelpViewer::open(const QString &helpFile, QString *error)
{
    const QFileInfo info(helpFile);
    // A regular file of the program folder, never a link there (nor a named pipe
    // the engine would wait on).
    switch (RegularFile::kindAt(helpFile)) {
    case RegularFile::Kind::Regular: break;
    case RegularFile::Kind::Link:
        *error = QStringLiteral("file is a symbolic link");
        return false;
    default:
        *error = QStringLiteral("file not found");
        return false;
    }
    if (!info.isReadable()) {
        *error = QStringLiteral("file not readable");
        return false;
    }
    // An empty namespace means the file is not a readable compressed help file.
    const QString ns = QHelpEngineCore::namespaceName(info.absoluteFilePath());
    if (ns.isEmpty()) {
        *error = QStringLiteral("not a help file");
        return false;
    }
    // The engine keeps its collection and search data in a folder of its own,
    // so nothing is written beside the help file.
    m_collectionDir = std::make_unique<QTemporaryDir>();
    if (!m_collectionDir->isValid()) {
        *error = m_collectionDir->errorString();
        return false;
    }
    m_engine = std::make_unique<QHelpEngine>(m_collectionDir->filePath(QStringLiteral("help.qhc")));
    // Lets the engine create and write the collection file.
    m_engine->setReadOnly(false);
    // The first setupData creates the collection. The second one, after registering, loads the
    // registered file and starts building the contents.
    if (!m_engine->setupData()) {
        *error = m_engine->error();
        return false;
    }
    if (!m_engine->registerDocumentation(info.absoluteFilePath())) {
        *error = m_engine->error();
        return false;
    }
    m_helpFile = helpFile;
    m_namespace = ns;
    buildLayout();
    // Connected before the second setupData so that the signal cannot be missed. The check that
    // follows covers contents already built by then; contentsCreated runs only once.
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, this, &HelpViewer::contentsCreated);
    // Reading the contents runs in the background and reports when done.
    m_engine->setupData();
    if (!m_engine->contentModel()->isCreatingContents() && m_engine->contentModel()->rowCount() > 0)
        contentsCreated();
    return true;
}

void HelpViewer::buildLayout()
{
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));

    m_tabs = new QTabWidget(splitter);
    m_tabs->setObjectName(QStringLiteral("tabNavigation"));

    QHelpContentWidget *tree = m_engine->contentWidget();
    tree->setObjectName(QStringLiteral("treeContents"));
    tree->setHeaderHidden(true);
    m_tabs->addTab(tree, QStringLiteral("目录"));
    // A single click opens an entry, as Enter and a double click do.
    connect(tree, &QHelpContentWidget::linkActivated, this, [this](const QUrl &url) { showPage(url); });
    connect(tree, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        if (QHelpContentItem *item = m_engine->contentModel()->contentItemAt(index))
            showPage(item->url());
    });

    auto *searchPage = new QWidget(m_tabs);
    searchPage->setObjectName(QStringLiteral("pageSearch"));
    auto *searchLayout = new QVBoxLayout(searchPage);
    auto *searchLabel = new QLabel(QStringLiteral("查找的文字："), searchPage);
    auto *searchRow = new QHBoxLayout;
    m_searchText = new QLineEdit(searchPage);
    m_searchText->setObjectName(QStringLiteral("edtSearch"));
    searchLabel->setBuddy(m_searchText);
    m_searchButton = new QToolButton(searchPage);
    m_searchButton->setObjectName(QStringLiteral("btnSearch"));
    m_searchButton->setText(QStringLiteral("查找"));
    searchRow->addWidget(m_searchText, 1);
    searchRow->addWidget(m_searchButton);
    m_results = new QListWidget(searchPage);
    m_results->setObjectName(QStringLiteral("lstResults"));
    searchLayout->addWidget(searchLabel);
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(m_results, 1);
    m_tabs->addTab(searchPage, QStringLiteral("搜索"));
    connect(m_tabs, &QTabWidget::currentChanged, this, [this, searchPage](int index) {
        if (m_tabs->widget(index) == searchPage)
            m_searchText->setFocus();
    });
    connect(m_searchText, &QLineEdit::returnPressed, this, &HelpViewer::runSearch);
    connect(m_searchButton, &QToolButton::clicked, this, &HelpViewer::runSearch);
    connect(m_results, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { openHit(m_results->row(item)); });
    connect(m_results, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { openHit(m_results->row(item)); });

    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    auto button = [right, buttons](const QString &name, const QString &text) {
        auto *b = new QToolButton(right);
        b->setObjectName(name);
        b->setText(text);
        b->setAutoRaise(true);
        buttons->addWidget(b);
        return b;
    };
    QToolButton *back = button(QStringLiteral("btnBack"), QStringLiteral("后退"));
    QToolButton *forward = button(QStringLiteral("btnForward"), QStringLiteral("前进"));
    QToolButton *home = button(QStringLiteral("btnHome"), QStringLiteral("主页"));
    buttons->addStretch(1);
    m_browser = new HelpBrowser(m_engine.get(), right);
    m_browser->setObjectName(QStringLiteral("browser"));
    rightLayout->addLayout(buttons);
    rightLayout->addWidget(m_browser, 1);
    // Disabled until the browser reports a history to move through.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, this, &HelpViewer::showDefaultTopic);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    // The contents follow the page shown.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this, tree](const QUrl &url) {
        // Pages absent from the contents give an invalid index, and the selection stays where it
        // was.
        const QModelIndex index = tree->indexOf(url);
        if (index.isValid())
            tree->setCurrentIndex(index);
    });

    splitter->addWidget(m_tabs);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Opening sizes of the navigation pane and the page pane.
    splitter->setSizes({280, 700});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);
}

void HelpViewer::contentsCreated()
{
    // The contents are handled only once, whether reported by the signal or by open.
    if (m_contentsReady)
        return;
    m_contentsReady = true;
    QHelpContentModel *model = m_engine->contentModel();
    // The first top-level entry's title becomes the window title.
    if (QHelpContentItem *root = model->contentItemAt(model->index(0, 0)))
        setWindowTitle(root->title());
    m_engine->contentWidget()->expandToDepth(0);
    if (m_defaultPending) {
        m_defaultPending = false;
        showDefaultTopic();
    }
    Q_EMIT contentsLoaded();
}

void HelpViewer::showDefaultTopic()
{
    // Asked before the contents exist: the topic is shown later by contentsCreated.
    if (!m_contentsReady) {
        m_defaultPending = true;
        return;
    }
    QHelpContentModel *model = m_engine->contentModel();
    if (QHelpContentItem *root = model->contentItemAt(model->index(0, 0)))
        showPage(root->url());
}

bool HelpViewer::showPage(const QUrl &url)
{
    // Other schemes and missing or empty files are refused, and the browser keeps its page.
    if (url.scheme() != HelpScheme || m_engine->fileData(url).isEmpty())
        return false;
    m_browser->setSource(url);
    return true;
}

QUrl HelpViewer::currentPage() const { return m_browser->source(); }

QString HelpViewer::currentTitle() const { return m_browser->documentTitle(); }

QStringList HelpViewer::contentTitles() const
{
    QStringList titles;
    QList<QUrl> urls;
    collectContents(m_engine->contentModel(), QModelIndex(), 0, titles, urls);
    return titles;
}

QString HelpViewer::pageText(const QUrl &url, QString *title) const
{
    QTextDocument doc;
    // Parsing the HTML gives both the plain text and the title element.
    doc.setHtml(QString::fromUtf8(m_engine->fileData(url)));
    if (title)
        *title = doc.metaInformation(QTextDocument::DocumentTitle);
    return doc.toPlainText();
}

QList<HelpViewer::SearchHit> HelpViewer::search(const QString &text)
{
    m_hits.clear();
    m_results->clear();
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return m_hits;

    // Pages in the order of the contents first, then any others of the file.
    QStringList titles;
    QList<QUrl> pages;
    collectContents(m_engine->contentModel(), QModelIndex(), 0, titles, pages);
    // Appends the file's HTML pages that are not in the contents, after the ones that are.
    const QList<QUrl> files = m_engine->files(m_namespace, QString(), QStringLiteral("html"));
    for (const QUrl &file : files)
        if (!pages.contains(file))
            pages << file;
    QList<QUrl> seen;
    for (const QUrl &page : std::as_const(pages)) {
        // Fragments are dropped, so anchors into one page count as that page once.
        const QUrl plain = page.adjusted(QUrl::RemoveFragment);
        if (seen.contains(plain))
            continue;
        seen << plain;
        SearchHit hit;
        const QString pageContent = pageText(plain, &hit.title);
        const QString haystack = hit.title + QLatin1Char('\n') + pageContent;
        bool all = true;
        for (const QString &word : words) {
            // Every word must occur, case-insensitively, in the title or the text, and the hit
            // counts all occurrences. Example: "grid print" with 3 and 2 matches counts 5, and a
            // page without "print" is dropped.
            const int n = haystack.count(word, Qt::CaseInsensitive);
            if (n == 0) {
                all = false;
                break;
            }
            hit.count += n;
        }
        if (!all)
            continue;
        hit.url = plain;
        if (hit.title.isEmpty())
            hit.title = plain.fileName();
        m_hits << hit;
    }
    // The sort is stable, so hits with equal counts keep the contents order.
    std::stable_sort(m_hits.begin(), m_hits.end(),
                     [](const SearchHit &a, const SearchHit &b) { return a.count > b.count; });
    for (const SearchHit &hit : std::as_const(m_hits))
        m_results->addItem(QStringLiteral("%1（%2 处）").arg(hit.title).arg(hit.count));
    if (m_hits.isEmpty())
        m_results->addItem(QStringLiteral("没有找到“%1”。").arg(text.simplified()));
    return m_hits;
}

void HelpViewer::runSearch()
{
    search(m_searchText->text());
    if (!m_hits.isEmpty())
        m_results->setCurrentRow(0);
}

void HelpViewer::openHit(int row)
{
    if (row < 0 || row >= m_hits.size())
        return;
    if (!showPage(m_hits.at(row).url))
        return;
    // Mark the first place of the first word found on the page.
    const QStringList words = m_searchText->text().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The search starts from the top. The words are tried in order, and the first one found is
    // selected.
    m_browser->moveCursor(QTextCursor::Start);
    for (const QString &word : words)
        if (m_browser->find(word))
            break;
}
