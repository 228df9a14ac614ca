/*
 * Runs the document transfer from a chain of prompts instead of the window. It first needs an open
 * database. It then either runs the test harness and stops, or collects the destination, include
 * choices, client group, sub-folder and link choices and the reference range into a
 * TransferOptions for RunDocumentTransfer. Every question goes through the session's prompter. A
 * cancelled folder browse or group choice ends as DeclinedRun rather than a failure. A question
 * that depends on an earlier Yes is skipped when that answer is No, so its option stays false.
 */
#include "wizards/document_transfer_prompts.h"

#include "db/session.h"
#include "engine/errors.h"
#include "wizards/document_transfer.h"
#include "wizards/document_transfer_groups.h"
#include "wizards/document_transfer_harness.h"

namespace veranth::wizards {
namespace {

using repairs::UtilityResult;

// Only an explicit Yes counts; any other result, including a dismissed prompt, reads as No.
bool Ask(db::Session& session, const QString& question) {
    return session.Prompter().Ask(question, QString::fromLatin1(kDocumentTransferTitle)) == platform::MessageResult::Yes;
}

// A cancelled input gives an empty text, the same as a reference box left blank in the window.
QString AskText(db::Session& session, const QString& prompt) {
    return session.Prompter().Input({prompt, QString::fromLatin1(kDocumentTransferTitle), QString()}).value_or(QString());
}

}  // namespace

UtilityResult DocumentTransferFromPrompts(db::Session& session, const platform::PathMap& map, TransferFiles& files) {
    // Checked before any prompt, because the harness, the DocumanBatch check and LoadClientGroups
    // all read the database.
    if (!session.database) return UtilityResult::Failure(91, QStringLiteral("No database is open."));
    // A Yes here runs the harness, reports its counts and returns without asking anything else. A
    // cancelled harness still reports its counts but returns a failure.
    if (Ask(session, QStringLiteral("Harness mode?"))) {
        const HarnessResult h = MakeDocsForTest(session, map, files);
        session.Prompter().Inform(QStringLiteral("%1 test file(s) created, %2 already there.").arg(h.created).arg(h.present),
                                  QString::fromLatin1(kDocumentTransferTitle));
        if (h.cancelled) return UtilityResult::Failure(engine::err::kCancelled, QStringLiteral("The harness was cancelled after a failure."));
        return UtilityResult::Ok();
    }
    // Without a document store the window offers no destination, so nothing can run.
    if (!DocumanBatchAvailable(session))
        return UtilityResult::Failure(engine::err::kInputTableNotFound,
                                      QStringLiteral("The database has no DocumanBatch table, so no destination can be chosen."));
    const auto destination = session.Prompter().BrowseFolder(QStringLiteral("Select the destination of your documents:"), QString());
    // An empty folder is treated the same as a cancelled browse.
    if (!destination || destination->isEmpty()) return UtilityResult::DeclinedRun();

    TransferOptions o;
    o.destination = *destination;
    o.includeAttachments = Ask(session, QStringLiteral("Include Attachments?"));
    o.includeDocuments = Ask(session, QStringLiteral("Include Documents?"));
    // Same message and rule as the window's CheckRunAllowed: at least one of the two kinds must be
    // included.
    if (!o.includeAttachments && !o.includeDocuments) {
        const QString text = QStringLiteral("You must select either Images or PostRoom for transfer.");
        session.Prompter().Inform(text, QStringLiteral("Error"));
        return UtilityResult::Failure(engine::err::kInvalidArgument, text);
    }

    platform::ChoiceRequest request{QStringLiteral("Client Group"), QStringLiteral("Client Group:"), {}};
    const std::vector<ClientGroupNode> groups = LoadClientGroups(*session.database);
    // Each choice is keyed by the group number as text, and its label is indented two spaces per
    // depth level so the tree's shape shows in a flat list; a node at depth 2 gets four leading
    // spaces.
    for (const ClientGroupNode& node : groups)
        request.choices.append({QString::number(node.Group()), QString(2 * node.depth, QLatin1Char(' ')) + node.text});
    const auto chosen = session.Prompter().Choose(request);
    if (!chosen) return UtilityResult::DeclinedRun();
    // The chosen key is matched back to its node to fetch the caption. The loop does not stop
    // early, so if two nodes share a number the last one wins; if none matches, group and caption
    // keep TransferOptions' starting values.
    for (const ClientGroupNode& node : groups)
        if (QString::number(node.Group()) == *chosen) {
            o.group = node.Group();
            o.groupCaption = node.Caption();
        }

    o.clientSubfolder = Ask(session, QStringLiteral("Create sub-folder per client?"));
    // Short-circuit: without a client sub-folder the plan question is never asked and the option
    // stays false.
    o.planSubfolder = o.clientSubfolder && Ask(session, QStringLiteral("Create sub-folder per plan?"));
    o.maintainLinks = Ask(session, QStringLiteral("Maintain Corvane links?"));
    // Remove originals is only asked when links are maintained, matching the window's dependent
    // box.
    o.removeOriginals = o.maintainLinks && Ask(session, QStringLiteral("Remove originals?"));
    o.minimumRef = AskText(session, QStringLiteral("Minimum Reference"));
    o.maximumRef = AskText(session, QStringLiteral("Maximum Reference"));

    const TransferResult r = RunDocumentTransfer(session, o, map, files);
    // A run that never started, or one that was terminated, becomes a failure carrying the run's
    // own number and description.
    if (!r.started || r.terminated) return UtilityResult::Failure(r.number, r.description);
    return UtilityResult::Ok();
}

}  // namespace veranth::wizards
