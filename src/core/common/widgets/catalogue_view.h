#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace tarvola {

// The words of one catalogue screen (farmers, products, containers).
struct CatalogueTexts {
    QString title;
    QString newLabel;
    QString emptyText;
    QString retryLabel;
    QStringList columns; // data columns; "Actions" is added after them
    // The search box's hint, and the columns it looks in.
    QString searchHint;
    QList<int> searchColumns{0};
    QString createdNotice;
    QString updatedNotice;
    QString deletedNotice;
    QString confirmPrefix; // "Voulez-vous vraiment supprimer ... "
    // Catalogues whose rows weighings name archive them instead of deleting.
    QString archivedNotice;
    QString reactivatedNotice;
};

// A row's name in its catalogue table: "Cacao (archivé)" once archived.
QString catalogueName(const QString &name, bool archived);

// One table cell: a text, or the active mark (green check / red cross).
class CatalogueTableModel;
class CatalogueSearchModel;

struct CatalogueCell {
    QString text;
    std::optional<bool> activeMark;
};

// The look shared by the catalogues: a title with a "new" button, then a
// body that is empty, a progress indicator, an error with a retry button,
// an empty-list text, or a table whose header stays fixed while the rows
// scroll, under a search box. Each row ends with an edit and a red delete
// action. The table is a model and its view, so that a catalogue of tens of
// thousands of rows shows at once; row numbers in signals are those of the
// list given to showRows(). The view only displays and reports clicks;
// CatalogueScreen decides what they do.
class CatalogueView : public QWidget {
    Q_OBJECT
public:
    explicit CatalogueView(CatalogueTexts texts, QWidget *parent = nullptr);

    const CatalogueTexts &texts() const { return m_texts; }

    void showNothing();
    void showLoading();
    void showError(const QString &message);
    void showRows(const QList<QList<CatalogueCell>> &rows);

    QTableView *table() const { return m_table; }
    QLineEdit *searchEdit() const { return m_search; }
    // The row of the list given to showRows() that is selected (-1: none).
    int currentRow() const;
    // Rows on view (those the search keeps), and the list row of one.
    int shownRowCount() const;
    int sourceRowOf(int shownRow) const;

signals:
    void createRequested();
    void retryRequested();
    void editRequested(int row);
    void deleteRequested(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _showBody();
    // Action buttons on the rows on view, none on the others.
    void _placeRowActions();

    struct RowActions {
        QPersistentModelIndex index;
        QPointer<QWidget> widget;
    };

    CatalogueTexts m_texts;
    QStackedWidget *m_body;
    QWidget *m_nothing;
    QWidget *m_loading;
    QWidget *m_errorPage;
    QLabel *m_errorLabel;
    QLabel *m_emptyLabel;
    QLabel *m_noMatchLabel;
    QLineEdit *m_search;
    CatalogueTableModel *m_model;
    CatalogueSearchModel *m_shown;
    QTableView *m_table;
    QList<RowActions> m_rowActions; // the rows on view that carry buttons
};

} // namespace tarvola
