#pragma once

#include "bank/card/CardCheck.h"

#include <optional>

namespace Vesk
{

/** Whether the finding is an export or a card change cut off midway. */
bool isInterrupted (const CardFinding& finding);

/** Finishes the export or card change cut off that the finding is about
    (see finishInterruptedExport, finishInterruptedCardChange); true once it is. */
bool finishInterrupted (const CardFinding& finding);

/** Fixes a finding that is not an interrupted one: a hidden file that
    confuses the module is removed, a bank folder named "Bank N" but for case
    is renamed. None when nothing fixes it, else whether it is fixed. */
std::optional<bool> fixFinding (const CardFinding& finding);

/** What fixing a card did. */
struct CardFixResult
{
    int numFixed = 0;
    int numLeft = 0;
};

/** What tolva check --fix does: the exports and changes cut off are
    finished first, then the card is checked again and what can be fixed
    is. Calling thread. */
CardFixResult fixCard (const juce::File& cardOrBankFolder);

} // namespace Vesk
