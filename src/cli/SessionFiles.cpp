/*
 * Opens session files and turns them into a report or a loaded bank, and writes sessions back.
 * Opening reads the session, then looks for its sources, and the resulting OpenedSession carries
 * both the session and what the search found. The report and the bank loading work from that
 * object, so they rely on the search having run first. Failures are told on the console here, and
 * callers learn of them through an empty optional, a false or an exit status.
 */
#include "SessionFiles.h"

#include "FolderListing.h"

#include "bank/card/BankExport.h"
#include "bank/card/BankNumber.h"
#include "bank/decode/ParallelLoad.h"
#include "bank/session/JsonText.h"

namespace Vesk::Cli
{

namespace
{
    juce::String quoted (const juce::String& text)
    {
        return "'" + text + "'";
    }

    juce::String describeLocation (SourceLocation location)
    {
        switch (location)
        {
            case SourceLocation::notLooked:     return {};
            case SourceLocation::atPath:        return "path";
            case SourceLocation::atAbsolute:    return "absolute";
            case SourceLocation::elsewhere:     return "elsewhere";
            case SourceLocation::missing:       return "missing";
        }

        return {};
    }

    /** Whether the file found holds what was saved, as far as the session recorded it. */
    juce::String describeContent (const SessionSlot& slot)
    {
        // The file test comes first, so that a missing source is not fingerprinted. Past it
        // slot.source is read unchecked: callers ask only about slots that have a source.
        if (slot.file == juce::File())
            return "not found";

        if (slot.source->fingerprint.isEmpty())
            return "not recorded";

        return fingerprintOf (slot.file) == slot.source->fingerprint ? "as saved" : "changed since saved";
    }

    // One cut or reversed slot is enough, because the answer feeds a single budget that covers the
    // whole bank.
    bool anySlotCutOrReversed (const Session& session)
    {
        return std::any_of (session.slots.begin(), session.slots.end(),
                            [] (const SessionSlot& slot) { return slot.edits.cutsOrReverses(); });
    }

    // Without an end frame the range runs to the end, so a start of 100 reads "frames 100 to the
    // end". Reversal and normalising on the whole source are added only when set.
    juce::String describeEdits (const SampleEdits& edits)
    {
        if (edits.isIdentity())
            return "none";

        return "frames " + juce::String (edits.startFrame) + " to "
               + (edits.endFrame ? juce::String (*edits.endFrame) : juce::String ("the end"))
               + ", fade in " + jsonNumber (edits.fadeInMs) + " ms, fade out " + jsonNumber (edits.fadeOutMs)
               + " ms, gain " + jsonNumber (edits.gainDb) + " dB" + (edits.reverse ? ", reversed" : "")
               + (edits.normaliseOn == SampleEdits::NormaliseOn::wholeSource ? ", normalised on the whole source" : "");
    }

    // The name is padded to 15 characters so that the colons line up: "Bank" gets 11 spaces before
    // its colon.
    juce::String field (const juce::String& name, const juce::String& value)
    {
        return name.paddedRight (' ', 15) + ": " + value;
    }

    juce::String describeConversion (const ConversionOptions& options)
    {
        return "resampler " + nameOf (options.resampler) + ", mono " + nameOf (options.mono) + ", dither " + nameOf (options.dither);
    }

    juce::StringArray describeAsText (const OpenedSession& opened)
    {
        const auto& session = opened.session;
        juce::StringArray lines { field ("Session", quoted (opened.shownAs)),
                                  field ("Bank", quoted (session.numberText) + " " + quoted (session.name)),
                                  field ("Conversion", describeConversion (session.conversion)) };

        // Channels count from 1 here, as session.channel takes them, while session.slots is
        // indexed from 0.
        for (int c = 1; c <= ModuleFormat::numChannels; ++c)
        {
            const auto& slot = session.channel (c);
            lines.add ("");
            lines.add (field ("Channel", juce::String (c)));
            lines.add (field ("Name", quoted (slot.name) + " (" + nameOf (slot.nameFrom) + ")"));

            // A slot without a source has no file to describe, so its text ends here, edits
            // included; the JSON form still writes the edits of such a slot.
            if (! slot.source)
            {
                lines.add (field ("Source", "none"));
                continue;
            }

            lines.add (field ("Source", quoted (slot.source->path.isNotEmpty() ? slot.source->path : slot.source->absolute)));

            switch (slot.location)
            {
                case SourceLocation::missing:
                    lines.add (field ("Found", "missing"));
                    break;

                case SourceLocation::elsewhere:
                    lines.add (field ("Found", "moved to " + quoted (slot.file.getFullPathName())));
                    break;

                case SourceLocation::atPath:
                case SourceLocation::atAbsolute:
                case SourceLocation::notLooked:
                    lines.add (field ("Found", juce::String (slot.location == SourceLocation::atPath ? "at its path, "
                                                                                                    : "at its absolute path, ")
                                               + quoted (slot.file.getFullPathName())));
                    break;
            }

            lines.add (field ("Content", describeContent (slot)));
            lines.add (field ("Edits", describeEdits (slot.edits)));
        }

        return lines;
    }

    /** A number the module reads as a JSON number; any other text names no bank, and is null. */
    juce::var numberAsJson (const juce::String& numberText)
    {
        const auto number = parseBankNumber (numberText);
        return number ? juce::var (*number) : juce::var();
    }

    juce::var describeAsJson (const OpenedSession& opened)
    {
        const auto& session = opened.session;
        juce::Array<juce::var> slots;

        for (int c = 1; c <= ModuleFormat::numChannels; ++c)
        {
            const auto& slot = session.channel (c);
            auto entry = jsonObject ({ { "channel", c }, { "name", slot.name }, { "name_from", nameOf (slot.nameFrom) } });
            // object is borrowed from entry, which owns it by reference count; properties set
            // through the pointer therefore show up in the entry added to slots.
            auto* object = entry.getDynamicObject();

            if (slot.source)
            {
                object->setProperty ("source", slot.source->path.isNotEmpty() ? slot.source->path : slot.source->absolute);
                object->setProperty ("found", describeLocation (slot.location));
                // A source that was not found keeps its members, with file as null and content as
                // "not found", so a reader of the JSON can tell it from a slot with no source,
                // where source itself is null.
                object->setProperty ("file", slot.file == juce::File() ? juce::var() : juce::var (slot.file.getFullPathName()));
                object->setProperty ("content", describeContent (slot));
            }
            else
            {
                object->setProperty ("source", juce::var());
            }

            object->setProperty ("edits", editsAsJson (slot.edits));
            slots.add (entry);
        }

        return jsonObject ({ { "session", opened.shownAs },
                             { "changed", opened.located.changed },
                             { "bank", jsonObject ({ { "number", numberAsJson (session.numberText) }, { "name", session.name } }) },
                             { "conversion", conversionAsJson (session.conversion) },
                             { "slots", slots } });
    }
}

std::optional<OpenedSession> openSessionFile (const juce::String& path, Console& console)
{
    const auto file = absoluteFile (path);
    auto read = readSession (file);

    if (! read.wasOk())
    {
        console.message ("Open fail. " + path + ": " + read.failure);
        return std::nullopt;
    }

    OpenedSession opened { file, path, std::move (*read.session), {} };
    opened.located = locateSources (opened.session, file);
    return opened;
}

std::optional<Bank> loadSessionBank (const OpenedSession& opened, Console& console, ExitStatus& statusIfNone)
{
    // Missing sources end the work before anything is decoded. Channels 2 and 5 missing give two
    // messages and one status.
    if (! opened.located.missingChannels.isEmpty())
    {
        for (const auto channel : opened.located.missingChannels)
            console.message ("Export fail. Missing sample " + juce::String (channel));

        statusIfNone = failure;
        return std::nullopt;
    }

    juce::Array<juce::File> files;

    // Empty slots are left out, so positions in files differ from slot indices. With files in
    // slots 0 and 2 only, files holds two entries, and the loop below hands the second result to
    // samples[2].
    for (const auto& slot : opened.session.slots)
        if (slot.file != juce::File())
            files.add (slot.file);

    auto budget = DecodedFramesBudget::forExportWith (opened.session.conversion, anySlotCutOrReversed (opened.session));
    const auto loaded = loadSamples (files, [&console] (int done, int total)
    {
        console.progress ("read " + juce::String (done) + " of " + juce::String (total) + " files");
    }, &budget);

    std::array<std::shared_ptr<const LoadedSample>, ModuleFormat::numChannels> samples;
    auto next = loaded.begin();
    auto refused = false;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        // This must be the same test that filled files: next moves on only for a slot with a file,
        // and a mismatch would pair samples with the wrong slots or run past the end of loaded.
        if (opened.session.slots[i].file == juce::File())
            continue;

        const auto& result = *next++;

        // A refusal does not end the loop, so that each refused file gets its message before the
        // bank is given up.
        if (! result.wasOk())
        {
            console.message ("Load fail. " + result.failure.file.getFullPathName() + ": " + result.failure.describeReason());
            refused = true;
        }

        samples[i] = result.sample;
    }

    if (refused)
    {
        statusIfNone = usageError;
        return std::nullopt;
    }

    // Slots without a file reach this point with a null sample.
    return bankOf (opened.session, samples);
}

bool saveSession (const Session& session, const juce::String& path, Console& console)
{
    const auto written = writeSession (session, absoluteFile (path));

    if (written.failed())
        console.message ("Session not saved: " + path + ": " + written.getErrorMessage());

    return written.wasOk();
}

ExitStatus showSession (const juce::String& path, bool asJson, Console& console)
{
    const auto opened = openSessionFile (path, console);

    if (! opened)
        return usageError;

    // The report is printed even when sources are missing; the exit status then says failure,
    // while a session that could not be opened gives usageError and no report.
    console.print (asJson ? jsonText (describeAsJson (*opened)) : describeAsText (*opened).joinIntoString ("\n"));
    return opened->located.missingChannels.isEmpty() ? success : failure;
}

} // namespace Vesk::Cli
