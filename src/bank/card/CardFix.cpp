/*
 * Repairs what checkCard finds, in two passes: interrupted exports and card changes are finished
 * first, then the card is checked afresh, since finishing them can change what is on it, and the
 * other findings are tried.
 */
#include "bank/card/CardFix.h"

#include "bank/card/BankStaging.h"
#include "bank/card/CardChange.h"

namespace Vesk
{

bool isInterrupted (const CardFinding& finding)
{
    return finding.isInterruptedExport || finding.isInterruptedCardChange;
}

bool finishInterrupted (const CardFinding& finding)
{
    // Call only when isInterrupted holds: any finding not marked as a card change is taken for an
    // export, whose bank folder must be found.
    return finding.isInterruptedCardChange ? finishInterruptedCardChange (finding.file.getParentDirectory())
                                           : finishInterruptedExport (*BankStaging::bankFolderOf (finding.file));
}

std::optional<bool> fixFinding (const CardFinding& finding)
{
    if (finding.isJunk)
        return finding.file.deleteFile();

    if (finding.misnamedBank != 0)
    {
        CardChangeRequest request;
        request.kind = CardChangeRequest::Kind::fixName;
        request.from = finding.misnamedBank;
        return makeCardChange (finding.file.getParentDirectory(), request).wasOk();
    }

    // Nothing to try, as opposed to false, a fix that failed; fixCard counts both as left.
    return std::nullopt;
}

CardFixResult fixCard (const juce::File& cardOrBankFolder)
{
    CardFixResult fixing;
    const auto count = [&fixing] (bool fixed) { ++(fixed ? fixing.numFixed : fixing.numLeft); };

    for (const auto& finding : checkCard (cardOrBankFolder).findings)
        if (isInterrupted (finding))
            count (finishInterrupted (finding));

    for (const auto& finding : checkCard (cardOrBankFolder).findings)
    {
        // Already counted in the first pass; one still unfinished would count twice.
        if (isInterrupted (finding))
            continue;

        const auto fixed = fixFinding (finding);
        count (fixed && *fixed);
    }

    return fixing;
}

} // namespace Vesk
