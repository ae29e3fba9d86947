#pragma once
// Where the examinee may save the detailed report: only in a folder of their own for documents, never
// in the lab's directories (the program directory, the journal directory, the run records), and never
// over a file that is not a report saved there before. The save dialog is a way into the workstation's
// files, and a journal replaced by a report loses every run it held.

#include <QDate>
#include <QString>
#include <string_view>
#include <vector>

namespace kavro {

/// The folders a save is judged against.
struct ReportSavePlaces {
    QString Documents;               ///< the examinee's folder for documents: saves go there and below
    std::vector<QString> LabFolders; ///< never written into, nor below
};

enum class ReportSaveRefusal {
    None,             ///< the report may be written there
    OutsideDocuments, ///< not in the examinee's documents folder
    InLabFolder,      ///< in one of the lab's directories
    NotAFile,         ///< a directory, a link or another special file
    NotAReport,       ///< a file of something else would be replaced
};

/// The examinee's documents folder (the desktop's documents directory, else the home directory), made
/// when missing; empty when there is none.
QString DocumentsFolder();

/// Whether the report may be saved as `path`, links and ".." resolved first.
ReportSaveRefusal CheckReportSaveTarget(const QString& path, const ReportSavePlaces& places);

/// True when the bytes begin as every report this program saves does.
bool LooksLikeSavedReport(std::string_view start);

/// A path of its own in the documents folder for a report saved without a dialog: "Report NAME DATE.rtf",
/// with a counter when that is taken.
QString FixedReportPath(const QString& documents, std::string_view examineeName, const QDate& date);

} // namespace kavro
