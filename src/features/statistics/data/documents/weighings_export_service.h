#pragma once

#include "core/errors/result.h"
#include "core/platform/clock.h"
#include "features/statistics/data/services/weighings_export_values.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tarvola {

// Exports exactly what the weighings list shows (its filter and its
// records, already filtered and sorted) as a PDF document or as a document
// that a word processor opens (HTML in a ".doc" file), or as a CSV file for
// a spreadsheet, writes it into the documents directory as
// "pesees_yyyy-MM-dd_HH-mm-ss.pdf", ".doc" or ".csv" (the
// same name within the same minute replaces the earlier file), and asks the
// desktop to open it.
//
// Files are written through QSaveFile: a failed export leaves no partial
// file and keeps any earlier file of that name whole.
class WeighingsExportService {
public:
    using DirectoryProvider = std::function<QString()>;
    // True when the file was handed to an application that opens it.
    using FileOpener = std::function<bool(const QString &filePath)>;
    // The written file's path or the failure, and whether it was opened.
    using OnDone = std::function<void(const Result<QString> &writtenFile, bool opened)>;

    // `directory` gives the documents directory at each export (created when
    // missing); `opener` opens a written file (the desktop by default).
    explicit WeighingsExportService(std::shared_ptr<Clock> clock, DirectoryProvider directory = {},
                                    FileOpener opener = {});

    // Build and write on the worker pool, so that a long list never freezes
    // the window; then, on `context`'s (the user-interface) thread, open the
    // written file and call `onDone` with its path or the failure. Nothing is
    // delivered if `context` is gone by then.
    void exportToPdf(QObject *context, WeighingsFilter filter, WeighingsSelection weighings, OnDone onDone) const;
    void exportToWord(QObject *context, WeighingsFilter filter, WeighingsSelection weighings, OnDone onDone) const;
    // The rows walked by `rows` on the worker pool, written as they are read
    // (a list read from storage page by page: memory stays flat whatever
    // its size); a read failure is the export's. The returned progress
    // tells how far the work is and lets the caller cancel it: a cancelled
    // export writes no file and ends with exportCancelledFailure().
    std::shared_ptr<WeighingsExportProgress> exportRows(WeighingsExportKind kind, QObject *context,
                                                        WeighingsFilter filter, WeighingsExportRows rows,
                                                        OnDone onDone) const;
    // The list for a spreadsheet: "pesees_<stamp>.csv" (see
    // writeWeighingsCsv), the same filter, writing and naming.
    void exportToCsv(QObject *context, WeighingsFilter filter, WeighingsSelection weighings, OnDone onDone) const;

    // The build and write alone, on the calling thread (any thread). Returns
    // the written file's path, or an InternalFailure whose message says what
    // went wrong, in French.
    Result<QString> write(WeighingsExportKind kind, const WeighingsFilter &filter,
                          const WeighingsSelection &weighings) const;
    Result<QString> write(WeighingsExportKind kind, const WeighingsFilter &filter, WeighingsExportRows &rows) const;

    // What a cancelled export ends with.
    static Failure exportCancelledFailure();

    // The company's name heading the documents, read when a document is
    // built (on the worker pool); "Tarvola" when none is given or stored.
    void setCompanyName(std::function<QString()> companyName) { m_companyName = std::move(companyName); }

private:
    std::shared_ptr<Clock> m_clock;
    DirectoryProvider m_directory;
    FileOpener m_opener;
    std::function<QString()> m_companyName;
};

} // namespace tarvola
