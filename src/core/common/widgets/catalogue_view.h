#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace tarvola {

// The words of one catalogue screen (farmers, products, containers).
struct CatalogueTexts {
    QString title;
    QString newLabel;
    QString emptyText;
    QString retryLabel;
    QStringList columns; // data columns; "Actions" is added after them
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
struct CatalogueCell {
    QString text;
    std::optional<bool> activeMark;
};

// The look shared by the catalogues: a title with a "new" button, then a
// body that is empty, a progress indicator, an error with a retry button,
// an empty-list text, or a table whose header stays fixed while the rows
// scroll. Each row ends with an edit and a red delete action. The view only
// displays and reports clicks; CatalogueScreen decides what they do.
class CatalogueView : public QWidget {
    Q_OBJECT
public:
    explicit CatalogueView(CatalogueTexts texts, QWidget *parent = nullptr);

    const CatalogueTexts &texts() const { return m_texts; }

    void showNothing();
    void showLoading();
    void showError(const QString &message);
    void showRows(const QList<QList<CatalogueCell>> &rows);

    QTableWidget *table() const { return m_table; }

signals:
    void createRequested();
    void retryRequested();
    void editRequested(int row);
    void deleteRequested(int row);

private:
    CatalogueTexts m_texts;
    QStackedWidget *m_body;
    QWidget *m_nothing;
    QWidget *m_loading;
    QWidget *m_errorPage;
    QLabel *m_errorLabel;
    QLabel *m_emptyLabel;
    QTableWidget *m_table;
};

} // namespace tarvola
