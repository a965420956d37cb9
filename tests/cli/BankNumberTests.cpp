#include "bank/card/BankExport.h"
#include "bank/card/BankNumber.h"
#include "bank/card/BankReading.h"

#include "BankNumberCases.h"
#include "InProcessTolva.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

// One rule for the bank number: what a text names, what the core's export and
// tolva export write for it, and what tolva check and the reading of a bank
// make of the folders.

using InProcessTolva::tolva;
using TestFixtures::ScopedTempFolder;
using TestFixtures::snapshot;

namespace
{
    juce::StringArray foldersIn (const juce::File& card)
    {
        juce::StringArray names;

        for (const auto& folder : card.findChildFiles (juce::File::findDirectories, false))
            names.add (folder.getFileName());

        return names;
    }

    class BankNumber : public testing::Test
    {
    protected:
        ScopedTempFolder temp;
        juce::File kick = temp.getChildFile ("kick.wav");

        void SetUp() override
        {
            TestFixtures::writeWav (kick, TestFixtures::makeNoise (1, 1000, 0.5f), 44100.0);
        }

        /** A bank with the kick in channel 1, its number typed as text. */
        Vesk::Bank bankNumbered (const juce::String& text) const
        {
            const auto loaded = Vesk::loadSample (kick);
            EXPECT_TRUE (loaded.wasOk());
            Vesk::Bank bank;
            bank.channel (1) = { loaded.sample, loaded.sample->derivedName };
            bank.numberText = text;
            return bank;
        }

        /** An empty folder of its own for each case. */
        juce::File freshFolder (const juce::String& name) const
        {
            const auto folder = temp.getChildFile (name).getNonexistentSibling();
            EXPECT_TRUE (folder.createDirectory().wasOk());
            return folder;
        }
    };
}

TEST_F (BankNumber, TheExportTolvaAndTheCardCheckAgreeOnEveryText)
{
    for (const auto& c : BankNumberCases::cases)
    {
        SCOPED_TRACE ("number text '" + juce::String (c.text) + "'");
        const auto coreCard = freshFolder ("core"), tolvaCard = freshFolder ("tolva");

        EXPECT_EQ (Vesk::parseBankNumber (c.text), c.number);

        const auto exported = Vesk::exportBank (bankNumbered (c.text), coreCard);
        const auto exportRun = tolva ({ "export", "--number=" + juce::String (c.text), "--out", tolvaCard.getFullPathName(),
                                        kick.getFullPathName() });
        const auto checkRun = tolva ({ "check", coreCard.getFullPathName() });

        if (c.number)
        {
            EXPECT_TRUE (exported.wasOk());
            EXPECT_EQ (foldersIn (coreCard), juce::StringArray (c.folder));

            EXPECT_EQ (exportRun.status, Vesk::Cli::success);
            EXPECT_EQ (exportRun.out + exportRun.err, "");
            EXPECT_TRUE (snapshot (tolvaCard) == snapshot (coreCard));

            EXPECT_EQ (checkRun.status, Vesk::Cli::success);
            EXPECT_EQ (checkRun.out, "1 bank, 1 sample checked: no problems\n");
        }
        else
        {
            EXPECT_EQ (exported.status, Vesk::ExportResult::Status::badBankNumber);
            EXPECT_EQ (Vesk::describeExportStatus (exported.status), BankNumberCases::badNumberStatus);
            EXPECT_TRUE (snapshot (coreCard).empty());

            EXPECT_EQ (exportRun.status, Vesk::Cli::usageError);
            EXPECT_EQ (exportRun.err, "tolva: bank number '" + juce::String (c.text) + "' is not one from 1 to 99\n"
                                      "Try 'tolva export --help' for more information.\n");
            EXPECT_TRUE (snapshot (tolvaCard).empty());

            EXPECT_EQ (checkRun.status, Vesk::Cli::failure);
            EXPECT_TRUE (checkRun.out.contains ("no bank folders")) << checkRun.out;
        }
    }
}

TEST_F (BankNumber, OnlyTheFolderAnExportWritesIsOneTheModuleReads)
{
    // A folder named after each text as it stands, as the window once wrote them.
    const auto written = freshFolder ("written");
    ASSERT_TRUE (Vesk::exportBank (bankNumbered ("1"), written).wasOk());

    for (const auto& c : BankNumberCases::cases)
    {
        const auto name = Vesk::bankFolderPrefix + c.text;
        SCOPED_TRACE ("folder '" + name + "'");
        const auto card = freshFolder ("card");
        const auto bankFolder = card.getChildFile (name);
        ASSERT_TRUE (written.getChildFile ("Bank 1").copyDirectoryTo (bankFolder));

        const auto modulesOwn = c.folder != nullptr && name == c.folder;
        EXPECT_EQ (Vesk::moduleBankNumber (name), modulesOwn ? c.number : std::nullopt);

        const auto check = tolva ({ "check", card.getFullPathName() });
        EXPECT_EQ (check.status, modulesOwn ? Vesk::Cli::success : Vesk::Cli::failure);
        EXPECT_EQ (check.out.contains ("not a bank folder: the module reads Bank 1 to Bank 99"), ! modulesOwn) << check.out;

        // Opening a bank takes any folder the export could have meant, so that
        // the next export writes it where the module reads it.
        const auto read = Vesk::readBank (bankFolder);
        EXPECT_TRUE (read.isBank);
        EXPECT_EQ (read.hasNumber, c.number.has_value());
        EXPECT_EQ (read.bank.numberText, c.number ? juce::String (*c.number) : Vesk::Bank().numberText);
    }
}
