/*
 * Chains a load to an export of the same file, passing on the load's refusal.
 */
#include "bank/browse/Audition.h"

#include "bank/card/BankExport.h"

namespace Vesk
{

AuditionResult writeAudition (const juce::File& source, const juce::File& target, const ConversionOptions& options,
                              const LoadProgress& progress)
{
    auto budget = DecodedFramesBudget::forConvertedExport (options);
    const auto loaded = loadSample (source, progress, &budget);

    AuditionResult result;

    // After a refusal the target is not touched here and written stays false.
    if (! loaded.wasOk())
        result.refusal = loaded.failure.reason;
    else
        result.written = writeSampleFile (*loaded.sample, target, options);

    return result;
}

} // namespace Vesk
