/*
 * Shows three export results on a fresh editor model each and checks that the status line takes
 * the text describeExportResult gives and the warning tone, even for success with its empty text.
 */
#include "gui/model/EditorModel.h"

#include <gtest/gtest.h>

using Vesk::EditorModel;
using Vesk::ExportResult;
using Vesk::StatusLine;

TEST (EditorStatus, AnExportsOutcomeReadsAsTheCommandLineSaysIt)
{
    struct Case
    {
        const char* what;
        ExportResult result;
        juce::String text;
        StatusLine::Tone tone;
    };

    ExportResult full;
    full.status = ExportResult::Status::cardFull;
    // 12345678 bytes are about 12.3 MB of a million bytes each. The expected text says 13, so the
    // shortfall is rounded up: freeing 12 MB would still not be enough.
    full.bytesShort = 12345678;

    ExportResult unwritable;
    unwritable.status = ExportResult::Status::couldNotWrite;

    const Case cases[] = {
        { "success",               {},         "",                                          StatusLine::Tone::warning },
        { "a card that is full",   full,       "Export fail. Card full: 13 MB more needed", StatusLine::Tone::warning },
        { "a file not written",    unwritable, "Export fail. Could not write",              StatusLine::Tone::warning },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorModel model;
        model.showExportResult (c.result);

        EXPECT_EQ (model.status().text, c.text);
        EXPECT_EQ (model.status().text, Vesk::describeExportResult (c.result)) << "the window and tolva say the same";
        EXPECT_EQ (model.status().tone, c.tone);
    }
}
