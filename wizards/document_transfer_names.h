#pragma once

#include "engine/value.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

// The pure pieces of the document transfer: which records it selects, what their folders are
// called, and where its log goes. Paths here are the Windows paths Corvane stores.
namespace veranth::wizards {

// One row of the selection, as the run reads it.
struct TransferRecord {
    engine::Value imageRef;
    engine::Value iPath, iDocumentName, iLetterDate;
    engine::Value deDiaryDate;
    engine::Value clientRef, surname, initials, partnerSurname, partnerInitials;
    engine::Value documanBatchRef, dbPath;
    engine::Value policyRef, policyNumber, managerShortName;
};

// What the selection query is built from: the two Include boxes, the client group (-1 for all
// clients) and the reference range (digits, or empty for no bound).
struct TransferSelection {
    bool includeAttachments = true;
    bool includeDocuments = true;
    std::int32_t group = -1;
    QString minimumRef;
    QString maximumRef;
};

// `BuildTransferQuery`: the statement that selects the records of a run, in client, plan and
// letter-date order. The reference bounds must be digits only (the boxes admit nothing else).
QString BuildTransferQuery(const TransferSelection& selection);

// True for a reference bound the query accepts: empty, or digits 0 to 9 only.
bool IsReferenceBound(const QString& text);

// A document lives in the document store ("qorDMS" or "AltDMS" in Images.Path, exactly); every
// other record is an attachment.
bool IsDocument(const TransferRecord& record);

// `CleanName`: " & " becomes " and ", then each character Windows refuses in a name (and a few
// more) becomes `replacement` ("_" when the replacement is itself one of them), and TABs go.
QString CleanName(const QString& text, const QString& replacement);

// `ClientFolderName`: "Surname Initials & PartnerInitials PartnerSurname [ClientRef]", cleaned,
// or "[No Client]".
QString ClientFolderName(const TransferRecord& record);

// `PlanFolderName`: "ShortName PolicyNumber" (or "[P" + PolicyRef + "]" for a plan without a
// usable number; "[No Manager] " without a manager), cleaned, or "[No Policy]".
QString PlanFolderName(const TransferRecord& record);

// `AddTrailingBackslash`: a non-empty text that does not end with "\" gets one.
QString AddTrailingBackslash(const QString& text);

// A file's folder (up to and including the last "\"), its name and its full path.
struct PathTriple {
    QString folder;
    QString name;
    QString full;
};

// `SplitFullPath`: a full path into folder and name; without a "\" both are empty.
PathTriple SplitFullPath(const QString& full);

// "PostroomTransfer_" + the day as "ddMMMyyyy" (09Dec2026) + ".txt".
QString TransferLogFileName(const QDate& day);

// `UniqueLogName`: "_1" to "_1000" inserted before the file name's extension (or appended); the
// first that does not exist, or empty when all do.
QString UniqueLogName(const QString& wanted, const std::function<bool(const QString&)>& exists);

}  // namespace veranth::wizards
