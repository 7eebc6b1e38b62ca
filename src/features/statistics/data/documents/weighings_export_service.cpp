/*
 * Turns a weighings list into a PDF, Word or CSV file in the documents directory and hands the
 * written file to an opener. The three export entry points wrap their selection into
 * WeighingsExportRows and go through exportRows, which runs write() as deferred work and delivers
 * its Result, with whether the file opened, to onDone. write() picks a file name that no existing
 * file has and streams the document through a QSaveFile. It commits the file only when the writer,
 * the rows' walk and the device have all succeeded, so a failure or a cancel leaves no file
 * behind.
 */
#include "features/statistics/data/documents/weighings_export_service.h"

#include "core/database/owner_only_file.h"

#include "core/platform/documents/desktop_opener.h"
#include "core/platform/documents_directory.h"
#include "core/platform/system_error_text.h"
#include "core/utils/async.h"
#include "features/statistics/data/documents/weighings_export_pdf.h"
#include "features/statistics/data/services/weighings_export_csv.h"
#include "features/statistics/data/services/weighings_export_word.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

namespace tarvola {

// An empty directory provider or opener falls back to the platform's documents directory and its
// default-application opener, so the caller may leave either empty.
WeighingsExportService::WeighingsExportService(std::shared_ptr<Clock> clock, DirectoryProvider directory,
                                               FileOpener opener)
    : m_clock(std::move(clock)),
      m_directory(directory ? std::move(directory) : DirectoryProvider(&platform::documentsDirectory)),
      m_opener(opener ? std::move(opener) : FileOpener(&platform::openWithDefaultApplication))
{
}

void WeighingsExportService::exportToPdf(QObject *context, WeighingsFilter filter, WeighingsSelection weighings,
                                         OnDone onDone) const
{
    // The progress handle that exportRows returns is dropped here, so callers of these three entry
    // points can neither follow nor cancel the export.
    exportRows(WeighingsExportKind::Pdf, context, std::move(filter), WeighingsExportRows(std::move(weighings)),
               std::move(onDone));
}

void WeighingsExportService::exportToWord(QObject *context, WeighingsFilter filter, WeighingsSelection weighings,
                                          OnDone onDone) const
{
    exportRows(WeighingsExportKind::Word, context, std::move(filter), WeighingsExportRows(std::move(weighings)),
               std::move(onDone));
}

void WeighingsExportService::exportToCsv(QObject *context, WeighingsFilter filter, WeighingsSelection weighings,
                                         OnDone onDone) const
{
    exportRows(WeighingsExportKind::Csv, context, std::move(filter), WeighingsExportRows(std::move(weighings)),
               std::move(onDone));
}

std::shared_ptr<WeighingsExportProgress> WeighingsExportService::exportRows(WeighingsExportKind kind, QObject *context,
                                                                            WeighingsFilter filter,
                                                                            WeighingsExportRows rows,
                                                                            OnDone onDone) const
{
    // Shared between the caller and the rows, so the caller can keep reading the percentage and
    // may cancel while the work runs.
    auto progress = std::make_shared<WeighingsExportProgress>();
    rows.setProgress(progress);
    // The work holds its own copy of the service's parts, so it may outlive
    // the service (and the tab that owns it).
    WeighingsExportService self = *this;
    runThenDeliver(
        context,
        [self, kind, filter = std::move(filter), rows = std::move(rows)]() mutable -> Result<QString> {
            // The copy also carries m_companyName, so a setCompanyName call made after this point
            // does not reach this export.
            return self.write(kind, filter, rows);
        },
        [opener = m_opener, onDone = std::move(onDone)](const Result<QString> &written) {
            // The opener runs only after a successful write; a failure reaches onDone with opened
            // set to false.
            const bool opened = written && opener(*written);
            onDone(written, opened);
        });
    return progress;
}

Failure WeighingsExportService::exportCancelledFailure()
{
    return InternalFailure(QStringLiteral("export annulé : aucun fichier n'a été écrit"));
}

Result<QString> WeighingsExportService::write(WeighingsExportKind kind, const WeighingsFilter &filter,
                                              const WeighingsSelection &weighings) const
{
    WeighingsExportRows rows(weighings);
    return write(kind, filter, rows);
}

Result<QString> WeighingsExportService::write(WeighingsExportKind kind, const WeighingsFilter &filter,
                                              WeighingsExportRows &rows) const
{
    // Read once, so the same instant names the file and dates the document, and the two always
    // agree.
    const QDateTime now = m_clock->now();
    const QString directory = m_directory();
    if (directory.isEmpty()) {
        return failureOf<QString>(InternalFailure(QStringLiteral("dossier des documents introuvable")));
    }
    if (!QDir().mkpath(directory)) {
        return failureOf<QString>(InternalFailure(
            QStringLiteral("impossible de créer le dossier %1").arg(QDir::toNativeSeparators(directory))));
    }
    // Two exports in the same second get "-2", "-3": none replaces another.
    const QString name = exportFileName(kind, now);
    QString path = QDir(directory).filePath(name);
    // Example: if "pesees_<stamp>.pdf" exists, the loop tries "pesees_<stamp>-2.pdf", then "-3",
    // until it finds a free name. The suffix goes before the last dot, which every exportFileName
    // result has.
    for (int copy = 2; QFileInfo::exists(path); ++copy) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        path = QDir(directory).filePath(name.left(dot) + QStringLiteral("-%1").arg(copy) + name.mid(dot));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return failureOf<QString>(
            InternalFailure(QStringLiteral("impossible d'écrire %1 : %2")
                                .arg(QDir::toNativeSeparators(path), systemErrorText(file.errorString(), path))));
    }
    // The list carries names, weights and amounts: owner-only, as the database.
    db::restrictOpenFileToOwner(file.handle());
    // When no company function is set, the name is empty; the writers receive it as it is.
    const QString company = m_companyName ? m_companyName() : QString();
    std::optional<QString> error;
    switch (kind) {
    case WeighingsExportKind::Pdf:
        error = writeWeighingsPdf(file, filter, rows, now, company);
        break;
    case WeighingsExportKind::Word:
        error = writeWeighingsWordDocument(file, filter, rows, now, company);
        break;
    case WeighingsExportKind::Csv:
        error = writeWeighingsCsv(file, rows);
        break;
    }
    const auto writeFailure = [&path](const QString &reason) {
        return failureOf<QString>(
            InternalFailure(QStringLiteral("impossible d'écrire %1 : %2").arg(QDir::toNativeSeparators(path), reason)));
    };
    // Checked before the device error, because a writer also returns an error text when the walk
    // stopped; the read failure, when there is one, is reported in place of a plain cancel.
    if (error && (rows.isCancelled() || rows.failure())) {
        // Stopped by the user or by the read: the temporary file goes, no
        // earlier file is touched.
        file.cancelWriting();
        return failureOf<QString>(rows.failure() ? *rows.failure() : exportCancelledFailure());
    }
    if (error) {
        // A refused write (disk full, file too large) says so; anything else
        // is the document's own failure.
        const bool writeRefused = file.error() != QFileDevice::NoError;
        const QString reason = writeRefused ? systemErrorText(file.errorString(), path) : *error;
        file.cancelWriting();
        return writeRefused ? writeFailure(reason) : failureOf<QString>(InternalFailure(reason));
    }
    // Only commit replaces the target path; until then the content lives in QSaveFile's temporary
    // file, so a failed commit still leaves no partial file.
    if (!file.commit()) {
        return writeFailure(systemErrorText(file.errorString(), path));
    }
    return path;
}

} // namespace tarvola
